// A key's effect on a page of 24 hotspots, until it is on the screen: the key
// goes through the editor window's shortcut to the document as one step, the
// page, the lists and the choosers are brought up to date, and the window is
// repainted and flushed (to the X server when DISPLAY names one, otherwise to
// Qt's offscreen surface). The page is an 800 x 1133 picture, a scanned
// textbook page, shown at 100 %, fitted into the window or at about 300 %.
//
// Each iteration is one key; keys alternate (Right, Left, ...) so that the
// hotspots stay where they can move. Besides the mean, the counters give the
// median, the 95th percentile and the slowest key in milliseconds, against one
// frame (16 ms); the slowest is mostly other programs taking the processor.

#include "editor/editor_window.h"
#include "platform/media/clip_player.h"
#include "textbook/content_file.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Two entries with a page each, 24 hotspots in a grid of 4 x 6, every file present.
void makeFolder(const QDir& dir)
{
    QImage page(800, 1133, QImage::Format_RGB32);
    page.fill(QColor(255, 253, 245));
    page.save(dir.filePath(QStringLiteral("2-1.JPG")), "JPG");
    page.save(dir.filePath(QStringLiteral("2-2.JPG")), "JPG");
    ContentFile file;
    for (int index : {4, 5}) {
        const std::string stem = "2-" + std::to_string(index - 3);
        file.pages.push_back({ReadingScreen::Lessons, index, stem + ".JPG"});
        for (int k = 0; k < maxPageHotspots; ++k) {
            const std::string clip = stem + "-" + std::to_string(k + 1) + ".mp3";
            QFile(dir.filePath(QString::fromStdString(clip))).open(QIODevice::WriteOnly);
            file.pages.back().spots.push_back({Rect{40 + k % 4 * 170, 40 + k / 4 * 90, 150, 60}, clip});
        }
    }
    QFile out(dir.filePath(QString::fromLatin1(contentFileName)));
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(writeContentFile(file)));
}

struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<EditorWindow> window;
};

Editor& editor()
{
    static Editor* made = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "editor_key_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        MediaPlayer::initialise();
        auto* editor = new Editor;
        makeFolder(QDir(editor->dir.path()));
        editor->window = std::make_unique<EditorWindow>(QStringLiteral("fakesink"));
        editor->window->openFolder(editor->dir.path());
        editor->window->show();
        editor->window->activateWindow();
        if (!QTest::qWaitForWindowActive(editor->window.get()))
            qFatal("the editor's window did not become active");
        return editor;
    }();
    return *made;
}

QAction* action(const char* name)
{
    return editor().window->findChild<QAction*>(QString::fromLatin1(name));
}

enum class Zoom { Actual, Fitted, Enlarged };

// Shows entry 3B第二单元第1页 (lesson 4) with the page having the keyboard and `chosen` chosen.
void showPage(const std::vector<int>& chosen, Zoom zoom)
{
    EditorWindow& window = *editor().window;
    window.findChild<QComboBox*>(QStringLiteral("screenBox"))->setCurrentIndex(1);
    window.findChild<QListWidget*>(QStringLiteral("entryList"))->setCurrentRow(4);
    action(zoom == Zoom::Fitted ? "fitPage" : "actualSize")->trigger();
    if (zoom == Zoom::Enlarged)
        for (int step = 0; step < 5; ++step)  // about 300 %
            action("zoomIn")->trigger();
    QWidget* canvas = window.findChild<QWidget*>(QStringLiteral("canvas"));
    canvas->setFocus();
    window.selection().choose(chosen, chosen.empty() ? -1 : chosen.back());
    QCoreApplication::processEvents();
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
};

void pressKeys(benchmark::State& state, std::vector<int> chosen, Zoom zoom, std::vector<Key> keys)
{
    showPage(chosen, zoom);
    QWindow* window = editor().window->windowHandle();
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const Key& key = keys[next++ % keys.size()];
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(window, key.key, key.modifiers);
        QCoreApplication::processEvents();  // the repaint the key asked for, and its flush
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::ranges::sort(times);
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    state.counters["slowest_ms"] = times.back();
    editor().window->document().undoStack()->clear();
}

constexpr int keysEach = 300;

void BM_MoveOne(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Actual, {{Qt::Key_Right}, {Qt::Key_Left}});
}
BENCHMARK(BM_MoveOne)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_MoveAll24By10(benchmark::State& state)
{
    std::vector<int> all(maxPageHotspots);
    for (int k = 0; k < maxPageHotspots; ++k)
        all[std::size_t(k)] = k;
    pressKeys(state, all, Zoom::Actual, {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}});
}
BENCHMARK(BM_MoveAll24By10)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_RightEdge(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Actual, {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier}});
}
BENCHMARK(BM_RightEdge)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_NextHotspot(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Actual, {{Qt::Key_Tab}});
}
BENCHMARK(BM_NextHotspot)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_DuplicateThenDelete(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Actual, {{Qt::Key_D, Qt::ControlModifier}, {Qt::Key_Delete}, {Qt::Key_Tab}});
}
BENCHMARK(BM_DuplicateThenDelete)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_MoveOneFitted(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Fitted, {{Qt::Key_Right}, {Qt::Key_Left}});
}
BENCHMARK(BM_MoveOneFitted)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

void BM_MoveOneEnlarged(benchmark::State& state)
{
    pressKeys(state, {5}, Zoom::Enlarged, {{Qt::Key_Right}, {Qt::Key_Left}});
}
BENCHMARK(BM_MoveOneEnlarged)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

// The next and previous entry, both pages of 24 hotspots.
void BM_NextEntry(benchmark::State& state)
{
    pressKeys(state, {}, Zoom::Actual, {{Qt::Key_PageDown}, {Qt::Key_PageUp}});
}
BENCHMARK(BM_NextEntry)->Iterations(keysEach)->Unit(benchmark::kMillisecond);

} // namespace
