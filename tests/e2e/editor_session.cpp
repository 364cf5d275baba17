// A teacher's session in the editor's window, input by input: a ten-sentence
// page and its recording are imported from a PDF over lesson entry 4, one
// boundary between two sentences is fixed by dragging its divider, and the
// page is saved. Every click and key goes to the window's real widgets and
// dialogs and is counted; session.py then hears the page in the program.
//
//   editor_session --pdf PDF --track TRACK --truth TRUTH --folder FOLDER [--drags N]
//
// Prints "action K WHAT" for each input, "actions K" once saved, "spot
// L,T,W,H CLIP" for each hotspot saved, "fixed CLIP" for the clip that begins
// at the fixed divider, and "release T" (seconds since the epoch) at each
// divider's release. With --drags, the divider is then dropped N more times
// inside the same pause, uncounted, for the latency benchmark.
#include "editor/editor_window.h"
#include "editor/import_dialog.h"
#include "editor/recording_strip.h"
#include "platform/media/clip_player.h"
#include "tests/fixtures/import/track_truth.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int lessonEntry = 4;
constexpr int fixedDivider = 4;  // between sentences 5 and 6

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "editor_session: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::_Exit(1);
}

void waitUntil(const std::function<bool()>& condition, const QString& what, int seconds = 60)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!condition()) {
        if (deadline.hasExpired())
            fail(QStringLiteral("waited in vain for %1").arg(what));
        QTest::qWait(20);
    }
}

double wallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The teacher's inputs, each counted as it is made.
class Inputs {
public:
    int count() const { return count_; }
    void click(QWidget* widget, QPoint at, const char* what)
    {
        note(what);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }
    // To the widget's window, as the keyboard would: to its focus, through its shortcuts.
    void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const char* what)
    {
        note(what);
        waitUntil([widget] { return QApplication::activeWindow() == widget->window(); },
                  QStringLiteral("the window to have the keyboard"), 10);
        QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
    }
    // One press, a move and a release: returns when the drop has been handled.
    void drag(QWidget* widget, QPoint from, QPoint to, const char* what, bool counted = true)
    {
        if (counted)
            note(what);
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        std::printf("release %.6f\n", wallClock());
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

private:
    void note(const char* what)
    {
        std::printf("action %d %s\n", ++count_, what);
        std::fflush(stdout);
    }
    int count_ = 0;
};

// Runs DRIVE on the next modal dialog of type T once it shows: the dialogs
// run event loops of their own, from which the timer calls it.
template <typename T>
void whenShown(std::function<void(T*)> drive)
{
    auto* poll = new QTimer;
    const QDeadlineTimer deadline(60000);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, drive] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (deadline.hasExpired())
                fail(QStringLiteral("no %1 showed").arg(QString::fromLatin1(T::staticMetaObject.className())));
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (!QTest::qWaitForWindowExposed(dialog))
            fail(QStringLiteral("a dialog did not show"));
        drive(dialog);
    });
    poll->start(50);
}

// Picks a file in a file dialog by a click on its name, and opens it with Return.
void pickFile(Inputs& inputs, QFileDialog* dialog, const QString& name)
{
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!list)
        fail(QStringLiteral("the file dialog has no list"));
    QModelIndex item;
    waitUntil([&] {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                item = model->index(row, 0, list->rootIndex());
        return item.isValid();
    }, QStringLiteral("%1 in the file dialog").arg(name));
    list->scrollTo(item);
    inputs.click(list->viewport(), list->visualRect(item).center(), "the file");
    inputs.key(list, Qt::Key_Return, {}, "Return: open it");
}

struct Session {
    QString pdf, track, folder;
    Truth truth;
    int drags = 0;
};

Session readArguments()
{
    QCommandLineParser parser;
    for (const char* option : {"pdf", "track", "truth", "folder", "drags"})
        parser.addOption({QString::fromLatin1(option), QString(), QStringLiteral("value")});
    parser.process(*QCoreApplication::instance());
    Session session{parser.value("pdf"), parser.value("track"), parser.value("folder"), {},
                    parser.value("drags").toInt()};
    if (session.pdf.isEmpty() || session.track.isEmpty() || session.folder.isEmpty())
        fail(QStringLiteral("usage: editor_session --pdf PDF --track TRACK --truth TRUTH --folder FOLDER [--drags N]"));
    session.truth = readTruth(parser.value("truth"));
    return session;
}

void chooseLessonEntry(Inputs& inputs, EditorWindow& window)
{
    auto* screens = window.findChild<QComboBox*>(QStringLiteral("screenBox"));
    inputs.click(screens, screens->rect().center(), "the screen chooser");
    waitUntil([&] { return screens->view()->isVisible(); }, QStringLiteral("the screens' list"));
    // A release that soon after the list opened would be taken for the press's own.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QAbstractItemView* shown = screens->view();
    inputs.click(shown->viewport(), shown->visualRect(shown->model()->index(1, 0)).center(), "课文点读 (lesson)");
    waitUntil([&] { return !QApplication::activePopupWidget() && screens->currentIndex() == 1; },
              QStringLiteral("the lesson screen"));
    auto* entries = window.findChild<QListWidget*>(QStringLiteral("entryList"));
    inputs.click(entries->viewport(), entries->visualItemRect(entries->item(lessonEntry)).center(), "entry 4");
}

