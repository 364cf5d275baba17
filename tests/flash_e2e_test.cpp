// The Flash control end to end: the game screen's TShockwaveFlash, made as the
// program makes it, plays a small test movie on an X server of the test's own.
// The checks read the screen's pixels and click with the X server's pointer.
//
// With --measure cold|warm it instead prints how long the first frame of the
// movie takes to reach the screen after the movie is set and played: into a
// web engine that has not started ("cold"), or after the screen has been open
// a few seconds ("warm"), followed by a few restarts.

#include "games/ShockwaveFlashObjects_TLB.h"
#include "platform/files/error.h"
#include "player/host/flash_control.h"
#include "player/host/flash_window.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The test movie's background colours, in the order clicks bring them, and
// where it draws what (in the control's coordinates).
const QColor movieColours[] = {QColor(0x2E7D32), QColor(0xC62828), QColor(0x1565C0)};
const QPoint backgroundPoint(360, 400);
const QRect movingBand(0, 0, 721, 100);

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Counts Ruffle's instances from its own console lines ("New Ruffle instance
// created", "Ruffle instance destroyed."), which the player passes on to its
// "js" log, on the standard error it shares with this program: from the first
// test on, that is read here through a pipe, and passed on.
class RuffleInstances : public ::testing::Environment {
public:
    static int running() { return created - destroyed; }

    void SetUp() override
    {
        qputenv("QT_LOGGING_RULES", "js.info=true");
        int ends[2];
        if (pipe(ends) != 0)
            throw Error("pipe failed");
        const int terminal = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        std::thread([in = ends[0], terminal] {
            FILE* log = fdopen(in, "r");
            char* line = nullptr;
            size_t size = 0;
            for (ssize_t length; (length = getline(&line, &size, log)) > 0;) {
                if (write(terminal, line, size_t(length)) < 0)
                    break;
                if (std::strncmp(line, "js: ", 4) != 0)
                    continue;
                if (std::strstr(line, "New Ruffle instance created"))
                    ++created;
                else if (std::strstr(line, "Ruffle instance destroyed."))
                    ++destroyed;
            }
            free(line);
        }).detach();
    }

    static inline std::atomic<int> created = 0;
    static inline std::atomic<int> destroyed = 0;
};

// The processes a process has started, and theirs, as the system shows them now.
QList<pid_t> processTree(pid_t root)
{
    QMultiMap<pid_t, pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!entry.toInt() || !stat.open(QIODevice::ReadOnly))
            continue;
        // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.sliced(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toInt(), entry.toInt());
    }
    QList<pid_t> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree.append(children.values(tree[i]));
    return tree;
}

// Running, not merely waiting to be reaped.
bool alive(pid_t process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.at(line.lastIndexOf(')') + 2) != 'Z';
}

// The game screen: a window holding the control where the screen places it.
struct GameScreen {
    GameScreen()
    {
        window.setWindowTitle(QStringLiteral("Flash 测试"));
        window.setGeometry(0, 0, 801, 641);
        flash = new TShockwaveFlash(&window);
        flash->setGeometry(40, 16, 721, 609);
    }

    void show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw Error("the screen was not shown");
    }

    void play(const QString& path)
    {
        flash->setMovie(path);
        flash->Play();
    }

    // What is on the X server's screen over the control.
    QImage grab(const QRect& area) const
    {
        const QPoint origin = flash->mapToGlobal(area.topLeft());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), area.width(), area.height())
            .toImage();
    }
    QColor colourAt(QPoint point) const { return grab(QRect(point, QSize(1, 1))).pixelColor(0, 0); }

    bool shows(const QColor& colour, int milliseconds = 5000) const
    {
        return waitUntil([&] { return near(colourAt(backgroundPoint), colour); }, milliseconds);
    }

    // A real click, through the X server.
    void click(QPoint point) const
    {
        const QPoint at = flash->mapToGlobal(point);
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("1")});
    }

    QLabel* message() const { return flash->findChild<QLabel*>(); }
    pid_t player() const { return pid_t(flash->findChild<FlashWindow*>()->playerId()); }

    QWidget window;
    TShockwaveFlash* flash;
};

const QString testMovie = QStringLiteral(FLASH_TEST_MOVIE);

// Each test has a screen of its own, so that no frame of an earlier test's
// movie can pass for one of its own.
class FlashEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { screen.show(); }

    // Starts the test movie and waits for its first frame.
    void playTestMovie()
    {
        screen.play(testMovie);
        ASSERT_TRUE(screen.shows(movieColours[0], 60000)) << "movie not shown";
    }

    GameScreen screen;
};

