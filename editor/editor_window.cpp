#include "editor/editor_window.h"

#include "editor/page_canvas.h"
#include "editor/textbook_pack.h"
#include "platform/files/pack.h"
#include "platform/media/picture.h"
#include "textbook/textbook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr const char* editorName = "Pelomi 内容编辑器";

std::vector<Rect> rectsOf(const ContentPage& page)
{
    std::vector<Rect> rects;
    for (const ContentSpot& spot : page.spots)
        rects.push_back(spot.rect);
    return rects;
}

// A built-in row's rectangles where they lie on its picture.
std::vector<Rect> rectsOf(const ContentRow& row)
{
    std::vector<Rect> rects;
    for (const HotspotCell& cell : row.cells)
        if (cell.place)
            rects.push_back({cell.place->left - pageArea.left, cell.place->top - pageArea.top, cell.place->width,
                             cell.place->height});
    return rects;
}

QString rectText(const Rect& r)
{
    return QStringLiteral("%1,%2  %3×%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// Fills a chooser with names, the first item standing for none.
void fill(QComboBox* box, const QString& none, const QStringList& names, const QString& current)
{
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(none);
    box->addItems(names);
    if (!current.isEmpty() && !names.contains(current))
        box->addItem(current);  // named in the file, not in the folder: saving says so
    box->setCurrentIndex(current.isEmpty() ? 0 : box->findText(current));
}

} // namespace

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
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("屏幕 (Screen)")));
    leftLayout->addWidget(screenBox_);
    leftLayout->addWidget(new QLabel(QStringLiteral("条目 (Entry)")));
    leftLayout->addWidget(entryList_);

    canvas_ = new PageCanvas;
    canvas_->setObjectName(QStringLiteral("canvas"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(canvas_);
    scroll->setWidgetResizable(true);
    // Clicks on the page keep the keyboard where it was: in a chooser or a list.
    scroll->setFocusPolicy(Qt::NoFocus);

    pictureBox_ = new QComboBox;
    pictureBox_->setObjectName(QStringLiteral("pictureBox"));
    spotList_ = new QListWidget;
    spotList_->setObjectName(QStringLiteral("spotList"));
    clipBox_ = new QComboBox;
    clipBox_->setObjectName(QStringLiteral("clipBox"));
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
    rightLayout->addWidget(new QLabel(QStringLiteral("录音 (Clip)")));
    rightLayout->addWidget(clipBox_);
    rightLayout->addWidget(playButton);
    rightLayout->addWidget(pageState_);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(scroll);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    const auto action = [this](const char* name, const QString& text, QKeySequence keys, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* open = action("openFolder", QStringLiteral("打开文件夹… (Open folder)"), QKeySequence::Open,
                           [this] { chooseFolder(); });
    saveAction_ = action("save", QStringLiteral("保存 (Save)"), QKeySequence::Save, [this] { save(); });
    QAction* openPackAction = action("openPack", QStringLiteral("打开课本包… (Open pack)"), QKeySequence(),
                                     [this] { choosePack(); });
    QAction* exportPackAction = action("exportPack", QStringLiteral("导出课本包… (Export pack)"), QKeySequence(),
                                       [this] { chooseExport(); });
    QAction* quit = action("quit", QStringLiteral("退出 (Quit)"), QKeySequence::Quit, [this] { close(); });
    QAction* undo = document_.undoStack()->createUndoAction(this, QStringLiteral("撤销 (Undo)"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = document_.undoStack()->createRedoAction(this, QStringLiteral("重做 (Redo)"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence::Redo);
    deleteSpotAction_ = action("deleteSpot", QStringLiteral("删除热点 (Delete hotspot)"), QKeySequence::Delete, [this] {
        const int spot = canvas_->selected();
        changePage(QStringLiteral("删除热点"), [spot](ContentPage& page) {
            if (spot >= 0 && spot < int(page.spots.size()))
                page.spots.erase(page.spots.begin() + spot);
        });
    });
    removePageAction_ = action("removePage", QStringLiteral("清除此页 (Remove page)"), QKeySequence(), [this] {
        document_.setPage(screen(), entry(), std::nullopt, QStringLiteral("清除此页"));
    });

    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("文件 (File)"));
    fileMenu->addActions({open, saveAction_});
    fileMenu->addSeparator();
    fileMenu->addActions({openPackAction, exportPackAction});
    fileMenu->addSeparator();
    fileMenu->addAction(quit);
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("编辑 (Edit)"));
    editMenu->addActions({undo, redo});
    editMenu->addSeparator();
    editMenu->addActions({deleteSpotAction_, removePageAction_});
    QToolBar* tools = addToolBar(QStringLiteral("工具 (Tools)"));
    tools->addActions({open, saveAction_, undo, redo, deleteSpotAction_, removePageAction_});

    connect(screenBox_, &QComboBox::currentIndexChanged, this, [this] {
        refreshEntries();
        entryList_->setCurrentRow(0);
    });
    connect(entryList_, &QListWidget::currentRowChanged, this, [this] {
        canvas_->setSelected(-1);
        refresh();
    });
    connect(pictureBox_, &QComboBox::activated, this, [this](int item) {
        choosePicture(item > 0 ? pictureBox_->itemText(item) : QString());
    });
    connect(clipBox_, &QComboBox::activated, this, [this](int item) {
        chooseClip(item > 0 ? clipBox_->itemText(item) : QString());
    });
    connect(playButton, &QPushButton::clicked, this, [this] { playClip(); });
    connect(spotList_, &QListWidget::currentRowChanged, canvas_, &PageCanvas::setSelected);
    connect(spotList_, &QListWidget::itemDoubleClicked, this, [this] { playClip(); });
    connect(canvas_, &PageCanvas::selectedChanged, this, [this] { refreshSpots(); });
    connect(canvas_, &PageCanvas::spotDrawn, this, [this](const Rect& rect) {
        const ContentPage* page = currentPage();
        if (!page)
            return;
        if (page->spots.size() >= std::size_t(maxPageHotspots)) {
            statusBar()->showMessage(QStringLiteral("一页最多 %1 个热点 (at most %1 hotspots a page)").arg(maxPageHotspots));
            return;
        }
        changePage(QStringLiteral("画热点"), [&](ContentPage& p) { p.spots.push_back({rect, {}}); });
        canvas_->setSelected(int(currentPage()->spots.size()) - 1);
    });
    connect(canvas_, &PageCanvas::spotChanged, this, [this](int spot, const Rect& rect) {
        changePage(QStringLiteral("移动热点"), [&](ContentPage& page) { page.spots[spot].rect = rect; });
    });
    connect(&document_, &ContentDocument::changed, this, [this] {
        refreshEntries();
        refresh();
    });
    connect(document_.undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });

    setWindowTitle(QStringLiteral("%1 (Content editor)[*]").arg(QString::fromUtf8(editorName)));
    refreshEntries();
    entryList_->setCurrentRow(0);
    // A teacher starts by choosing an entry.
    entryList_->setFocus();
}

bool EditorWindow::openFolder(const QString& folder)
{
    try {
        document_.open(folder);
    } catch (const std::exception& e) {
        report_(QStringLiteral("无法打开内容文件 (cannot open the content file)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    pictures_.clear();
    setWindowTitle(QStringLiteral("%1 (Content editor) - %2[*]").arg(QString::fromUtf8(editorName), document_.folder()));
    setWindowModified(false);
    refreshEntries();
    refresh();
    return true;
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

void EditorWindow::changePage(const QString& what, const std::function<void(ContentPage&)>& change)
{
    const ContentPage* current = currentPage();
    if (!current)
        return;
    ContentPage page = *current;
    change(page);
    document_.setPage(screen(), entry(), std::move(page), what);
}

void EditorWindow::refreshEntries()
{
    const QSignalBlocker quiet(entryList_);
    const int row = entryList_->currentRow();
    const QStringList entries = screenEntries(screen());
    entryList_->clear();
    for (int index = 0; index < entries.size(); ++index) {
        QString text = entries[index].isEmpty() ? QStringLiteral("（空白条目 blank）") : entries[index];
        if (contentTable(screen()).row(index)) {
            text += QStringLiteral("  · 内置 (built in)");
        } else if (const ContentPage* page = document_.page(screen(), index)) {
            const bool sound = !page->spots.empty() && document_.problems(*page, false).isEmpty();
            text = (sound ? QStringLiteral("✓ ") : QStringLiteral("⚠ ")) + text
                   + QStringLiteral("  · %1 个热点").arg(page->spots.size());
        }
        entryList_->addItem(text);
    }
    entryList_->setCurrentRow(std::clamp(row, 0, int(entries.size()) - 1));
}

QImage EditorWindow::picture(const QString& name)
{
    if (name.isEmpty() || !document_.isOpen())
        return {};
    auto cached = pictures_.find(name);
    if (cached == pictures_.end()) {
        QImage image;
        try {
            image = loadPicture(QDir(document_.folder()).filePath(name));
        } catch (const std::exception& e) {
            statusBar()->showMessage(QString::fromUtf8(e.what()));
        }
        cached = pictures_.insert(name, image);
    }
    return *cached;
}

void EditorWindow::refresh()
{
    const ContentRow* builtIn = builtInRow();
    const ContentPage* page = currentPage();
    const bool editable = document_.isOpen() && !builtIn;
    QString name;
    if (builtIn)
        name = QString::fromUtf8(builtIn->picture);
    else if (page)
        name = QString::fromStdString(page->picture);
    canvas_->setPicture(picture(name));
    canvas_->setSpots(builtIn ? rectsOf(*builtIn) : page ? rectsOf(*page) : std::vector<Rect>{});
    canvas_->setEditable(editable && page);
    fill(pictureBox_, QStringLiteral("— 选择图片 (choose) —"), document_.pictures(), name);
    pictureBox_->setEnabled(editable);
    removePageAction_->setEnabled(editable && page);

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
    const ContentRow* builtIn = builtInRow();
    const ContentPage* page = currentPage();
    const int selected = canvas_->selected();
    {
        const QSignalBlocker quiet(spotList_);
        spotList_->clear();
        if (builtIn) {
            for (const HotspotCell& cell : builtIn->cells)
                spotList_->addItem(QStringLiteral("Image%1  %2").arg(cell.hotspot).arg(QString::fromUtf8(cell.clip)));
        } else if (page) {
            for (std::size_t k = 0; k < page->spots.size(); ++k) {
                const ContentSpot& spot = page->spots[k];
                spotList_->addItem(QStringLiteral("%1  %2  %3")
                                       .arg(k + 1)
                                       .arg(rectText(spot.rect),
                                            spot.clip.empty() ? QStringLiteral("（没有录音 no clip）")
                                                              : QString::fromStdString(spot.clip)));
            }
        }
        spotList_->setCurrentRow(selected);
    }
    const bool chosen = page && selected >= 0 && selected < int(page->spots.size());
    fill(clipBox_, QStringLiteral("— 选择录音 (choose) —"), document_.clips(),
         chosen ? QString::fromStdString(page->spots[std::size_t(selected)].clip) : QString());
    clipBox_->setEnabled(chosen);
    deleteSpotAction_->setEnabled(chosen);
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
    const int spot = canvas_->selected();
    if (name.isEmpty() || spot < 0)
        return;
    changePage(QStringLiteral("选择录音"), [&](ContentPage& page) {
        page.spots[std::size_t(spot)].clip = name.toStdString();
    });
    canvas_->setSelected(spot);
    refreshSpots();
}

void EditorWindow::playClip()
{
    const int spot = canvas_->selected();
    QString clip;
    if (const ContentRow* builtIn = builtInRow(); builtIn && spot >= 0 && spot < int(builtIn->cells.size()))
        clip = QString::fromUtf8(builtIn->cells[std::size_t(spot)].clip);
    else if (const ContentPage* page = currentPage(); page && spot >= 0 && spot < int(page->spots.size()))
        clip = QString::fromStdString(page->spots[std::size_t(spot)].clip);
    if (clip.isEmpty())
        return;
    try {
        player_.setFileName(QDir(document_.folder()).filePath(clip));
        player_.Open();
        player_.Play();
    } catch (const std::exception& e) {
        report_(QString::fromUtf8(e.what()));
    }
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

bool EditorWindow::exportPack(const QString& target)
{
    try {
        writePack(document_.folder(), target);
    } catch (const std::exception& e) {
        report_(QStringLiteral("无法导出课本包 (pack not written) \"%1\"\n%2").arg(target, QString::fromUtf8(e.what())));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("已导出 (written) %1").arg(target), 5000);
    return true;
}

bool EditorWindow::openPack(const QString& pack, const QString& folder)
{
    try {
        unpackPack(pack, folder);
    } catch (const std::exception& e) {
        report_(QStringLiteral("无法打开课本包 (cannot open the pack) \"%1\"\n%2").arg(pack, QString::fromUtf8(e.what())));
        return false;
    }
    return openFolder(folder);
}

// The pack holds the folder as saved: changes are saved first.
void EditorWindow::chooseExport()
{
    if (!document_.isOpen())
        return;
    if (document_.isModified()) {
        const auto answer = QMessageBox::question(this, QString::fromUtf8(editorName),
            QStringLiteral("导出前保存修改吗？(Save the changes before exporting?)"),
            QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Save);
        if (answer != QMessageBox::Save || !save())
            return;
    }
    const QString suggested = QDir(document_.folder()).absolutePath() + QLatin1String(packSuffix);
    QString target = QFileDialog::getSaveFileName(this, QStringLiteral("导出课本包 (Export a textbook pack)"), suggested,
                                                  QStringLiteral("Pelomi 课本包 (*%1)").arg(QLatin1String(packSuffix)));
    if (target.isEmpty())
        return;
    if (!target.endsWith(QLatin1String(packSuffix)))
        target += QLatin1String(packSuffix);
    exportPack(target);
}

void EditorWindow::choosePack()
{
    if (!mayDiscard())
        return;
    const QString pack = QFileDialog::getOpenFileName(this, QStringLiteral("打开课本包 (Open a textbook pack)"),
        document_.folder(), QStringLiteral("Pelomi 课本包 (*%1)").arg(QLatin1String(packSuffix)));
    if (pack.isEmpty())
        return;
    const QString folder = QFileDialog::getExistingDirectory(this,
        QStringLiteral("选择一个空文件夹，课本包的文件放在这里 (Choose an empty folder for the pack's files)"),
        QFileInfo(pack).absolutePath());
    if (!folder.isEmpty())
        openPack(pack, folder);
}
