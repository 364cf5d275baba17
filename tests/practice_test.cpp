// Practice on the reading screens' pages, offscreen, with the clips played
// into a sound server of the test's own: the menu a right click offers, what
// each choice plays in what order and where the frame is, what stops it, and
// that the screens look as they did once it is over.
#include "pages/Unit2.h"
#include "pages/Unit3.h"
#include "platform/forms/controls.h"
#include "platform/media/clip_player.h"
#include "player/host/flash_control.h"
#include "practice/outline.h"
#include "practice/practice.h"
#include "practice/practice_texts.h"
#include "shell/Unit1.h"
#include "shell/startup.h"
#include "tests/support/event_pump.h"
#include "tests/support/sound_server.h"
#include "tests/support/font_families.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

QStringList& reported = reportedErrors();

// The clips each hotspot of the test page plays, in the page's order. Their
// rectangles run against the reading order on purpose: the page's order is
// its rows', not where the spots lie. The long clip's sentence wraps: two
// line pieces name it.
struct Spot {
    QRect rect;  // in the picture's pixels
    const char* clip;
    const char* tone;  // the build's tone clip it is a copy of
};
const Spot pageSpots[] = {
    {{400, 300, 120, 40}, "a.mp3", "short"},
    {{60, 80, 200, 30}, "b.mp3", "short"},
    {{300, 500, 90, 60}, "c.mp3", "short"},
    {{60, 400, 150, 40}, "long.mp3", "low"},
    {{60, 445, 260, 40}, "long.mp3", "low"},
};

class PracticeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sound_ = new QTemporaryDir;
        useSoundServerIn(sound_->path());
        server_ = new SoundServer(sound_->path(), {"module-null-sink sink_name=speakers"});
        ASSERT_TRUE(server_->started());
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete sound_;
    }

    void SetUp() override
    {
        ASSERT_TRUE(content_.isValid());
        QImage picture(700, 600, QImage::Format_RGB32);
        picture.fill(QColor(250, 248, 240));
        ASSERT_TRUE(picture.save(content_.filePath("p.jpg"), "JPG"));
        QByteArray page = "pelomi-content 1\n";
        for (const char* screen : {"page word 1 p.jpg\n", "page lesson 4 p.jpg\n", "page word 2 p.jpg\n"}) {
            page += screen;
            const bool broken = QByteArray(screen).startsWith("page word 2");
            for (const Spot& spot : pageSpots) {
                const QRect& r = spot.rect;
                const QByteArray clip = broken && QByteArray(spot.clip) == "b.mp3" ? "missing.mp3" : spot.clip;
                page += QStringLiteral("spot %1,%2,%3,%4 ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8()
                        + clip + "\n";
            }
        }
        QFile file(content_.filePath(QString::fromLatin1(contentFileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(page);
        file.close();
        for (const Spot& spot : pageSpots)
            ASSERT_TRUE(QFile::exists(content_.filePath(spot.clip))
                        || QFile::copy(QStringLiteral(CLIP_DIR "/%1.mp3").arg(spot.tone), content_.filePath(spot.clip)));
        QDir::setCurrent(content_.path());
        reported.clear();
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    // The screen, showing entry `index` (the test page is word 1 and lesson 4).
    static QWidget* show(QWidget* form, int index)
    {
        form->show();
        auto* entries = control<ComboBox>(form, "ComboBox1");
        entries->setCurrentIndex(index - 1);
        QTest::keyClick(entries, Qt::Key_Down);
        return form;
    }

    static QWidget* hotspot(QWidget* form, int k)
    {
        const ContentTable& table = form == Form2 ? wordContent : lessonContent;
        return control<QWidget>(form, "Image" + QByteArray::number(table.hotspots[std::size_t(k)]));
    }

    // A right click at `at` in the form, as the window system gives it.
    QMenu* rightClick(QWidget* form, QPoint at)
    {
        QWidget* under = form->childAt(at);
        QWidget* receiver = under ? under : form;
        QContextMenuEvent event(QContextMenuEvent::Mouse, receiver->mapFrom(form, at), form->mapToGlobal(at));
        QCoreApplication::sendEvent(receiver, &event);
        hear(form);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    QMenu* rightClickOn(QWidget* form, int k) { return rightClick(form, hotspot(form, k)->geometry().center()); }

    static QStringList entries(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        return texts;
    }

    // Chooses a menu's entry with the arrow keys and Return.
    static void choose(QMenu* menu, int entry)
    {
        for (int i = 0; i <= entry; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    static Practice* practice(QWidget* form) { return form->findChild<Practice*>(); }
    static Outline* outline(QWidget* form) { return form->findChild<Outline*>(); }

    // Each clip that played to its end, and where the frame was meanwhile,
    // until the practice is over.
    struct Heard {
        QString clip;
        QRect frame;  // empty when no frame showed
        qint64 ms;    // how long it lasts
    };
    // Each clip the form's practice plays, from when it is made.
    void hear(QWidget* form)
    {
        Practice* made = practice(form);
        if (!made || heard_.contains(made))
            return;
        heard_[made];
        QObject::connect(made, &Practice::played, made, [this, form, made](int, const QString& clip, qint64 ms) {
            const Outline* frame = outline(form);
            heard_[made].push_back({clip.isEmpty() ? QStringLiteral("(take)") : clip,
                                    frame && frame->isVisible() ? frame->geometry() : QRect(), ms});
        });
    }
    std::vector<Heard> listen(QWidget* form, std::chrono::milliseconds limit = 15s)
    {
        QElapsedTimer timer;
        timer.start();
        while (practice(form)->isRunning() && timer.elapsed() < limit.count())
            pumpEvents(10ms);
        return std::exchange(heard_[practice(form)], {});
    }

    // Where the frame around test spot k, and every other piece of its
    // sentence, lies on the screen.
    static QRect frameAround(int k)
    {
        QRect around;
        for (const Spot& spot : pageSpots)
            if (QByteArray(spot.clip) == pageSpots[k].clip)
                around |= spot.rect.translated(pageArea.left, pageArea.top).adjusted(-5, -5, 5, 5);
        return around;
    }

    Screens screens_;
    std::map<const Practice*, std::vector<Heard>> heard_;
    QTemporaryDir content_;
    QString previous_ = QDir::currentPath();
    static inline QTemporaryDir* sound_ = nullptr;
    static inline SoundServer* server_ = nullptr;
};

// Until the first right click a screen holds nothing of practice; then a
// hotspot offers its four exercises, the page around the hotspots the whole
// page, in the screens' own face; the controls beside the page offer nothing.
TEST_F(PracticeTest, ARightClickOffersWhatCanBePractisedThere)
{
    for (QWidget* form : {show(Form2, 1), show(Form3, 4)}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        EXPECT_EQ(practice(form), nullptr);
        EXPECT_EQ(outline(form), nullptr);
        EXPECT_EQ(form->findChild<QMenu*>(), nullptr);

        QMenu* onSpot = rightClickOn(form, 1);
        ASSERT_NE(onSpot, nullptr);
        EXPECT_EQ(entries(onSpot), (QStringList{practiceText::readOn, practiceText::repeat, practiceText::slowly,
                                                practiceText::sayAfterMe}));
        // This sound server has an output and no input but its echo.
        const QAction* sayAfterMe = onSpot->actions().value(3);
        EXPECT_FALSE(sayAfterMe->isEnabled());
        EXPECT_TRUE(sayAfterMe->toolTip().startsWith(QString::fromUtf8(practiceText::noMicrophone) + "\nNo microphone: "))
            << sayAfterMe->toolTip().toStdString();
        const std::set<std::string> ownFace{QString::fromLatin1(songFamily).toLower().toStdString()};
        EXPECT_EQ(familiesDrawing(entries(onSpot).join(QString()), onSpot->font()), ownFace);
        onSpot->close();

        QMenu* onPage = rightClick(form, {pageArea.left + 600, pageArea.top + 20});
        ASSERT_NE(onPage, nullptr);
        EXPECT_EQ(entries(onPage), QStringList{practiceText::readPage});
        onPage->close();

        EXPECT_EQ(rightClick(form, control<QWidget>(form, "BitBtn1")->geometry().center()), nullptr);
        EXPECT_FALSE(practice(form)->isRunning());
    }
    // An entry without a page has nothing to practise.
    show(Form2, 5);
    EXPECT_EQ(rightClick(Form2, {pageArea.left + 600, pageArea.top + 20}), nullptr);
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// Reading on plays each following clip in the page's order, framed, a
// sentence once over all its pieces; from outside the hotspots it reads the
// whole page. The frame goes at the end.
TEST_F(PracticeTest, ReadingOnPlaysTheFollowingClipsInThePagesOrder)
{
    QWidget* form = show(Form3, 4);
    choose(rightClickOn(form, 1), 0);
    ASSERT_TRUE(practice(form)->isRunning());
    std::vector<Heard> heard = listen(form);
    // The long clip is the page's last.
    ASSERT_EQ(heard.size(), 3u);
    const std::pair<const char*, int> fromSecond[] = {{"b.mp3", 1}, {"c.mp3", 2}, {"long.mp3", 3}};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].clip, fromSecond[i].first) << i;
        EXPECT_EQ(heard[i].frame, frameAround(fromSecond[i].second)) << i;
    }
    EXPECT_FALSE(outline(form)->isVisible());

    choose(rightClick(form, {pageArea.left + 600, pageArea.top + 20}), 0);
    heard = listen(form);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].clip, "a.mp3");
    EXPECT_EQ(heard[0].frame, frameAround(0));
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// Repeating plays the clip three times, slowly once, both framed; from a
// sentence's second piece, the sentence's clip, framed over both pieces.
TEST_F(PracticeTest, RepeatingAndSlowly)
{
    QWidget* form = show(Form2, 1);
    struct Case {
        int spot, entry;
        std::size_t times;
    };
    const Case cases[] = {{2, 1, 3}, {2, 2, 1}, {4, 1, 3}};
    for (auto [spot, entry, times] : cases) {
        SCOPED_TRACE(testing::Message() << "spot " << spot << ", entry " << entry);
        choose(rightClickOn(form, spot), entry);
        const std::vector<Heard> heard = listen(form);
        ASSERT_EQ(heard.size(), times);
        for (const Heard& clip : heard) {
            EXPECT_EQ(clip.clip, pageSpots[spot].clip);
            EXPECT_EQ(clip.frame, frameAround(spot));
        }
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// Esc, a change of entry or screen and any left click end the practice and
// take the frame away; a left click on a hotspot then plays that hotspot's
// clip, as it always does.
TEST_F(PracticeTest, StopsOnEscAChangeOfEntryOrScreenAndAnyLeftClick)
{
    struct Case {
        const char* name;
        std::function<void(QWidget* form)> stop;
        const char* playing;  // the clip the player holds afterwards, or none
    };
    const Case cases[] = {
        {"Esc", [](QWidget* form) { QTest::keyClick(form, Qt::Key_Escape); }, nullptr},
        {"entry", [](QWidget* form) { QTest::keyClick(control<ComboBox>(form, "ComboBox1"), Qt::Key_Down); }, nullptr},
        {"screen", [](QWidget* form) { form->hide(); }, nullptr},
        {"click on the page", [](QWidget* form) {
             QTest::mouseClick(control<QWidget>(form, "Image1"), Qt::LeftButton, {}, {600, 20});
         }, nullptr},
        {"click on a hotspot", [](QWidget* form) { QTest::mouseClick(hotspot(form, 2), Qt::LeftButton); }, "c.mp3"},
        {"return", [](QWidget* form) { QTest::mouseClick(control<QPushButton>(form, "BitBtn1"), Qt::LeftButton); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* form = show(Form3, 4);
        choose(rightClickOn(form, 3), 1);  // the long clip, three times
        pumpEvents(300ms);
        ASSERT_TRUE(practice(form)->isRunning());
        ASSERT_TRUE(outline(form)->isVisible());
        c.stop(form);
        EXPECT_FALSE(practice(form)->isRunning());
        EXPECT_FALSE(outline(form)->isVisible());
        const auto practising = [form] {
            const QList<MediaPlayer*> players = practice(form)->findChildren<MediaPlayer*>();
            return std::ranges::any_of(players, &MediaPlayer::isOpen);
        };
        EXPECT_FALSE(practising());
        auto* player = control<MediaPlayer>(form, "MediaPlayer1");
        EXPECT_EQ(player->isOpen(), c.playing != nullptr);
        if (c.playing) {
            EXPECT_EQ(player->fileName(), c.playing);
        }
        // Nothing of the practice comes back later.
        pumpEvents(1200ms);
        EXPECT_FALSE(outline(form)->isVisible());
        EXPECT_FALSE(practising());
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// A clip that cannot be played goes to the error path, naming the file, once,
// and the practice stops there.
TEST_F(PracticeTest, AMissingClipIsReportedAndEndsThePractice)
{
    QWidget* form = show(Form2, 2);
    choose(rightClickOn(form, 0), 0);
    const std::vector<Heard> heard = listen(form);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].clip, "a.mp3");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], "Cannot open clip \"" + QDir::current().filePath("missing.mp3")
                               + "\". No such file or directory.");
    EXPECT_FALSE(outline(form)->isVisible());
}

// Saying it after the clip: the clip, the pupil's take from the microphone
// (here a sound server's pipe the test speaks into) while a mark shows that
// it listens, the take trimmed to its speech, then the clip again. A silent
// take and a computer without a microphone each get a line under the page,
// not the error box, which a left click takes away.
TEST_F(PracticeTest, SayingItAfterTheClip)
{
    QTemporaryDir microphone;
    useSoundServerIn(microphone.path());
    SpokenInput input(microphone.path(), 22050);
    ASSERT_TRUE(input.ready());
    QWidget* form = show(Form3, 4);
    const auto noteShown = [form](const char* text) {
        for (const QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QString::fromUtf8(text))
                return label->geometry().top() >= pageArea.top + pageArea.height;
        return false;
    };
    // A buzz of 0.8 s in a quiet room, as a child's short answer is heard.
    std::vector<float> answer = roomNoise(22050 * 3 / 10, 7);
    std::vector<float> voice = roomNoise(22050 * 8 / 10, 8);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] += float(0.3 * std::sin(2 * M_PI * 180 * double(i) / 22050) * std::sin(M_PI * double(i) / double(voice.size())));
    answer.insert(answer.end(), voice.begin(), voice.end());
    const std::vector<float> room = roomNoise(22050 / 2, 9);
    answer.insert(answer.end(), room.begin(), room.end());
    const std::vector<float> silence = roomNoise(22050 * 3 / 2, 10);

    const std::vector<float>* takes[] = {&answer, &silence};
    for (const std::vector<float>* said : takes) {
        QMenu* menu = rightClickOn(form, 0);
        ASSERT_TRUE(menu->actions().value(3)->isEnabled()) << menu->actions().value(3)->toolTip().toStdString();
        choose(menu, 3);
        QElapsedTimer waited;
        waited.start();
        while (!outline(form)->isListening() && waited.elapsed() < 5000)
            pumpEvents(5ms);
        ASSERT_TRUE(outline(form)->isListening());
        std::thread speaking([&] { input.say(said->data(), said->data() + said->size()); });
        const std::vector<Heard> heard = listen(form);
        speaking.join();
        if (said == &silence) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_TRUE(noteShown(practiceText::nothingHeard));
            continue;
        }
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[0].ms, heard[2].ms);
        EXPECT_EQ(heard[0].clip, "a.mp3");
        EXPECT_EQ(heard[1].clip, "(take)");
        EXPECT_EQ(heard[2].clip, "a.mp3");
        // The buzz with some 70 ms of the room on either side.
        EXPECT_NEAR(heard[1].ms, 800 + 140, 120);
        for (const Heard& h : heard)
            EXPECT_EQ(h.frame, frameAround(0));
        EXPECT_FALSE(noteShown(practiceText::nothingHeard));
    }
    QTest::mouseClick(control<QWidget>(form, "Image1"), Qt::LeftButton, {}, {600, 20});
    EXPECT_FALSE(noteShown(practiceText::nothingHeard));

    // Back on the computer whose only input is its output's echo.
    useSoundServerIn(sound_->path());
    practice(form)->start(Exercise::SayAfterMe, hotspot(form, 0)->objectName().mid(5).toInt());
    EXPECT_EQ(listen(form).size(), 1u);
    EXPECT_TRUE(noteShown(practiceText::noMicrophone));
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(noteShown(practiceText::noMicrophone));
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// A screen at rest looks as it did before any practice, once one is over or
// has been stopped.
TEST_F(PracticeTest, TheScreensAtRestAreUnchanged)
{
    for (QWidget* form : {show(Form2, 1), show(Form3, 4)}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        const QImage before = form->grab().toImage();
        choose(rightClickOn(form, 1), 2);
        listen(form);
        EXPECT_EQ(form->grab().toImage(), before);
        choose(rightClickOn(form, 0), 0);
        pumpEvents(200ms);
        EXPECT_NE(form->grab().toImage(), before);  // the frame shows
        QTest::keyClick(form, Qt::Key_Escape);
        EXPECT_EQ(form->grab().toImage(), before);
    }
}

const TestMain testMain({
    .application = TestApplication::Program,
    .cLocale = true,
    .mediaSystem = true,
    .recordErrors = true,
    .setUp = installFlashControl,
});

} // namespace
