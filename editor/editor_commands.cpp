#include "editor/editor_window.h"

#include "editor/clip_chooser.h"
#include "editor/page_canvas.h"
#include "editor/sentence_commands.h"
#include "editor/sentences.h"
#include "editor/spot_geometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <numeric>

// The window's commands: the table its menus are made from, and what the
// commands do to the hotspots of the page shown.

namespace {

// Hotspots on the clipboard, as a content file of one page.
constexpr const char* hotspotsType = "application/x-pelomi-hotspots";
constexpr double zoomStep = 1.25;

// When a command may act.
enum class Needs {
    Nothing,
    Folder,         // an open folder
    Spots,          // hotspots on the page shown
    Chosen,         // chosen hotspots, built-in ones too
    Current,        // a current hotspot
    EditableEntry,  // an entry the content file may give a page
    EditablePage,   // a page of the content file
    EditChosen,     // chosen hotspots of such a page
    OneChosen,      // one chosen sentence of such a page
    Recording,      // the same, or a recording running
    Split,          // a sentence to split at its current piece
    Join,           // sentences to join
    Undo,
    Redo,
};

// Where a command's keys act. Keys that the lists and choosers use for
// themselves act only while the page (or the hotspot list, for Hotspots) has
// the keyboard; the menu gives them anywhere.
enum class Reach { Window, Page, Hotspots };

// The hotspots on the clipboard, with the entry they were copied from.
std::optional<ContentPage> copiedPage()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    const QString type = QString::fromLatin1(hotspotsType);
    const QByteArray text = data->hasFormat(type) ? data->data(type) : data->text().toUtf8();
    try {
        ContentFile file = parseContentFile(text.toStdString());
        if (!file.pages.empty() && !file.pages.front().spots.empty())
            return std::move(file.pages.front());
    } catch (const std::exception&) {
        // Any other text: there are no hotspots to paste.
    }
    return std::nullopt;
}

// After a split or a join, the page's recording, if it has one, is cut again
// from its file, as 导入录音 cuts it: a clip per sentence as they now stand.
SentencesChanged recutOf(EditorWindow& window)
{
    return [&window] {
        if (const RecordingPtr shown = window.shownRecording())
            window.importRecording(shown->source);
    };
}

} // namespace

// One command of the menus, in menu order. A row without a name separates.
struct EditorWindow::Command {
    const char* menu;  // "Menu" or "Menu/Submenu"
    const char* name = nullptr;  // the action's object name
    const char* text = nullptr;
    const char* keys = "";  // portable text, "; " between two: the first shows in the menu
    Reach reach = Reach::Window;
    Needs needs = Needs::Nothing;
    void (*run)(EditorWindow&) = nullptr;
    bool onToolBar = false;
};

