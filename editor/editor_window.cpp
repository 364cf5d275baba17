#include "editor/editor_window.h"

#include "editor/clip_chooser.h"
#include "editor/page_canvas.h"
#include "editor/spot_geometry.h"
#include "platform/media/picture.h"
#include "textbook/textbook.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr const char* editorName = "Pelomi 内容编辑器";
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
    OneChosen,      // one chosen hotspot of such a page
    Undo,
    Redo,
};

// Where a command's keys act. Keys that the lists and choosers use for
// themselves act only while the page (or the hotspot list, for Hotspots) has
// the keyboard; the menu gives them anywhere.
enum class Reach { Window, Page, Hotspots };

std::vector<Rect> rectsOf(const std::vector<ContentSpot>& spots)
{
    std::vector<Rect> rects;
    for (const ContentSpot& spot : spots)
        rects.push_back(spot.rect);
    return rects;
}

bool sameContent(const ContentPage& a, const ContentPage& b)
{
    return a.picture == b.picture
           && std::ranges::equal(a.spots, b.spots, [](const ContentSpot& x, const ContentSpot& y) {
                  return x.rect == y.rect && x.clip == y.clip;
              });
}

QString rectText(const Rect& r)
{
    return QStringLiteral("%1,%2  %3×%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// Fills a chooser with names, the first item standing for none.
void fill(QComboBox* box, const QString& none, const QStringList& names, const QString& current)
{
    QStringList items = QStringList{none} + names;
    if (!current.isEmpty() && !names.contains(current))
        items << current;  // named in the file, not in the folder: saving says so
    const QSignalBlocker quiet(box);
    QStringList shown;
    for (int item = 0; item < box->count(); ++item)
        shown << box->itemText(item);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(current.isEmpty() ? 0 : box->findText(current));
}

// Gives a list these rows, changing only those that differ, so that only they are drawn again.
void setRows(QListWidget* list, const QStringList& rows)
{
    while (list->count() > rows.size())
        delete list->takeItem(list->count() - 1);
    for (int row = 0; row < rows.size(); ++row) {
        if (row < list->count())
            list->item(row)->setText(rows[row]);
        else
            list->addItem(rows[row]);
    }
}

// A page's own clips: those named after its picture, as word-2-1.mp3 is
// after word-2.JPG.
QSet<QString> ownClips(const QStringList& clips, const QString& picture)
{
    QSet<QString> own;
    const QString stem = QFileInfo(picture).completeBaseName() + QLatin1Char('-');
    if (!picture.isEmpty())
        for (const QString& clip : clips)
            if (clip.startsWith(stem, Qt::CaseInsensitive))
                own.insert(clip);
    return own;
}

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

        {hotspot, "nextSpot", "下一个热点 (Next hotspot)", "Tab", R::Page, N::Spots,
         [](EditorWindow& w) { w.stepSpot(1); }},
        {hotspot, "previousSpot", "上一个热点 (Previous hotspot)", "Shift+Tab", R::Page, N::Spots,
         [](EditorWindow& w) { w.stepSpot(-1); }},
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
        {hotspot, "chooseClip", "选择录音… (Choose clip)", "Return; Enter", R::Page, N::OneChosen,
         [](EditorWindow& w) { w.clipChooser_->startTyping(); }},
        {hotspot, "playClip", "试听 (Play)", "Space", R::Hotspots, N::Current, [](EditorWindow& w) { w.playClip(); }},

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
    };
    return table;
}