TEST_F(FlashEndToEnd, PlaysTheMovieWhichMovesOnScreen)
{
    playTestMovie();
    const QImage before = screen.grab(movingBand);
    EXPECT_TRUE(waitUntil([&] { return screen.grab(movingBand) != before; }, 3000));
    EXPECT_FALSE(screen.message()->isVisible());
}

TEST_F(FlashEndToEnd, AClickInsideReachesTheMovie)
{
    playTestMovie();
    screen.click(backgroundPoint);
    EXPECT_TRUE(screen.shows(movieColours[1]));
    screen.click(backgroundPoint);
    EXPECT_TRUE(screen.shows(movieColours[2]));
}

TEST_F(FlashEndToEnd, HiddenAndShownAgainTheMovieIsWhereItWas)
{
    playTestMovie();
    screen.click(backgroundPoint);
    ASSERT_TRUE(screen.shows(movieColours[1]));

    // Closed, as the screens are: Qt then destroys the window's X windows,
    // and makes new ones when it is shown again.
    const WId window = screen.window.winId();
    screen.window.close();
    QTest::qWait(1000);
    screen.show();
    EXPECT_NE(screen.window.winId(), window) << "the screen kept its X window: the test shows less than it should";
    EXPECT_TRUE(screen.shows(movieColours[1]));
    // A reload would bring back the first colour within this time.
    EXPECT_FALSE(screen.shows(movieColours[0], 2000)) << "the movie was started again";
    const QImage before = screen.grab(movingBand);
    EXPECT_TRUE(waitUntil([&] { return screen.grab(movingBand) != before; }, 3000)) << "the movie stands still";
}

TEST_F(FlashEndToEnd, PlayingTheSameMovieAgainStartsItAfresh)
{
    playTestMovie();
    screen.click(backgroundPoint);
    ASSERT_TRUE(screen.shows(movieColours[1]));
    screen.play(testMovie);
    EXPECT_TRUE(screen.shows(movieColours[0]));
}

TEST_F(FlashEndToEnd, PlaysWhileTheFirstStillLoadsLeaveOneMovieRunning)
{
    const int runningBefore = RuffleInstances::running();
    for (int i = 0; i < 3; ++i)
        screen.play(testMovie);
    ASSERT_TRUE(screen.shows(movieColours[0], 60000)) << "movie not shown";
    // Long enough for every load begun to settle.
    QTest::qWait(2000);
    EXPECT_EQ(RuffleInstances::running() - runningBefore, 1);
    screen.click(backgroundPoint);
    EXPECT_TRUE(screen.shows(movieColours[1])) << "the click went to another movie";
}

TEST_F(FlashEndToEnd, AMissingFileShowsOurMessageInTheControl)
{
    playTestMovie();
    screen.click(backgroundPoint);
    ASSERT_TRUE(screen.shows(movieColours[1]));
    const QString missing = QStringLiteral("/nonexistent/游戏/game2.swf");
    screen.play(missing);
    QLabel* message = screen.message();
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }, 10000)) << "no message";
    EXPECT_EQ(message->text(), QStringLiteral("无法播放游戏：找不到文件 ") + missing);
    EXPECT_TRUE(screen.shows(QColor(Qt::white))) << "the message does not cover the movie";

    // A movie that can be played takes the message's place.
    playTestMovie();
    EXPECT_FALSE(message->isVisible());
}

TEST_F(FlashEndToEnd, ADamagedFileShowsOurMessageInTheControl)
{
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("坏的.swf"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("This is not a Flash movie.\n").repeated(100));
    file.close();

    screen.play(damaged);
    QLabel* message = screen.message();
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }, 30000)) << "no message";
    EXPECT_EQ(message->text(), QStringLiteral("无法播放游戏：文件已损坏 ") + damaged);
    EXPECT_TRUE(screen.shows(QColor(Qt::white))) << "the message is not on screen";
}

// A player that dies or hangs mid-game leaves the control's own message in
// its place, and the next movie starts a fresh player.
struct PlayerFault {
    const char* name;
    int signal;
    const char* message;
};

const PlayerFault playerFaults[] = {
    {"Killed", SIGKILL, "游戏出错，已经停止：Flash 播放器意外退出"},
    {"Hanging", SIGSTOP, "游戏出错，已经停止：Flash 播放器没有响应"},
};

class PlayerFaults : public FlashEndToEnd, public ::testing::WithParamInterface<PlayerFault> {};