std::span<const EditorWindow::Command> EditorWindow::commands()
{
    static constexpr const char* file = "文件 (File)";
    static constexpr const char* edit = "编辑 (Edit)";
    static constexpr const char* hotspot = "热点 (Hotspot)";
    static constexpr const char* move = "热点 (Hotspot)/移动 (Move)";
    static constexpr const char* edges = "热点 (Hotspot)/右边和下边 (Right and bottom edges)";
    static constexpr const char* view = "视图 (View)";
    static constexpr const char* go = "转到 (Go)";
    using R = Reach;
    using N = Needs;
    static constexpr Command table[] = {
        {file, "openFolder", "打开文件夹… (Open folder)", "Ctrl+O", R::Window, N::Nothing,
         [](EditorWindow& w) { w.chooseFolder(); }, true},
        {file, "save", "保存 (Save)", "Ctrl+S", R::Window, N::Folder, [](EditorWindow& w) { w.save(); }, true},
        {file},
        {file, "openPack", "打开课本包… (Open pack)", "", R::Window, N::Nothing, [](EditorWindow& w) { w.choosePack(); }},
        {file, "exportPack", "导出课本包… (Export pack)", "", R::Window, N::Folder,
         [](EditorWindow& w) { w.chooseExport(); }},
        {file},
        {file, "importPage", "导入页面… (Import a page)", "Ctrl+I", R::Window, N::Folder,
         [](EditorWindow& w) { w.chooseImport(); }},
        {file, "importRecording", "导入录音… (Import a recording)", "Ctrl+Shift+I", R::Window, N::EditablePage,
         [](EditorWindow& w) { w.chooseRecording(); }},
        {file},
        {file, "quit", "退出 (Quit)", "Ctrl+Q", R::Window, N::Nothing, [](EditorWindow& w) { w.close(); }},

        {edit, "undo", "撤销 (Undo)", "Ctrl+Z", R::Window, N::Undo,
         [](EditorWindow& w) { w.document_.undoStack()->undo(); }, true},
        {edit, "redo", "重做 (Redo)", "Ctrl+Shift+Z; Ctrl+Y", R::Window, N::Redo,
         [](EditorWindow& w) { w.document_.undoStack()->redo(); }, true},
        {edit},
        {edit, "copySpots", "复制热点 (Copy hotspots)", "Ctrl+C; Ctrl+Ins", R::Window, N::Chosen,
         [](EditorWindow& w) { w.copyChosen(); }},
        {edit, "pasteSpots", "粘贴热点 (Paste hotspots)", "Ctrl+V; Shift+Ins", R::Window, N::EditableEntry,
         [](EditorWindow& w) { w.paste(); }},
        {edit, "duplicateSpots", "制作副本 (Duplicate)", "Ctrl+D", R::Window, N::EditChosen,
         [](EditorWindow& w) { w.duplicateChosen(); }},
        {edit, "deleteSpot", "删除热点 (Delete hotspot)", "Del", R::Hotspots, N::EditChosen,
         [](EditorWindow& w) { w.deleteChosen(); }, true},
        {edit},
        {edit, "chooseAll", "选择全部热点 (Choose all hotspots)", "Ctrl+A", R::Window, N::Spots,
         [](EditorWindow& w) {
             std::vector<int> all(w.canvas_->spots().size());
             std::iota(all.begin(), all.end(), 0);
             w.selection_.choose(std::move(all), w.selection_.current());
         }},
        {edit, "chooseNone", "取消选择 (Choose none)", "Esc", R::Page, N::Chosen,
         [](EditorWindow& w) { w.selection_.choose(-1); }},
        {edit},
        {edit, "removePage", "清除此页 (Remove page)", "", R::Window, N::EditablePage,
         [](EditorWindow& w) { w.document_.setPage(w.screen(), w.entry(), std::nullopt, QStringLiteral("清除此页")); },
         true},

        {hotspot, "nextSpot", "下一句 (Next sentence)", "Tab", R::Page, N::Spots,
         [](EditorWindow& w) { w.stepSentence(1); }},
        {hotspot, "previousSpot", "上一句 (Previous sentence)", "Shift+Tab", R::Page, N::Spots,
         [](EditorWindow& w) { w.stepSentence(-1); }},
        {hotspot, "newSpot", "新热点，与上一个一样大 (New hotspot of the last size)", "N", R::Page, N::EditablePage,
         [](EditorWindow& w) { w.newSpot(); }},
        {hotspot},
        {move, "moveLeft", "左移 1 像素 (Left 1 px)", "Left", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({-1, 0}); }},
        {move, "moveRight", "右移 1 像素 (Right 1 px)", "Right", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({1, 0}); }},
        {move, "moveUp", "上移 1 像素 (Up 1 px)", "Up", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({0, -1}); }},
        {move, "moveDown", "下移 1 像素 (Down 1 px)", "Down", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({0, 1}); }},
        {move},
        {move, "moveLeft10", "左移 10 像素 (Left 10 px)", "Shift+Left", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({-10, 0}); }},
        {move, "moveRight10", "右移 10 像素 (Right 10 px)", "Shift+Right", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({10, 0}); }},
        {move, "moveUp10", "上移 10 像素 (Up 10 px)", "Shift+Up", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({0, -10}); }},
        {move, "moveDown10", "下移 10 像素 (Down 10 px)", "Shift+Down", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.nudge({0, 10}); }},
        {edges, "rightEdgeLeft", "右边左移 (Right edge left)", "Ctrl+Left", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.moveEdges({-1, 0}); }},
        {edges, "rightEdgeRight", "右边右移 (Right edge right)", "Ctrl+Right", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.moveEdges({1, 0}); }},
        {edges, "bottomEdgeUp", "下边上移 (Bottom edge up)", "Ctrl+Up", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.moveEdges({0, -1}); }},
        {edges, "bottomEdgeDown", "下边下移 (Bottom edge down)", "Ctrl+Down", R::Page, N::EditChosen,
         [](EditorWindow& w) { w.moveEdges({0, 1}); }},
        {hotspot},
        {hotspot, "splitSentence", "从这里拆成两句 (Split the sentence here)", "Ctrl+Shift+J", R::Window, N::Split,
         [](EditorWindow& w) { splitChosen(w.document_, w.screen(), w.entry(), w.selection_, recutOf(w)); }},
        {hotspot, "joinSentences", "合并句子 (Join the sentences)", "Ctrl+J", R::Window, N::Join,
         [](EditorWindow& w) { joinChosen(w.document_, w.screen(), w.entry(), w.selection_, recutOf(w)); }},
        {hotspot},
        {hotspot, "chooseClip", "选择录音… (Choose clip)", "Return; Enter", R::Page, N::OneChosen,
         [](EditorWindow& w) { w.clipChooser_->startTyping(); }},
        {hotspot, "playClip", "试听 (Play)", "Space", R::Hotspots, N::Current, [](EditorWindow& w) { w.playClip(); }},
        {hotspot, "recordClip", "录音 (Record; press again to stop)", "Ctrl+R", R::Window, N::Recording,
         [](EditorWindow& w) { w.toggleRecording(); }, true},

        {view, "zoomIn", "放大 (Zoom in; Ctrl+滚轮 wheel)", "Ctrl++; Ctrl+=", R::Window, N::Nothing,
         [](EditorWindow& w) { w.zoomTo(w.canvas_->zoom() * zoomStep); }},
        {view, "zoomOut", "缩小 (Zoom out)", "Ctrl+-", R::Window, N::Nothing,
         [](EditorWindow& w) { w.zoomTo(w.canvas_->zoom() / zoomStep); }},
        {view, "fitPage", "适合窗口 (Fit the page)", "Ctrl+0", R::Window, N::Nothing,
         [](EditorWindow& w) { w.fitPage(); }},
        {view, "actualSize", "实际大小 100 % (Actual size)", "Ctrl+1", R::Window, N::Nothing,
         [](EditorWindow& w) { w.zoomTo(1); }},

        {go, "previousEntry", "上一条目 (Previous entry)", "PgUp", R::Window, N::Nothing,
         [](EditorWindow& w) { w.stepEntry(-1); }},
        {go, "nextEntry", "下一条目 (Next entry)", "PgDown", R::Window, N::Nothing,
         [](EditorWindow& w) { w.stepEntry(1); }},
        {go},
        {go, "nextDoubt", "下一个要检查的录音 (Next clip to check)", "F8", R::Window, N::Spots,
         [](EditorWindow& w) { w.stepDoubt(1); }},
        {go, "previousDoubt", "上一个要检查的录音 (Previous clip to check)", "Shift+F8", R::Window, N::Spots,
         [](EditorWindow& w) { w.stepDoubt(-1); }},
    };
    return table;
}

