/*
 * Builds the editor's main window and keeps its lists, page canvas and choosers in step with one
 * open content folder. An edit goes through changePage or setPage into the document as an undoable
 * step; the document then signals the page that changed, and showEntry redraws it, so edits, undo
 * and redo share one path back to the screen. The choice of hotspots lives in selection_, which
 * the canvas and the hotspot list share. Signals of a list are blocked while code refills it, or
 * the refill would be taken for a user's choice. A folder must be opened before pages can be
 * edited, and the cached file names must be rescanned after files are written.
 */
#include "editor/editor_window.h"

#include "editor/clip_chooser.h"
#include "editor/import_dialog.h"
#include "editor/page_canvas.h"
#include "editor/recording_strip.h"
#include "editor/sentences.h"
#include "editor/spot_colour.h"
#include "editor/spot_geometry.h"
#include "editor/textbook_pack.h"
#include "importer/printed_content.h"
#include "platform/files/error.h"
#include "platform/files/pack.h"
#include "platform/media/picture.h"
#include "platform/voice/microphone.h"
#include "textbook/textbook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>

namespace {

// Holds UTF-8 bytes with Chinese characters, so it has to go through QString::fromUtf8 wherever it
// is shown.
constexpr const char* editorName = "Pelomi 内容编辑器";

// Stands in for the printed text of a hotspot that has none: left 12, top 40, width 200, height 30
// gives "12,40  200×30".
QString rectText(const Rect& r)
{
    return QStringLiteral("%1,%2  %3×%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// Fills a chooser with names, the first item standing for none.
void fill(QComboBox* box, const QString& none, const QStringList& names, const QString& current)
{
    // With names a.jpg and b.jpg and a current c.jpg, the items are none, a.jpg, b.jpg, c.jpg, and
    // c.jpg is selected at index 3. An empty current selects index 0.
    QStringList items = QStringList{none} + names;
    if (!current.isEmpty() && !names.contains(current))
        items << current;  // named in the file, not in the folder: saving says so
    const QSignalBlocker quiet(box);
    // The box is refilled only if its items differ from the wanted ones, which spares an unchanged
    // list on the frequent refreshes.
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
    // Surplus rows go from the end, so the rows before them keep their positions. takeItem hands
    // the item to the caller, which therefore has to delete it.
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
    for (const QString& clip : clips)
        if (isPageClip(picture, clip))
            own.insert(clip);
    return own;
}

// What an import in a worker thread comes back with: the page, or why not.
struct ImportOutcome {
    std::vector<ImportedPage> pages;  // none when refused
    QString refusal;
};

// Runs on a QtConcurrent thread, so it touches no widget: progress and the result travel through
// the promise to the watcher in runImport. An Error becomes the refusal text, to be reported on
// the window's own thread.
void importInWorker(QPromise<ImportOutcome>& promise, const ImportRequest& request)
{
    promise.setProgressRange(0, 100);
    ImportOutcome outcome;
    try {
        outcome.pages = importPages(request, [&promise](int percent, const QString& step) {
            promise.setProgressValueAndText(percent, step);
        });
    } catch (const Error& e) {
        outcome.refusal = QString::fromUtf8(e.what());
    }
    promise.addResult(std::move(outcome));
}

} // namespace

// Creates the widgets without parents; the layouts, scroll area and splitter adopt them, and
// setCentralWidget gives the whole tree to the window. The signals are connected after the widgets
// exist, since the handlers use several of them at once.
EditorWindow::EditorWindow(const QString& audioSink)
    : player_(nullptr, audioSink)
    , report_([this](const QString& message) {
        QMessageBox::warning(this, QString::fromUtf8(editorName), message);
    })
    , ask_([this](const QString& question, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(this, QString::fromUtf8(editorName), question, buttons);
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

    // The canvas works on the window's own selection_, so a choice made on the page and one made
    // in the list are the same choice.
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

    strip_ = new RecordingStrip;
    strip_->setObjectName(QStringLiteral("recordingStrip"));
    strip_->hide();
    auto* middle = new QWidget;
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(scroll_, 1);
    middleLayout->addWidget(strip_);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(middle);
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
    // Hotspot indexes belong to one page, so the choice is dropped before another entry is drawn.
    connect(entryList_, &QListWidget::currentRowChanged, this, [this] {
        selection_.choose(-1);
        refresh();
    });
    // activated is sent for a user's pick and not for an index set by code, so refilling the box
    // cannot change a page. Item 0 is the row for none and is passed on as an empty name.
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
        // A row clicked in a sentence already chosen leaves the choice as it
        // was, but not the list's rows.
        if (!selection_.chooseListed(std::move(chosen), spotList_->currentRow()))
            showSelection();
    });
    // The current row can move while the chosen rows stay the same, as with Ctrl and an arrow key;
    // the choice is then kept and only its current hotspot changes.
    connect(spotList_, &QListWidget::currentRowChanged, this, [this](int row) {
        selection_.choose(selection_.spots(), row);
    });
    connect(spotList_, &QListWidget::itemDoubleClicked, this, [this] { playClip(); });
    connect(&selection_, &SpotSelection::changed, this, [this] { showSelection(); });
    // lastSize_ takes the size of a drawn hotspot only if it was really added; a refused one
    // leaves the earlier size.
    connect(canvas_, &PageCanvas::spotDrawn, this, [this](const Rect& rect) {
        if (addSpots(QStringLiteral("画热点"), {{rect, {}}}))
            lastSize_ = QSize(rect.width, rect.height);
    });
    connect(canvas_, &PageCanvas::chosenMoved, this, [this](QPoint by) { moveChosen(by, false); });
    // The rectangle goes through changePage, so a resize that ends where it began makes no undo
    // step and leaves lastSize_ alone.
    connect(canvas_, &PageCanvas::spotResized, this, [this](int spot, const Rect& rect) {
        const auto resize = [&](ContentPage& page) { page.spots.at(std::size_t(spot)).rect = rect; };
        if (changePage(QStringLiteral("改变热点大小"), resize))
            lastSize_ = QSize(rect.width, rect.height);
    });
    connect(canvas_, &PageCanvas::wheelZoomed, this, &EditorWindow::wheelZoom);
    connect(strip_, &RecordingStrip::segmentClicked, this, &EditorWindow::playSegment);
    connect(strip_, &RecordingStrip::dividerDropped, this, &EditorWindow::dropDivider);
    connect(&recordings_, &PageRecordings::changed, this,
            [this](ReadingScreen screen, int index) { showRecordingOf({screen, index}); });
    connect(&document_, &ContentDocument::pageChanged, this, [this](ReadingScreen screen, int index) {
        showEntry(screen, index);
    });
    // The unsaved mark follows the undo stack, so undoing back to the saved state clears it again.
    connect(document_.undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    // A step is on the stack only after it has been done.
    connect(document_.undoStack(), &QUndoStack::indexChanged, this, [this] { updateActions(); });
    connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        rescanFolder();
        refresh();
    });