TEST_P(PlayerFaults, LeaveOurMessageAndTheNextMovieStartsAFreshPlayer)
{
    playTestMovie();
    const pid_t first = screen.player();
    ASSERT_GT(first, 0);
    const QList<pid_t> tree = processTree(first);
    kill(first, GetParam().signal);

    QLabel* message = screen.message();
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }, 30000)) << "no message";
    EXPECT_EQ(message->text(), QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(screen.shows(QColor(Qt::white))) << "the message is not on screen";
    EXPECT_TRUE(waitUntil([&] { return std::none_of(tree.begin(), tree.end(), alive); }, 10000))
        << "processes of the failed player remain";

    playTestMovie();
    EXPECT_NE(screen.player(), first);
    EXPECT_FALSE(message->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerFaults, ::testing::ValuesIn(playerFaults),
    [](const ::testing::TestParamInfo<PlayerFault>& info) { return std::string(info.param.name); });

TEST(FlashPlayerProcess, EndsWithItsControl)
{
    auto screen = std::make_unique<GameScreen>();
    screen->show();
    screen->play(testMovie);
    ASSERT_TRUE(screen->shows(movieColours[0], 60000)) << "movie not shown";
    const QList<pid_t> tree = processTree(screen->player());
    ASSERT_GT(tree.size(), 1) << "the player has started none of the web engine's processes";
    screen.reset();
    EXPECT_TRUE(waitUntil([&] { return std::none_of(tree.begin(), tree.end(), alive); }, 10000))
        << "processes of the player remain";
}

// The player writes nothing: run with an empty home folder, from before the
// application object is made, which holds afterwards only what the sound stack
// leaves in any program that plays sound (GStreamer's plugin registry,
// PulseAudio's client link).
class EmptyHome : public ::testing::Environment {
public:
    EmptyHome()
    {
        setenv("HOME", qPrintable(home_.path()), 1);
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            unsetenv(name);
    }

    void TearDown() override
    {
        QStringList written;
        QDirIterator files(home_.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QDir(home_.path()).relativeFilePath(files.next());
            if (!file.startsWith(QLatin1String(".cache/gstreamer-1.0/")) && !file.startsWith(QLatin1String(".config/pulse/")))
                written.append(file);
        }
        EXPECT_EQ(written, QStringList());
    }

private:
    QTemporaryDir home_;
};

// --measure: prints milliseconds from setting the movie to its first frame on screen.
int measure(const QString& mode)
{
    GameScreen screen;
    QElapsedTimer timer;
    // The player's own report of the first frame, beside what the screen shows.
    qint64 reported = -1;
    QObject::connect(screen.flash->findChild<FlashWindow*>(), &FlashWindow::shown, [&] { reported = timer.elapsed(); });
    const auto firstFrame = [&] {
        reported = -1;
        if (!screen.shows(movieColours[0], 60000))
            throw Error("the movie did not show");
        const qint64 seen = timer.elapsed();
        waitUntil([&] { return reported >= 0; }, 5000);
        return QStringLiteral("%1 ms (the player reported it after %2 ms)").arg(seen).arg(reported);
    };
    if (mode == QLatin1String("cold")) {
        timer.start();
        screen.show();
        screen.play(testMovie);
        std::printf("cold: shown and played, first frame after %s\n", qPrintable(firstFrame()));
        return 0;
    }
    screen.show();
    QTest::qWait(4000);
    timer.start();
    screen.play(testMovie);
    std::printf("warm: played 4 s after showing, first frame after %s\n", qPrintable(firstFrame()));
    for (int i = 0; i < 5; ++i) {
        screen.click(backgroundPoint);
        if (!screen.shows(movieColours[1]))
            throw Error("the click did not reach the movie");
        QTest::qWait(500);
        timer.start();
        screen.play(testMovie);
        std::printf("warm: played again, first frame after %s\n", qPrintable(firstFrame()));
    }
    return 0;
}

// Registered as the program starts: the empty home is made before main().
::testing::Environment* const emptyHome = ::testing::AddGlobalTestEnvironment(new EmptyHome);
::testing::Environment* const ruffleInstances = ::testing::AddGlobalTestEnvironment(new RuffleInstances);

const TestMain testMain({
    .application = TestApplication::Program,
    .virtualDisplay = true,
    .setUp = installFlashControl,
    .modes = {{"--measure", [](const QStringList& arguments) { return measure(arguments.value(0)); }}},
});

} // namespace