// Builds the menus, the tool bar and the actions from the table of commands.
void EditorWindow::makeMenus()
{
    QHash<QString, QMenu*> menus;
    const auto menuOf = [&](const QString& path, const auto& self) -> QMenu* {
        if (QMenu* known = menus.value(path))
            return known;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        QMenu* made = slash < 0 ? menuBar()->addMenu(path) : self(path.left(slash), self)->addMenu(path.mid(slash + 1));
        menus.insert(path, made);
        return made;
    };
    QToolBar* tools = addToolBar(QStringLiteral("工具 (Tools)"));
    for (const Command& command : commands()) {
        QMenu* menu = menuOf(QString::fromUtf8(command.menu), menuOf);
        if (!command.name) {
            menu->addSeparator();
            continue;
        }
        auto* action = new QAction(QString::fromUtf8(command.text), this);
        action->setIconText(action->text());  // the tool bar's, which stays as the menu's text names steps
        action->setObjectName(QString::fromLatin1(command.name));
        if (*command.keys)  // none rather than an empty one
            action->setShortcuts(
                QKeySequence::listFromString(QString::fromLatin1(command.keys), QKeySequence::PortableText));
        connect(action, &QAction::triggered, this, [this, run = command.run] {
            run(*this);
            // The hotspot a command chose, made or moved comes into view (never
            // one chosen with the mouse, which would scroll the page under it).
            if (selection_.current() >= 0)
                scroll_->ensureWidgetVisible(canvas_, 20, 20);
        });
        menu->addAction(action);
        if (command.reach == Reach::Window) {
            addAction(action);
        } else {
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            canvas_->addAction(action);
            if (command.reach == Reach::Hotspots)
                spotList_->addAction(action);
        }
        if (command.onToolBar)
            tools->addAction(action);
        actions_.emplace_back(&command, action);
    }
}