    // Qt shows its mark for unsaved changes at "[*]" when setWindowModified is set; without it in
    // the title the mark has no place.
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

// Opens the document first, as the steps after it ask the document for its folder. If that fails,
// the error is reported and the watcher, caches and title are left as they were.
bool EditorWindow::openFolder(const QString& folder)
{
    try {
        document_.open(folder);
    } catch (const std::exception& e) {
        report_(QStringLiteral("无法打开内容文件 (cannot open the content file)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The folder watched before is let go, so that its changes no longer trigger a rescan.
    // removePaths warns when given an empty list, hence the test.
    if (!folderWatch_.directories().isEmpty())
        folderWatch_.removePaths(folderWatch_.directories());
    folderWatch_.addPath(document_.folder());
    // Pictures are cached by bare file name, so one from the previous folder could be taken for a
    // file of the same name in this one.
    pictures_.clear();
    recordings_.clear();
    microphone_.reset();
    rescanFolder();
    setWindowTitle(QStringLiteral("%1 (Content editor) - %2[*]").arg(QString::fromUtf8(editorName), document_.folder()));
    setWindowModified(false);
    refreshEntries();
    refresh();
    return true;
}

// The folder's files, listed once for the choosers and again when the folder
// changes; the entries' marks follow them, as a clip written or removed makes
// a page whole or not.
void EditorWindow::rescanFolder()
{
    pictureNames_ = document_.pictures();
    clipNames_ = document_.clips();
    refreshEntries();
}

// Returns false after reporting an error; mayDiscard and chooseExport rely on that to stop before
// unsaved work is lost or left out of a pack.
bool EditorWindow::save()
{
    try {
        document_.save();
    } catch (const std::exception& e) {
        report_(QString::fromUtf8(e.what()));
        return false;
    }
    // A book being made is saved with the clips it still lacks, and says which.
    const QString missing = missingClipsLine(document_.missingClips());
    // A message that lists missing clips stays for 15 seconds instead of 5, as there is more to
    // read.
    statusBar()->showMessage(QStringLiteral("已保存 (saved) %1").arg(document_.filePath())
                                 + (missing.isEmpty() ? QString() : QStringLiteral("；") + missing),
                             missing.isEmpty() ? 5000 : 15000);
    return true;
}

void EditorWindow::say(const QString& message)
{
    statusBar()->showMessage(message, 8000);
}

// Index 1 is the lessons screen; any other index, including -1 for no item, counts as words. The
// order must match the items added in the constructor.
ReadingScreen EditorWindow::screen() const
{
    return screenBox_->currentIndex() == 1 ? ReadingScreen::Lessons : ReadingScreen::Words;
}

// A list without a current row reports -1, which is read here as entry 0, so callers get an index
// that is not negative.
int EditorWindow::entry() const
{
    return std::max(entryList_->currentRow(), 0);
}

// Null means there is nothing to edit: the entry is built into the program or has no page yet. The
// editing methods test for it before they change anything.
const ContentPage* EditorWindow::currentPage() const
{
    return builtInRow() ? nullptr : document_.page(screen(), entry());
}

const ContentRow* EditorWindow::builtInRow() const
{
    return contentTable(screen()).row(entry());
}

// Gives built-in and document pages one form, so that drawing and playing need not tell them
// apart. Cells without a place are left out, so hotspot numbers can differ from cell numbers: if
// cells 0 and 2 have places, they become hotspots 0 and 1. A cell with no clip gets an empty name.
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
    // The change is made on a copy and compared with the page, so the document is untouched until
    // setPage. The result is true only when a step was made, which callers use to decide whether
    // to remember a new size.
    const ContentPage* current = currentPage();
    if (!current)
        return false;
    ContentPage page = *current;
    change(page);
    if (samePage(page, *current))
        return false;
    document_.setPage(screen(), entry(), std::move(page), what, continues);
    return true;
}

// A step done, undone or redone shows the entry it changed.
void EditorWindow::showEntry(ReadingScreen changed, int index)
{
    // Changing the box runs its handler at once, which refills the entry list and moves it to row
    // 0, so the row has to be compared after this. Undoing a change to lesson 3 while words are
    // shown switches the screen, finds row 0 instead of 3, and then moves to row 3.
    if (changed != screen())
        screenBox_->setCurrentIndex(changed == ReadingScreen::Lessons ? 1 : 0);
    if (QListWidgetItem* item = entryList_->item(index))
        item->setText(entryText(index));
    // Moving to another row redraws through the row's own handler, which also drops the chosen
    // hotspots. When the entry is already shown no such signal comes, so refresh is called
    // directly and the choice can survive the edit.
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
    // Tested before the document's page, so a built-in entry carries its own label and gets
    // neither a tick nor a warning.
    if (contentTable(screen()).row(index))
        return text + QStringLiteral("  · 内置 (built in)");
    if (const ContentPage* page = document_.page(screen(), index)) {
        // A page without hotspots is marked with a warning even if the document finds no problem
        // in it.
        const bool sound = !page->spots.empty() && document_.problems(*page, false).isEmpty();
        return (sound ? QStringLiteral("✓ ") : QStringLiteral("⚠ ")) + text
               + QStringLiteral("  · %1 个热点").arg(page->spots.size());
    }
    return text;
}

// Rewrites the entry texts and keeps the current row. The signals are blocked because a changed
// row would otherwise drop the chosen hotspots and redraw the page.
void EditorWindow::refreshEntries()
{
    const QSignalBlocker quiet(entryList_);
    const int row = entryList_->currentRow();
    const int count = entryCount(screen());
    QStringList rows;
    for (int index = 0; index < count; ++index)
        rows << entryText(index);
    setRows(entryList_, rows);
    // Keeps the row within the screen's entries: with 5 entries, -1 becomes 0 and 9 becomes 4.
    // There must be at least one entry, since clamp needs its upper bound not to lie below its
    // lower one.
    entryList_->setCurrentRow(std::clamp(row, 0, count - 1));
}

// A page picture, decoded again only when its file has changed.
QImage EditorWindow::picture(const QString& name)
{
    if (name.isEmpty() || !document_.isOpen())
        return {};
    const QString path = QDir(document_.folder()).filePath(name);
    const QDateTime modified = QFileInfo(path).lastModified();
    // An entry is created here on first use, with no time in it, so a file that exists differs
    // from it and is decoded. A missing file has no time either, so it gives an empty picture
    // without a message.
    LoadedPicture& loaded = pictures_[name];
    if (loaded.modified != modified) {
        // The file's time is stored before decoding, so a picture that fails is reported once and
        // not tried again at each refresh, but only after the file changes.
        loaded = {modified, {}};
        try {
            loaded.image = loadPicture(path);
        } catch (const std::exception& e) {
            say(QString::fromUtf8(e.what()));
        }
    }
    return loaded.image;
}

// Redraws all that depends on the entry shown, from the document and the folder's cached names. It
// changes no page, so it may be called as often as needed.
void EditorWindow::refresh()
{
    const ContentRow* builtIn = builtInRow();
    const ContentPage* page = currentPage();
    const bool editable = document_.isOpen() && !builtIn;
    const QString name = shownPicture();
    canvas_->setPicture(picture(name));
    const std::vector<ContentSpot> spots = shownSpots();
    // The canvas gets the page's new rectangles before refreshSpots updates the selection they
    // share, so a redraw caused by the selection finds hotspots that match it.
    canvas_->setSpots(rectsOf(spots), sentencesOf(spots).of);
    canvas_->setEditable(editable && page);
    showStrip();
    fill(pictureBox_, QStringLiteral("— 选择图片 (choose) —"), pictureNames_, name);
    pictureBox_->setEnabled(editable);

    // The cases run from the widest to the narrowest: no folder, built-in entry, no page, page
    // with problems, page ready. The problems branch may use page because the branch before it has
    // dealt with null.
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

// A row per hotspot: its sentence's colour and number, its printed text
// where it is known (its place otherwise), and its clip.
void EditorWindow::refreshSpots()
{
    const std::vector<ContentSpot> spots = shownSpots();
    const Sentences sentences = sentencesOf(spots);
    const RecordingPtr recording = shownRecording();
    const std::vector<Doubt> doubts = recording ? sentenceDoubts(*recording, spots) : std::vector<Doubt>{};
    // A clip to hear is marked on each of its sentence's rows, with the reason,
    // in full in the tooltip where the row is cut short.
    QStringList rows, doubtful;
    // sentences.of gives each hotspot the index of its sentence, counted from 0 and shown from 1.
    // Three hotspots with indexes 0, 0 and 1 are listed as 1, 1 and 2, and the first two show the
    // same doubt, as doubts are kept per sentence.
    for (std::size_t k = 0; k < spots.size(); ++k) {
        doubtful << (doubts.empty() ? QString() : doubtLabel(doubts[std::size_t(sentences.of[k])]));
        // The three texts are put in by one arg call, so a "%4" inside printed text or a clip's
        // name is not mistaken for a placeholder.
        rows << QStringLiteral("%1  %2  %3%4")
                    .arg(sentences.of[k] + 1)
                    .arg(spots[k].text.empty() ? rectText(spots[k].rect) : QString::fromStdString(spots[k].text),
                         spots[k].clip.empty() ? QStringLiteral("（没有录音 no clip）")
                                               : QString::fromStdString(spots[k].clip),
                         doubtful.back().isEmpty() ? QString() : QStringLiteral("  ") + doubtful.back());
    }
    {
        // Removing or renaming rows can change the list's own selection; blocked, this does not
        // reach selection_. The block ends before setSentences, after which showSelection sets the
        // rows from selection_ again.
        const QSignalBlocker quiet(spotList_);
        setRows(spotList_, rows);
        for (int row = 0; row < spotList_->count(); ++row) {
            spotList_->item(row)->setData(Qt::DecorationRole, spotColour(sentences.of[std::size_t(row)]));
            spotList_->item(row)->setToolTip(doubtful[row]);
        }
    }
    if (!selection_.setSentences(sentences))
        showSelection();  // the same hotspots chosen, but their clips may have changed
}

// Shows the chosen hotspots in the list and the chosen sentence's clip in the chooser.
void EditorWindow::showSelection()
{
    {
        // Without this, each row selected here would come back as a user's choice through
        // itemSelectionChanged and alter selection_ halfway through the loop.
        const QSignalBlocker quiet(spotList_);
        for (int row = 0; row < spotList_->count(); ++row)
            spotList_->item(row)->setSelected(selection_.contains(row));
        // NoUpdate moves the current row without touching the selected rows just set; a plain
        // setCurrentRow would select that row alone.
        spotList_->setCurrentRow(selection_.current(), QItemSelectionModel::NoUpdate);
    }
    const ContentPage* page = currentPage();
    // A clip can be chosen only for a single sentence on a page of the document. The current
    // hotspot's clip then stands for the sentence. A built-in page has no document page, so its
    // chooser stays disabled.
    const bool one = page && selection_.chosenSentences().size() == 1 && selection_.current() < int(page->spots.size());
    clipChooser_->setClips(clipNames_, ownClips(clipNames_, shownPicture()),
                           one ? QString::fromStdString(page->spots[std::size_t(selection_.current())].clip) : QString());
    clipChooser_->setEnabled(one);
    updateActions();
}

void EditorWindow::choosePicture(const QString& name)
{
    if (name.isEmpty() || builtInRow())
        return;
    // An entry that has a page gets only another picture; its hotspots and clips stay as they are.
    if (currentPage()) {
        changePage(QStringLiteral("选择图片"), [&](ContentPage& page) { page.picture = name.toStdString(); });
        return;
    }
    ContentPage page{screen(), entry(), name.toStdString()};
    // A new page starts with a blank line and a comment line naming its entry, so an entry called
    // "Unit 1" gets "# Unit 1".
    page.before = {"\n", "# " + screenEntries(screen()).value(entry()).toStdString() + "\n"};
    document_.setPage(screen(), entry(), std::move(page), QStringLiteral("新页面"));
}

// The clip is the chosen sentence's: all its pieces name it.
void EditorWindow::chooseClip(const QString& name)
{
    if (name.isEmpty() || selection_.chosenSentences().size() != 1)
        return;
    changePage(QStringLiteral("选择录音"), [&](ContentPage& page) {
        for (const int spot : selection_.spots())
            page.spots.at(std::size_t(spot)).clip = name.toStdString();
    });
}

// Plays the current hotspot's clip, from the list or the play button. Having no current hotspot is
// passed over in silence, a hotspot without a clip gets a line in the status bar, and a player
// error gets a message box.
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

// True means the caller may go on: nothing was changed, the user gave the changes up, or they were
// saved. Cancel and a failed save both give false, so closing the window or opening another folder
// stops there.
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

// The files must be in the folder before openFolder reads it. A pack that cannot be unpacked
// leaves the present document open.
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
    // The suffix is added to the folder's own path, so the pack is suggested beside the folder and
    // not inside it.
    const QString suggested = QDir(document_.folder()).absolutePath() + QLatin1String(packSuffix);
    QString target = QFileDialog::getSaveFileName(this, QStringLiteral("导出课本包 (Export a textbook pack)"), suggested,
                                                  QStringLiteral("Pelomi 课本包 (*%1)").arg(QLatin1String(packSuffix)));
    if (target.isEmpty())
        return;
    // The file dialog may return a name typed without the suffix, so it is added here; a name that
    // has it is left alone.
    if (!target.endsWith(QLatin1String(packSuffix)))
        target += QLatin1String(packSuffix);
    exportPack(target);
}

// An entry built into the program has its page already; any other is
// imported into, the page before it going back with one undo.
void EditorWindow::chooseImport()
{
    if (builtInRow()) {
        report_(QStringLiteral("这一条目是程序自带的，不能导入页面 (this entry is built into the program: "
                               "no page can be imported into it)"));
        return;
    }
    const QString source = QFileDialog::getOpenFileName(this,
        QStringLiteral("导入页面：选择 PDF 或扫描的页面 (Import a page: choose a PDF or a scan)"), document_.folder(),
        QStringLiteral("PDF 或图片 (PDF or picture) (*.pdf *.PDF *.tif *.tiff *.TIF *.TIFF *.jpg *.jpeg *.JPG *.JPEG *.png *.PNG)"));
    if (source.isEmpty())
        return;
    ImportDialog dialog(screen(), entry(), this);
    // The source is loaded before the dialog is shown, so a file that cannot be read is reported
    // without asking the user for any settings.
    try {
        dialog.setSource(source);
    } catch (const Error& e) {
        report_(QStringLiteral("无法导入页面 (page not imported)\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        runImport(dialog.request());
}

// Imports in a worker thread while a local event loop keeps the window alive, and returns once the
// pages are in the document, or false when cancelled or refused. The folder and document are
// written here, after the loop, and not by importInWorker. A caller may pass watch to follow the
// progress, or leave it empty.
bool EditorWindow::runImport(const ImportRequest& request, const ImportProgress& watch)
{
    QProgressDialog progress(QStringLiteral("导入页面 (importing a page)"), QStringLiteral("取消 (Cancel)"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once; by default Qt waits to see whether the work will take long.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QFutureWatcher<ImportOutcome> running;
    connect(&running, &QFutureWatcherBase::progressTextChanged, &progress, &QProgressDialog::setLabelText);
    // watch is called first because setValue on a modal dialog also handles waiting events, which
    // may end the loop.
    connect(&running, &QFutureWatcherBase::progressValueChanged, this, [&](int percent) {
        if (watch)
            watch(percent, running.progressText());
        progress.setValue(percent);
    });
    QEventLoop loop;
    connect(&running, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // Kept apart from the dialog's own flag, which its reset at 100 % clears.
    bool cancelled = false;
    connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    // The future is set after the connections are made, so that a very quick import cannot finish
    // before anyone listens.
    running.setFuture(QtConcurrent::run(importInWorker, request));
    loop.exec();
    // Tested before the result is asked for, since result() would wait for a worker that is still
    // running. Leaving here means none of the import's files or pages are put in.
    if (cancelled) {
        say(QStringLiteral("已取消导入 (import cancelled)"));
        return false;
    }
    const ImportOutcome outcome = running.result();
    // No pages is the sign of failure, whatever the refusal text holds.
    if (outcome.pages.empty()) {
        report_(QStringLiteral("无法导入页面 (page not imported)\n%1").arg(outcome.refusal));
        return false;
    }
    // The files of all pages are gathered first, so one call writes them, and a failure returns
    // before any page is changed.
    NamedFiles files;
    for (const ImportedPage& imported : outcome.pages)
        files.insert(files.end(), imported.files.begin(), imported.files.end());
    try {
        writeFiles(document_.folder(), files);
    } catch (const Error& e) {
        report_(QStringLiteral("无法导入页面 (page not imported)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The watcher reports the new files only when events are handled again, so the names are read
    // now; the pages put in next are then checked and shown against the files they use.
    rescanFolder();
    putImported(request, outcome.pages);
    return true;
}

// The pages imported, each into its entry (a tall page's halves into two),
// as one step.
void EditorWindow::putImported(const ImportRequest& request, const std::vector<ImportedPage>& pages)
{
    const QString what = QStringLiteral("导入页面 (import a page)");
    QUndoStack* undo = document_.undoStack();
    // The steps up to endMacro become one, so a single undo takes back both halves of a tall page.
    undo->beginMacro(what);
    int clips = 0, spots = 0, proposed = 0;
    const ImportedPage* smallest = nullptr;
    QStringList warnings;
    for (const ImportedPage& imported : pages) {
        // Each page names its own entry, since one request can fill two entries.
        const EntryKey entry{imported.page.screen, imported.page.index};
        // A page without spans has no recording to keep and is simply set. One with spans goes in
        // together with its recording, so that the two change in the same step.
        if (imported.spans.empty()) {
            document_.setPage(entry.first, entry.second, imported.page, what);
        } else {
            const PageRecording recording = cutRecording(request.track, std::make_shared<const Track>(imported.track),
                                                         {imported.spans, imported.doubts}, imported.clips);
            if (const QString doubts = doubtsLine(recording); !doubts.isEmpty() && !warnings.contains(doubts))
                warnings << doubts;
            changeRecording(what, entry, std::make_shared<const PageRecording>(recording), {}, imported.page);
        }
        clips += int(imported.clips.size());
        spots += int(imported.page.spots.size());
        proposed += imported.proposed;
        // Of the pages with small print, the one with the smallest letters is kept for the
        // message. The pointer refers into pages, which outlives its use below.
        if (smallPrint(imported) && (!smallest || imported.letters < smallest->letters))
            smallest = &imported;
        if (!imported.warning.isEmpty() && !warnings.contains(imported.warning))
            warnings << imported.warning;
    }
    undo->endMacro();
    // Hotspots can outnumber clips, as a sentence may be in several pieces: 5 clips with 12
    // hotspots read "12 hotspots for 5 clips".
    QString done = QStringLiteral("已导入 %1 个录音的 %2 个热点 (%2 hotspots for %1 clips imported)").arg(clips).arg(spots);
    // More was found than was kept: with 30 proposed and 24 clips, the message adds that 30 were
    // found and gives the limit per page.
    if (proposed > clips)
        done += QStringLiteral("；找到 %1 个，一页最多 %2 个热点 (of %1 found: a page holds %2 hotspots)")
                    .arg(proposed).arg(maxPageHotspots);
    if (smallest)
        done += QStringLiteral("。字会很小：字母约 %1 像素高，%2 像素才好读；可以只导入页面的一部分，或把长页分成上下两半导入两个条目 "
                               "(the print will be small: letters %1 px tall, %2 px reads well; import a part of the "
                               "page, or a tall page's top and bottom halves as two entries)")
                    .arg(qRound(smallest->letters)).arg(minReadableLetters);
    // Warnings were collected without repeats, so two halves of one page with the same warning
    // show it once.
    for (const QString& warning : warnings)
        done += QStringLiteral(" ⚠ %1").arg(warning);
    say(done);
}

void EditorWindow::choosePack()
{
    // Asked before the file dialogs, because opening the pack replaces the document now being
    // edited.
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