void importPage(Inputs& inputs, EditorWindow& window, const Session& session)
{
    whenShown<QFileDialog>([&](QFileDialog* sources) {
        inputs.click(sources->findChild<QToolButton*>(QStringLiteral("toParentButton")), {8, 8}, "up a folder");
        whenShown<ImportDialog>([&](ImportDialog* dialog) {
            whenShown<QFileDialog>([&](QFileDialog* tracks) { pickFile(inputs, tracks, QFileInfo(session.track).fileName()); });
            auto* chooseTrack = dialog->findChild<QPushButton*>(QStringLiteral("chooseTrack"));
            inputs.click(chooseTrack, chooseTrack->rect().center(), "选择录音… (choose the recording)");
            if (dialog->request().track != session.track)
                fail(QStringLiteral("the recording chosen is %1").arg(dialog->request().track));
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            inputs.click(ok, ok->rect().center(), "导入 (import)");
        });
        pickFile(inputs, sources, QFileInfo(session.pdf).fileName());
    });
    inputs.key(&window, Qt::Key_I, Qt::ControlModifier, "Ctrl+I: 导入页面… (import a page)");
    const ContentPage* page = window.document().page(ReadingScreen::Lessons, lessonEntry);
    if (!page || page->spots.size() != session.truth.sentences.size() || !window.shownRecording())
        fail(QStringLiteral("the page came in with %1 hotspots and %2 recording")
                 .arg(page ? page->spots.size() : 0)
                 .arg(window.shownRecording() ? "its" : "no"));
}

// Where the divider goes: just before the next sentence, still in the pause.
qint64 fixedPlace(const Session& session, double beforeNext)
{
    return qint64((session.truth.sentences[fixedDivider + 1].start - beforeNext) * trackRate);
}

void dropDivider(Inputs& inputs, RecordingStrip* strip, qint64 at, bool counted)
{
    const qint64 now = dividerPosition(strip->recording()->spans, fixedDivider);
    inputs.drag(strip, {strip->xOf(now), strip->height() / 2}, {strip->xOf(at), strip->height() / 2},
                "drag divider 5 to just before sentence 6", counted);
}

void fixBoundary(Inputs& inputs, EditorWindow& window, const Session& session)
{
    auto* strip = window.findChild<RecordingStrip*>(QStringLiteral("recordingStrip"));
    dropDivider(inputs, strip, fixedPlace(session, 0.06), true);
    const qint64 begins = window.shownRecording()->spans[fixedDivider + 1].begin;
    const Sentence& before = session.truth.sentences[fixedDivider];
    const Sentence& after = session.truth.sentences[fixedDivider + 1];
    if (begins < qint64(before.end * trackRate) || begins > qint64(after.start * trackRate))
        fail(QStringLiteral("the divider was dropped at %1 s, outside the pause %2–%3 s")
                 .arg(double(begins) / trackRate).arg(before.end).arg(after.start));
}

void save(Inputs& inputs, EditorWindow& window)
{
    inputs.key(&window, Qt::Key_S, Qt::ControlModifier, "Ctrl+S: 保存 (save)");
    if (window.document().isModified())
        fail(QStringLiteral("the page was not saved"));
    std::printf("actions %d\n", inputs.count());
    const ContentPage* page = window.document().page(ReadingScreen::Lessons, lessonEntry);
    for (const ContentSpot& spot : page->spots)
        std::printf("spot %d,%d,%d,%d %s\n", spot.rect.left, spot.rect.top, spot.rect.width, spot.rect.height,
                    spot.clip.c_str());
    std::printf("fixed %s\n", page->spots[fixedDivider + 1].clip.c_str());
}

// The divider dropped again and again inside its pause, a moment apart, for
// the time from each release until its sound is heard.
void dragForTheBenchmark(Inputs& inputs, EditorWindow& window, const Session& session)
{
    auto* strip = window.findChild<RecordingStrip*>(QStringLiteral("recordingStrip"));
    for (int drag = 0; drag < session.drags; ++drag) {
        QTest::qWait(2000);
        dropDivider(inputs, strip, fixedPlace(session, drag % 2 ? 0.06 : 0.25), false);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Session session = readArguments();
    MediaPlayer::initialise();
    EditorWindow window;
    window.setReporter([](const QString& message) { fail(message); });
    if (!window.openFolder(session.folder))
        fail(QStringLiteral("the folder did not open"));
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
    // Its keys work once it is the active window.
    if (!QTest::qWaitForWindowActive(&window))
        fail(QStringLiteral("the window did not become active"));

    Inputs inputs;
    chooseLessonEntry(inputs, window);
    importPage(inputs, window, session);
    fixBoundary(inputs, window, session);
    save(inputs, window);
    dragForTheBenchmark(inputs, window, session);
    return 0;
}