bool EditorWindow::isEnabled(const Command& command)
{
    const ContentPage* page = currentPage();
    const std::size_t chosen = selection_.spots().size();
    const bool oneSentence = selection_.chosenSentences().size() == 1;
    switch (command.needs) {
    case Needs::Nothing:
        return true;
    case Needs::Folder:
        return document_.isOpen();
    case Needs::Spots:
        return !canvas_->spots().empty();
    case Needs::Chosen:
        return chosen > 0;
    case Needs::Current:
        return selection_.current() >= 0;
    case Needs::EditableEntry:
        return document_.isOpen() && !builtInRow();
    case Needs::EditablePage:
        return page;
    case Needs::EditChosen:
        return page && chosen > 0;
    case Needs::OneChosen:
        return page && oneSentence;
    case Needs::Recording:
        return isRecording() || (page && oneSentence);
    case Needs::Split:
        return splitOf(page, selection_).has_value();
    case Needs::Join:
        return joinOf(page, selection_).has_value();
    case Needs::Undo:
        return document_.undoStack()->canUndo();
    case Needs::Redo:
        return document_.undoStack()->canRedo();
    }
    return false;
}

// Enables what may act now; undo and redo name their step in the menu.
void EditorWindow::updateActions()
{
    QUndoStack* steps = document_.undoStack();
    for (const auto& [command, action] : actions_) {
        action->setEnabled(isEnabled(*command));
        if (command->needs == Needs::Recording) {
            action->setCheckable(true);
            action->setChecked(isRecording());
        }
        if (command->needs != Needs::Undo && command->needs != Needs::Redo)
            continue;
        const QString step = command->needs == Needs::Undo ? steps->undoText() : steps->redoText();
        action->setText(QString::fromUtf8(command->text) + (step.isEmpty() ? QString() : QLatin1Char(' ') + step));
    }
}

// From sentence to sentence, in the page's order; each comes chosen from its first piece.
void EditorWindow::stepSentence(int by)
{
    const Sentences& sentences = selection_.sentences();
    const int count = int(sentences.spots.size());
    if (count == 0)
        return;
    const int current = selection_.current();
    const int next = current < 0 ? (by > 0 ? 0 : count - 1) : (sentences.of[std::size_t(current)] + by + count) % count;
    selection_.choose(sentences.spots[std::size_t(next)].front());
}