EditorWindow::EditorWindow(const QString& audioSink)
    : player_(nullptr, audioSink)
    , report_([this](const QString& message) {
        QMessageBox::warning(this, QString::fromUtf8(editorName), message);
    })
{
    resize(1280, 800);

    screenBox_ = new QComboBox;
    screenBox_->setObjectName(QStringLiteral("screenBox"));
    screenBox_->addItem(QStringLiteral("单词学习 (word)"));
    screenBox_->addItem(QStringLiteral("课文点读 (lesson)"));
    entryList_ = new QListWidget;
    entryList_->setObjectName(QStringLiteral("entryList"));
    entryList_->setUniformItemSizes(true);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("屏幕 (Screen)")));
    leftLayout->addWidget(screenBox_);
    leftLayout->addWidget(new QLabel(QStringLiteral("条目 (Entry)")));
    leftLayout->addWidget(entryList_);

    canvas_ = new PageCanvas(selection_);
    canvas_->setObjectName(QStringLiteral("canvas"));
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(canvas_);
    // The page takes the keyboard itself, when clicked or tabbed to.
    scroll_->setFocusPolicy(Qt::NoFocus);

    pictureBox_ = new QComboBox;
    pictureBox_->setObjectName(QStringLiteral("pictureBox"));
    spotList_ = new QListWidget;
    spotList_->setObjectName(QStringLiteral("spotList"));
    spotList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows of one line each: a hotspot added or taken away does not measure them all again.
    spotList_->setUniformItemSizes(true);
    clipChooser_ = new ClipChooser;
    clipChooser_->setObjectName(QStringLiteral("clipChooser"));
    auto* playButton = new QPushButton(QStringLiteral("▶ 试听 (Play)"));
    playButton->setObjectName(QStringLiteral("playButton"));
    pageState_ = new QLabel;
    pageState_->setWordWrap(true);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(new QLabel(QStringLiteral("页面图片 (Page picture)")));
    rightLayout->addWidget(pictureBox_);
    rightLayout->addWidget(new QLabel(QStringLiteral("热点 (Hotspots)：在图片上拖动鼠标画出")));
    rightLayout->addWidget(spotList_);
    rightLayout->addWidget(new QLabel(QStringLiteral("录音 (Clip)：粗体是本页的录音 (bold: this page's)")));
    rightLayout->addWidget(clipChooser_, 1);
    rightLayout->addWidget(playButton);
    rightLayout->addWidget(pageState_);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(scroll_);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    // The page comes after its picture; Tab then goes from hotspot to hotspot.
    setTabOrder(pictureBox_, canvas_);
    setTabOrder(canvas_, spotList_);

    zoomLabel_ = new QLabel;
    zoomLabel_->setObjectName(QStringLiteral("zoomLabel"));
    statusBar()->addPermanentWidget(zoomLabel_);
    makeMenus();

    connect(screenBox_, &QComboBox::currentIndexChanged, this, [this] {
        refreshEntries();
        entryList_->setCurrentRow(0);
    });
    connect(entryList_, &QListWidget::currentRowChanged, this, [this] {
        selection_.choose(-1);
        refresh();
    });
    connect(pictureBox_, &QComboBox::activated, this, [this](int item) {
        choosePicture(item > 0 ? pictureBox_->itemText(item) : QString());
    });
    connect(clipChooser_, &ClipChooser::chosen, this, [this](const QString& name) { chooseClip(name); });
    connect(clipChooser_, &ClipChooser::handedBack, canvas_, qOverload<>(&QWidget::setFocus));
    connect(playButton, &QPushButton::clicked, this, [this] { playClip(); });
    connect(spotList_, &QListWidget::itemSelectionChanged, this, [this] {
        std::vector<int> chosen;
        for (const QModelIndex& row : spotList_->selectionModel()->selectedRows())
            chosen.push_back(row.row());
        selection_.choose(std::move(chosen), spotList_->currentRow());
    });
    connect(spotList_, &QListWidget::currentRowChanged, this, [this](int row) {
        selection_.choose(selection_.spots(), row);
    });
    connect(spotList_, &QListWidget::itemDoubleClicked, this, [this] { playClip(); });
    connect(&selection_, &SpotSelection::changed, this, [this] { showSelection(); });
    connect(canvas_, &PageCanvas::spotDrawn, this, [this](const Rect& rect) {
        if (addSpots(QStringLiteral("画热点"), {{rect, {}}}))
            lastSize_ = QSize(rect.width, rect.height);
    });
    connect(canvas_, &PageCanvas::chosenMoved, this, [this](QPoint by) { moveChosen(by, false); });
    connect(canvas_, &PageCanvas::spotResized, this, [this](int spot, const Rect& rect) {
        const auto resize = [&](ContentPage& page) { page.spots.at(std::size_t(spot)).rect = rect; };
        if (changePage(QStringLiteral("改变热点大小"), resize))
            lastSize_ = QSize(rect.width, rect.height);
    });
    connect(canvas_, &PageCanvas::wheelZoomed, this, [this](double steps, QPoint at) {
        zoomAround(canvas_->zoom() * std::pow(zoomStep, steps), at);
    });
    connect(&document_, &ContentDocument::pageChanged, this, [this](ReadingScreen screen, int index) {
        showEntry(screen, index);
    });
    connect(document_.undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    // A step is on the stack only after it has been done.
    connect(document_.undoStack(), &QUndoStack::indexChanged, this, [this] { updateActions(); });
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        rescanFolder();
        refresh();
    });

    setWindowTitle(QStringLiteral("%1 (Content editor)[*]").arg(QString::fromUtf8(editorName)));
    zoomAround(1, {});
    refreshEntries();
    entryList_->setCurrentRow(0);
    // A teacher starts by choosing an entry.
    entryList_->setFocus();
}

// The undo stack, cleared as the document goes, reports to a window already
// taken apart.
EditorWindow::~EditorWindow()
{
    disconnect(document_.undoStack(), nullptr, this, nullptr);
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
        return page && chosen == 1;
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
        if (command->needs != Needs::Undo && command->needs != Needs::Redo)
            continue;
        const QString step = command->needs == Needs::Undo ? steps->undoText() : steps->redoText();
        action->setText(QString::fromUtf8(command->text) + (step.isEmpty() ? QString() : QLatin1Char(' ') + step));
    }
}

bool EditorWindow::openFolder(const QString& folder)
{
    try {
        document_.open(folder);
    } catch (const std::exception& e) {
        report_(QStringLiteral("无法打开内容文件 (cannot open the content file)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (!folderWatch_.directories().isEmpty())
        folderWatch_.removePaths(folderWatch_.directories());
    folderWatch_.addPath(document_.folder());
    pictures_.clear();
    rescanFolder();
    setWindowTitle(QStringLiteral("%1 (Content editor) - %2[*]").arg(QString::fromUtf8(editorName), document_.folder()));
    setWindowModified(false);
    refreshEntries();
    refresh();
    return true;
}

// The folder's files, listed once for the choosers and again when the folder changes.
void EditorWindow::rescanFolder()
{
    pictureNames_ = document_.pictures();
    clipNames_ = document_.clips();
}

bool EditorWindow::save()
{
    try {
        document_.save();
    } catch (const std::exception& e) {
        report_(QString::fromUtf8(e.what()));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("已保存 (saved) %1").arg(document_.filePath()), 5000);
    return true;
}

void EditorWindow::say(const QString& message)
{
    statusBar()->showMessage(message, 8000);
}

ReadingScreen EditorWindow::screen() const
{
    return screenBox_->currentIndex() == 1 ? ReadingScreen::Lessons : ReadingScreen::Words;
}

int EditorWindow::entry() const
{
    return std::max(entryList_->currentRow(), 0);
}

const ContentPage* EditorWindow::currentPage() const
{
    return builtInRow() ? nullptr : document_.page(screen(), entry());
}

const ContentRow* EditorWindow::builtInRow() const
{
    return contentTable(screen()).row(entry());
}

std::vector<ContentSpot> EditorWindow::shownSpots() const
{
    if (const ContentRow* row = builtInRow()) {
        std::vector<ContentSpot> spots;
        for (const HotspotCell& cell : row->cells)
            if (cell.place)
                spots.push_back({inPicture(*cell.place), cell.clip ? cell.clip : ""});
        return spots;
    }
    const ContentPage* page = currentPage();
    return page ? page->spots : std::vector<ContentSpot>{};
}

QString EditorWindow::shownPicture() const
{
    if (const ContentRow* row = builtInRow())
        return QString::fromUtf8(row->picture);
    const ContentPage* page = currentPage();
    return page ? QString::fromStdString(page->picture) : QString();
}

// Applies a change to the page shown as one step; nothing when it changes nothing.
bool EditorWindow::changePage(const QString& what, const std::function<void(ContentPage&)>& change, bool continues)
{
    const ContentPage* current = currentPage();
    if (!current)
        return false;
    ContentPage page = *current;
    change(page);
    if (sameContent(page, *current))
        return false;
    document_.setPage(screen(), entry(), std::move(page), what, continues);
    return true;
}

// A step done, undone or redone shows the entry it changed.
void EditorWindow::showEntry(ReadingScreen changed, int index)
{
    if (changed != screen())
        screenBox_->setCurrentIndex(changed == ReadingScreen::Lessons ? 1 : 0);
    if (QListWidgetItem* item = entryList_->item(index))
        item->setText(entryText(index));
    if (index != entry())
        entryList_->setCurrentRow(index);
    else
        refresh();
}

QString EditorWindow::entryText(int index) const
{
    QString text = screenEntries(screen()).value(index);
    if (text.isEmpty())
        text = QStringLiteral("（空白条目 blank）");
    if (contentTable(screen()).row(index))
        return text + QStringLiteral("  · 内置 (built in)");
    if (const ContentPage* page = document_.page(screen(), index)) {
        const bool sound = !page->spots.empty() && document_.problems(*page, false).isEmpty();
        return (sound ? QStringLiteral("✓ ") : QStringLiteral("⚠ ")) + text
               + QStringLiteral("  · %1 个热点").arg(page->spots.size());
    }
    return text;
}

void EditorWindow::refreshEntries()
{
    const QSignalBlocker quiet(entryList_);
    const int row = entryList_->currentRow();
    const int count = entryCount(screen());
    QStringList rows;
    for (int index = 0; index < count; ++index)
        rows << entryText(index);
    setRows(entryList_, rows);
    entryList_->setCurrentRow(std::clamp(row, 0, count - 1));
}

// A page picture, decoded again only when its file has changed.
QImage EditorWindow::picture(const QString& name)
{
    if (name.isEmpty() || !document_.isOpen())
        return {};
    const QString path = QDir(document_.folder()).filePath(name);
    const QDateTime modified = QFileInfo(path).lastModified();
    LoadedPicture& loaded = pictures_[name];
    if (loaded.modified != modified) {
        loaded = {modified, {}};
        try {
            loaded.image = loadPicture(path);
        } catch (const std::exception& e) {
            say(QString::fromUtf8(e.what()));
        }
    }
    return loaded.image;
}

void EditorWindow::refresh()
{
    const ContentRow* builtIn = builtInRow();
    const ContentPage* page = currentPage();
    const bool editable = document_.isOpen() && !builtIn;
    const QString name = shownPicture();
    canvas_->setPicture(picture(name));
    canvas_->setSpots(rectsOf(shownSpots()));
    canvas_->setEditable(editable && page);
    fill(pictureBox_, QStringLiteral("— 选择图片 (choose) —"), pictureNames_, name);
    pictureBox_->setEnabled(editable);

    if (!document_.isOpen())
        pageState_->setText(QStringLiteral("请先打开内容文件夹 (open a content folder)。"));
    else if (builtIn)
        pageState_->setText(QStringLiteral("内置页面 (built in)：程序自带这一页，内容文件不能修改它。"));
    else if (!page)
        pageState_->setText(QStringLiteral("这一条目还没有页面 (no page yet)：先选择图片。"));
    else if (const QStringList problems = document_.problems(*page, true); !problems.isEmpty())
        pageState_->setText(QStringLiteral("⚠ ") + problems.join(QLatin1Char('\n')));
    else
        pageState_->setText(QStringLiteral("✓ 可以保存 (ready to save)"));
    refreshSpots();
}

void EditorWindow::refreshSpots()
{
    const std::vector<ContentSpot> spots = shownSpots();
    QStringList rows;
    for (std::size_t k = 0; k < spots.size(); ++k)
        rows << QStringLiteral("%1  %2  %3")
                    .arg(k + 1)
                    .arg(rectText(spots[k].rect), spots[k].clip.empty() ? QStringLiteral("（没有录音 no clip）")
                                                                        : QString::fromStdString(spots[k].clip));
    {
        const QSignalBlocker quiet(spotList_);
        setRows(spotList_, rows);
    }
    if (!selection_.keepBelow(int(spots.size())))
        showSelection();  // the same hotspots chosen, but their clips may have changed
}

// Shows the chosen hotspots in the list and the current one's clip in the chooser.
void EditorWindow::showSelection()
{
    {
        const QSignalBlocker quiet(spotList_);
        for (int row = 0; row < spotList_->count(); ++row)
            spotList_->item(row)->setSelected(selection_.contains(row));
        spotList_->setCurrentRow(selection_.current(), QItemSelectionModel::NoUpdate);
    }
    const ContentPage* page = currentPage();
    const bool one = page && selection_.spots().size() == 1 && selection_.current() < int(page->spots.size());
    clipChooser_->setClips(clipNames_, ownClips(clipNames_, shownPicture()),
                           one ? QString::fromStdString(page->spots[std::size_t(selection_.current())].clip) : QString());
    clipChooser_->setEnabled(one);
    updateActions();
}

void EditorWindow::choosePicture(const QString& name)
{
    if (name.isEmpty() || builtInRow())
        return;
    if (currentPage()) {
        changePage(QStringLiteral("选择图片"), [&](ContentPage& page) { page.picture = name.toStdString(); });
        return;
    }
    ContentPage page{screen(), entry(), name.toStdString()};
    page.before = {"\n", "# " + screenEntries(screen()).value(entry()).toStdString() + "\n"};
    document_.setPage(screen(), entry(), std::move(page), QStringLiteral("新页面"));
}

void EditorWindow::chooseClip(const QString& name)
{
    const int spot = selection_.current();
    if (name.isEmpty() || spot < 0 || selection_.spots().size() != 1)
        return;
    changePage(QStringLiteral("选择录音"), [&](ContentPage& page) {
        page.spots.at(std::size_t(spot)).clip = name.toStdString();
    });
}

void EditorWindow::playClip()
{
    const int spot = selection_.current();
    const std::vector<ContentSpot> spots = shownSpots();
    if (spot < 0 || spot >= int(spots.size()))
        return;
    const QString clip = QString::fromStdString(spots[std::size_t(spot)].clip);
    if (clip.isEmpty()) {
        say(QStringLiteral("热点 %1 还没有录音 (no clip yet)").arg(spot + 1));
        return;
    }
    try {
        player_.setFileName(QDir(document_.folder()).filePath(clip));
        player_.Open();
        player_.Play();
    } catch (const std::exception& e) {
        report_(QString::fromUtf8(e.what()));
    }
}

void EditorWindow::stepSpot(int by)
{
    const int count = int(canvas_->spots().size());
    if (count == 0)
        return;
    const int current = selection_.current();
    selection_.choose(current < 0 ? (by > 0 ? 0 : count - 1) : (current + by + count) % count);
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
    for (int spot : selection_.spots())
        copied.pages.back().spots.push_back({spots.at(std::size_t(spot)).rect, spots.at(std::size_t(spot)).clip});
    const QByteArray text = QByteArray::fromStdString(writeContentFile(copied));
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(hotspotsType), text);
    data->setText(QString::fromUtf8(text));
    QGuiApplication::clipboard()->setMimeData(data);
    say(QStringLiteral("已复制 %1 个热点 (hotspots copied)").arg(selection_.spots().size()));
}

// Pasted hotspots keep their places, the layout of the page they come from.
// They keep their clips only on that same entry: another page has its own.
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
        for (ContentSpot& spot : copied->spots)
            spot.clip.clear();
    addSpots(QStringLiteral("粘贴热点"), std::move(copied->spots));
}

// Adds hotspots to the page shown as one step, each kept within the area and
// off the place of one already there, and chooses them.
bool EditorWindow::addSpots(const QString& what, std::vector<ContentSpot> spots)
{
    const ContentPage* page = currentPage();
    if (!page)
        return false;
    if (page->spots.size() + spots.size() > std::size_t(maxPageHotspots)) {
        say(QStringLiteral("一页最多 %1 个热点 (at most %1 hotspots a page)").arg(maxPageHotspots));
        return false;
    }
    std::vector<Rect> taken = rectsOf(page->spots);
    for (ContentSpot& spot : spots) {
        spot = {freePlace(spot.rect, taken, canvas_->area()), spot.clip};  // written as new lines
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

bool EditorWindow::mayDiscard()
{
    if (!document_.isModified())
        return true;
    const auto answer = QMessageBox::question(
        this, QString::fromUtf8(editorName), QStringLiteral("保存修改吗？(Save the changes?)"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    return answer == QMessageBox::Discard || (answer == QMessageBox::Save && save());
}

void EditorWindow::chooseFolder()
{
    if (!mayDiscard())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("打开内容文件夹 (Open a content folder)"),
                                                             document_.folder());
    if (!folder.isEmpty())
        openFolder(folder);
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (mayDiscard())
        event->accept();
    else
        event->ignore();
}