// Moves the chosen hotspots together, as far as the area lets all of them go.
void EditorWindow::moveChosen(QPoint by, bool continues)
{
    changePage(QStringLiteral("移动热点"), [&](ContentPage& page) {
        std::vector<Rect> chosen;
        for (int spot : selection_.spots())
            chosen.push_back(page.spots.at(std::size_t(spot)).rect);
        const QPoint allowed = allowedShift(chosen, by, canvas_->area());
        for (int spot : selection_.spots()) {
            Rect& rect = page.spots[std::size_t(spot)].rect;
            rect.left += allowed.x();
            rect.top += allowed.y();
        }
    }, continues);
}

// A key held down moves in one step: its repeats continue the step of its press.
void EditorWindow::nudge(QPoint by)
{
    moveChosen(by, canvas_->takeKeyRepeat());
}

void EditorWindow::moveEdges(QPoint by)
{
    const bool held = canvas_->takeKeyRepeat();
    changePage(QStringLiteral("改变热点大小"), [&](ContentPage& page) {
        for (int spot : selection_.spots()) {
            Rect& rect = page.spots.at(std::size_t(spot)).rect;
            rect = withEdgesMoved(rect, by, canvas_->area());
        }
    }, held);
    if (const ContentPage* page = currentPage(); page && selection_.current() >= 0) {
        const Rect& rect = page->spots.at(std::size_t(selection_.current())).rect;
        lastSize_ = QSize(rect.width, rect.height);
    }
}

void EditorWindow::deleteChosen()
{
    const std::vector<int> chosen = selection_.spots();
    selection_.choose(-1);
    changePage(QStringLiteral("删除热点"), [&](ContentPage& page) {
        for (auto spot = chosen.rbegin(); spot != chosen.rend(); ++spot)
            page.spots.erase(page.spots.begin() + *spot);
    });
}

void EditorWindow::duplicateChosen()
{
    const ContentPage* page = currentPage();
    if (!page)
        return;
    std::vector<ContentSpot> copies;
    for (int spot : selection_.spots())
        copies.push_back(page->spots.at(std::size_t(spot)));
    addSpots(QStringLiteral("制作热点副本"), std::move(copies));
}

// N: a hotspot of the last size at the pointer, or else right beside the
// current hotspot (or the page's last one), where the next word often is.
void EditorWindow::newSpot()
{
    const ContentPage* page = currentPage();
    if (!page)
        return;
    const int beside = selection_.current() >= 0 ? selection_.current() : int(page->spots.size()) - 1;
    std::optional<QSize> size = lastSize_;
    if (!size && beside >= 0)
        size = QSize(page->spots[std::size_t(beside)].rect.width, page->spots[std::size_t(beside)].rect.height);
    if (!size) {
        say(QStringLiteral("先画一个热点，N 会画一个一样大的 (draw a hotspot first: N repeats its size)"));
        return;
    }
    QPoint at = canvas_->area().topLeft();
    if (const std::optional<QPoint> pointer = canvas_->pointer())
        at = *pointer;
    else if (beside >= 0)
        at = {page->spots[std::size_t(beside)].rect.left + page->spots[std::size_t(beside)].rect.width,
              page->spots[std::size_t(beside)].rect.top};
    addSpots(QStringLiteral("新热点"), {{Rect{at.x(), at.y(), size->width(), size->height()}, {}}});
}

// The chosen hotspots go to the clipboard as a content file of one page, the
// entry they come from, so that they can be pasted here, on another entry, or
// in another editor, and read as text.
void EditorWindow::copyChosen()
{
    const std::vector<ContentSpot> spots = shownSpots();
    ContentFile copied;
    copied.pages.push_back({screen(), entry(), shownPicture().toStdString()});
    for (int spot : selection_.spots()) {
        const ContentSpot& chosen = spots.at(std::size_t(spot));
        copied.pages.back().spots.push_back({chosen.rect, chosen.clip, chosen.text});
    }
    const QByteArray text = QByteArray::fromStdString(writeContentFile(copied));
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(hotspotsType), text);
    data->setText(QString::fromUtf8(text));
    QGuiApplication::clipboard()->setMimeData(data);
    say(QStringLiteral("已复制 %1 个热点 (hotspots copied)").arg(selection_.spots().size()));
}

// Pasted hotspots keep their places and their sentences, the layout of the
// page they come from. They keep their clips only on that same entry (see
// addSpots): on another, each sentence names a new clip of that page.
void EditorWindow::paste()
{
    std::optional<ContentPage> copied = copiedPage();
    if (!copied) {
        say(QStringLiteral("剪贴板里没有热点 (no hotspots on the clipboard)"));
        return;
    }
    if (!currentPage()) {
        say(QStringLiteral("这一条目还没有页面：先选择图片，再粘贴 (choose the picture first, then paste)"));
        return;
    }
    if (copied->screen != screen() || copied->index != entry())
        copied->spots = asNewSentences(*currentPage(), std::move(copied->spots), Renamed::All);
    addSpots(QStringLiteral("粘贴热点"), std::move(copied->spots));
}

// Adds hotspots to the page shown as one step, each kept within the area and
// off the place of one already there, and chooses them. Copies are sentences
// of their own: one whose clip the page names already names a new one.
bool EditorWindow::addSpots(const QString& what, std::vector<ContentSpot> spots)
{
    const ContentPage* page = currentPage();
    if (!page)
        return false;
    if (page->spots.size() + spots.size() > std::size_t(maxPageHotspots)) {
        say(QStringLiteral("一页最多 %1 个热点 (at most %1 hotspots a page)").arg(maxPageHotspots));
        return false;
    }
    spots = asNewSentences(*page, std::move(spots), Renamed::Taken);
    std::vector<Rect> taken = rectsOf(page->spots);
    for (ContentSpot& spot : spots) {
        spot = {freePlace(spot.rect, taken, canvas_->area()), spot.clip, spot.text};  // written as new lines
        taken.push_back(spot.rect);
    }
    const int first = int(page->spots.size());
    std::vector<int> added(spots.size());
    std::iota(added.begin(), added.end(), first);
    if (!changePage(what, [&](ContentPage& p) { p.spots.insert(p.spots.end(), spots.begin(), spots.end()); }))
        return false;
    selection_.choose(std::move(added), int(taken.size()) - 1);
    return true;
}

void EditorWindow::stepEntry(int by)
{
    entryList_->setCurrentRow(std::clamp(entry() + by, 0, entryList_->count() - 1));
}

// Zooms with the picture point under `at` (a point of the canvas) kept where it is on the screen.
void EditorWindow::zoomAround(double zoom, QPoint at)
{
    const QPointF inPicture = QPointF(at) / canvas_->zoom();
    const QPoint onScreen = canvas_->mapTo(scroll_->viewport(), at);
    canvas_->setZoom(zoom);
    scroll_->horizontalScrollBar()->setValue(int(std::lround(inPicture.x() * canvas_->zoom())) - onScreen.x());
    scroll_->verticalScrollBar()->setValue(int(std::lround(inPicture.y() * canvas_->zoom())) - onScreen.y());
    zoomLabel_->setText(QStringLiteral("%1 %").arg(std::lround(canvas_->zoom() * 100)));
}

// Around the middle of the part shown.
void EditorWindow::zoomTo(double zoom)
{
    zoomAround(zoom, canvas_->mapFrom(scroll_->viewport(), scroll_->viewport()->rect().center()));
}

void EditorWindow::fitPage()
{
    const QSize page = canvas_->pageSize();
    const QSize room = scroll_->maximumViewportSize();
    zoomAround(std::min(double(room.width()) / page.width(), double(room.height()) / page.height()), {});
}

void EditorWindow::wheelZoom(double steps, QPoint at)
{
    zoomAround(canvas_->zoom() * std::pow(zoomStep, steps), at);
}
