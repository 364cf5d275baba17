/*
 * Lets the user pick a page, a part of it and a recording, and gathers the choice in one
 * ImportRequest, which the controls change as they are used and request() hands out. setSource
 * fills the page list and shows page 1; showPage draws a page and proposes its print as the
 * region. Bands live in the pixels of the page as shown, and setBand and takeHalves turn them into
 * the page's own pixels through inPage. RegionView only draws bands and reports a drag; it knows
 * nothing of the request.
 */
#include "editor/import_dialog.h"

#include "importer/page_source.h"
#include "importer/printed_content.h"
#include "platform/files/error.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cstdlib>
#include <functional>

// The page shown large, on which a band is dragged with the mouse. It tells
// the band, in its own pixels, once the button is let go.
class RegionView : public QLabel {
public:
    // Both bands are children of the label, which deletes them. The callback is called on each
    // release of the left button, with an empty band too.
    explicit RegionView(std::function<void(const QRect&)> dragged)
        : band_(new QRubberBand(QRubberBand::Rectangle, this))
        , lower_(new QRubberBand(QRubberBand::Rectangle, this))
        , dragged_(std::move(dragged))
    {
        // With the picture in the top left corner, a mouse position in the label is a position in
        // the picture, with no offset to take off.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setCursor(Qt::CrossCursor);
    }

    void setPage(const QImage& page)
    {
        setPixmap(QPixmap::fromImage(page));
        // The label is exactly as large as the picture, so width() and height() in inside() are
        // the picture's bounds and the scroll area shows the rest.
        setFixedSize(page.size());
        band_->hide();
    }

    // Said instead of a page that cannot be drawn.
    void setMessage(const QString& message)
    {
        // Without a pixmap, setBand takes whatever is dragged over the message as the whole page.
        setPixmap({});
        setText(message);
        setFixedSize(ImportDialog::shownWidth, 100);
        band_->hide();
    }

    void clearBand()
    {
        band_->hide();
        lower_->hide();
    }

    // A band, and a second one under it for a page taken in two halves.
    void showBand(const QRect& band, const QRect& lower = {})
    {
        band_->setGeometry(band);
        band_->show();
        // An ordinary band passes no lower one, and that hides the one left from an earlier choice
        // of halves.
        lower_->setGeometry(lower);
        lower_->setVisible(!lower.isEmpty());
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        from_ = inside(event->position().toPoint());
        // The old bands go from the view at once, but the request keeps the earlier choice until
        // the button is let go.
        showBand(QRect(from_, QSize()));
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move event names no button of its own, so the buttons held down are asked for instead.
        if (event->buttons() & Qt::LeftButton)
            band_->setGeometry(bandTo(inside(event->position().toPoint())));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // A click, with no size, is the whole page.
        const QRect band = bandTo(inside(event->position().toPoint()));
        band_->setGeometry(band);
        band_->setVisible(!band.isEmpty());
        dragged_(band);
    }

private:
    // From corner to corner, dragged either way.
    QRect bandTo(QPoint to) const
    {
        // Dragged up and to the left, from 300,200 to 100,50, the band starts at 100,50 and is 200
        // wide and 150 high.
        return {QPoint(std::min(from_.x(), to.x()), std::min(from_.y(), to.y())),
                QSize(std::abs(to.x() - from_.x()), std::abs(to.y() - from_.y()))};
    }

    QPoint inside(QPoint at) const
    {
        // A drag may leave the label while the button is held. The far bounds are included because
        // the points are a band's edges: from 0 to 600 covers all 600 columns.
        return {std::clamp(at.x(), 0, width()), std::clamp(at.y(), 0, height())};
    }

    QRubberBand* band_;
    QRubberBand* lower_;
    std::function<void(const QRect&)> dragged_;
    QPoint from_;
};

namespace {

constexpr int pageRole = Qt::UserRole;

// A thumbnail for the page list, or none for a page that cannot be drawn
// (the page shown large then says why).
QImage thumbnail(const QString& source, int page)
{
    // This runs in a worker thread. The error ends here as a null image, which the resultReadyAt
    // handler skips, so that the page keeps its place in the list without a picture.
    try {
        return pageThumbnail(source, page, ImportDialog::thumbnailWidth);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

ImportDialog::ImportDialog(ReadingScreen screen, int entry, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入页面 (Import a page)"));
    request_.screen = screen;
    request_.entry = entry;

    sourceLabel_ = new QLabel;
    sourceLabel_->setObjectName(QStringLiteral("sourceLabel"));
    pageList_ = new QListWidget;
    pageList_->setObjectName(QStringLiteral("pageList"));
    pageList_->setViewMode(QListView::IconMode);
    pageList_->setIconSize(QSize(thumbnailWidth, thumbnailWidth * 3 / 2));
    pageList_->setResizeMode(QListView::Adjust);
    pageList_->setMovement(QListView::Static);
    pageList_->setUniformItemSizes(true);
    pageList_->setFixedWidth(2 * thumbnailWidth + 60);

    // The view has already drawn a dragged band, so only the request needs to follow; the print
    // button goes through showBand, which draws it too.
    view_ = new RegionView([this](const QRect& band) { setBand(band); });
    view_->setObjectName(QStringLiteral("pageView"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(view_);
    scroll->setMinimumSize(shownWidth + 30, 480);

    regionLabel_ = new QLabel;
    regionLabel_->setObjectName(QStringLiteral("regionLabel"));
    auto* wholePage = new QPushButton(QStringLiteral("整页 (Whole page)"));
    wholePage->setObjectName(QStringLiteral("wholePage"));
    connect(wholePage, &QPushButton::clicked, this, [this] { setBand({}); });
    auto* print = new QPushButton(QStringLiteral("印刷部分 (The print)"));
    print->setObjectName(QStringLiteral("print"));
    connect(print, &QPushButton::clicked, this, [this] { showBand(printBand()); });
    halves_ = new QPushButton(QStringLiteral("上下两半，两个条目 (Top and bottom halves, two entries)"));
    halves_->setObjectName(QStringLiteral("halves"));
    connect(halves_, &QPushButton::clicked, this, &ImportDialog::takeHalves);

    trackLabel_ = new QLabel;
    trackLabel_->setObjectName(QStringLiteral("trackLabel"));
    auto* chooseTrack = new QPushButton(QStringLiteral("选择录音… (Choose recording)"));
    chooseTrack->setObjectName(QStringLiteral("chooseTrack"));
    connect(chooseTrack, &QPushButton::clicked, this, &ImportDialog::chooseTrack);
    auto* noTrack = new QPushButton(QStringLiteral("不要录音 (No recording)"));
    connect(noTrack, &QPushButton::clicked, this, [this] { setTrack({}); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导入 (Import)"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pages = new QHBoxLayout;
    pages->addWidget(pageList_);
    pages->addWidget(scroll, 1);
    auto* region = new QHBoxLayout;
    region->addWidget(new QLabel(QStringLiteral("在页面上拖出要导入的区域 (drag the part to import):")));
    region->addWidget(regionLabel_, 1);
    region->addWidget(print);
    region->addWidget(halves_);
    region->addWidget(wholePage);
    auto* track = new QHBoxLayout;
    track->addWidget(new QLabel(QStringLiteral("录音 (Recording):")));
    track->addWidget(trackLabel_, 1);
    track->addWidget(chooseTrack);
    track->addWidget(noTrack);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourceLabel_);
    layout->addLayout(pages, 1);
    layout->addLayout(region);
    layout->addLayout(track);
    layout->addWidget(buttons);

    // The row is -1 when no item is current. Rows count from 0 and pages from 1.
    connect(pageList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(row + 1);
    });
    // Results come in any order, but each index is the row of its page, since setSource lists the
    // items and the numbers in the same order.
    connect(&thumbnails_, &QFutureWatcher<QImage>::resultReadyAt, this, [this](int index) {
        if (QListWidgetItem* item = pageList_->item(index); item && !thumbnails_.resultAt(index).isNull())
            item->setIcon(QPixmap::fromImage(thumbnails_.resultAt(index)));
    });
    setTrack({});
}

// Thumbnails still to be drawn are not waited for.
ImportDialog::~ImportDialog()
{
    // A thumbnail already being drawn runs on after the dialog is gone; it has its own copy of the
    // source's path and touches no member.
    thumbnails_.cancel();
}

void ImportDialog::setSource(const QString& source)
{
    // Refused here, before anything changes.
    const int count = sourcePageCount(source);
    // Called only for the error it throws when the first page cannot be read; the size itself is
    // fetched again by showPage.
    sourcePageSize(source, 1);
    thumbnails_.cancel();
    request_.source = source;
    sourceLabel_->setText(QStringLiteral("来源 (Source): %1").arg(QFileInfo(source).fileName()));
    // Clearing, filling and choosing a row would each be able to call showPage through
    // currentRowChanged. The list is silent until this method returns, and page 1 is shown once,
    // by the call at the end.
    const QSignalBlocker quiet(pageList_);
    pageList_->clear();
    QList<int> numbers;
    for (int page = 1; page <= count; ++page) {
        auto* item = new QListWidgetItem(QStringLiteral("第 %1 页").arg(page), pageList_);
        item->setData(pageRole, page);
        numbers << page;
    }
    // A scan is its own one page.
    pageList_->setVisible(count > 1);
    if (count > 1)
        thumbnails_.setFuture(QtConcurrent::mapped(numbers, [source](int page) { return thumbnail(source, page); }));
    pageList_->setCurrentRow(0);
    showPage(1);
}

void ImportDialog::setTrack(const QString& track)
{
    request_.track = track;
    trackLabel_->setText(track.isEmpty() ? QStringLiteral("无录音：热点先不配录音 (none: the hotspots get no clips yet)")
                                         : QFileInfo(track).fileName());
}

ImportRequest ImportDialog::request() const
{
    return request_;
}

void ImportDialog::showPage(int page)
{
    // Set even if the page then cannot be drawn, so the request follows the list.
    request_.page = page;
    try {
        pageSize_ = sourcePageSize(request_.source, page);
        shown_ = pageThumbnail(request_.source, page, shownWidth);
        view_->setPage(shown_);
    } catch (const Error& e) {
        // Both are reset, since the size may have been read before the drawing failed. The empty
        // size then disables the halves button, and the null picture gives an empty print, which
        // ends in setBand as the whole page.
        pageSize_ = {};
        shown_ = {};
        view_->setMessage(QString::fromUtf8(e.what()));
    }
    // A tall page may be taken in two, one half an entry.
    halves_->setEnabled(pageSize_.height() > pageSize_.width());
    showBand(printBand());
}

// The page's print, found on the page as shown: what is imported unless the
// teacher drags another part.
QRect ImportDialog::printBand() const
{
    return shown_.isNull() ? QRect() : printedContent(shown_);
}

// The print's top half into this entry and its bottom half into the next,
// cut along a row that crosses no line of text.
void ImportDialog::takeHalves()
{
    // Found afresh, so a part dragged earlier does not limit the halves.
    const QRect print = printBand();
    if (print.isEmpty())
        return;
    const int cut = quietestRowNearMiddle(shown_, print);
    // QRect's corners are both inside it, so the cut row belongs to the upper half and the lower
    // starts one row on. A print on rows 40 to 839 cut at 430 gives 391 and 409 rows, together its
    // 800.
    const QRect upper(print.topLeft(), QPoint(print.right(), cut));
    const QRect lower(QPoint(print.left(), cut + 1), print.bottomRight());
    // This comes first because setBand clears lowerHalf and describes the upper half alone; the
    // lower half is added after it and the label written again.
    setBand(upper);
    view_->showBand(upper, lower);
    request_.lowerHalf = inPage(lower);
    showRegion();
}

void ImportDialog::showBand(const QRect& band)
{
    // An empty band, as from a page where no print is found, means the whole page; setBand then
    // takes the bands off the view.
    if (band.isEmpty()) {
        setBand({});
        return;
    }
    view_->showBand(band);
    setBand(band);
}

// The band is dragged on the page drawn smaller: it is taken back to the
// page's own pixels, which the importer crops.
void ImportDialog::setBand(const QRect& band)
{
    request_.wholePage = band.isEmpty() || view_->pixmap().isNull();
    request_.region = request_.wholePage ? QRect() : inPage(band);
    // A new choice of region ends the halves; takeHalves sets this again after its own call.
    request_.lowerHalf = {};
    if (request_.wholePage)
        view_->clearBand();
    showRegion();
}

QRect ImportDialog::inPage(const QRect& band) const
{
    // Needs a page on view, or the divisions below have a zero width and height; setBand tests the
    // pixmap, and takeHalves returns early without a print. For a page of 2400 × 3300 shown at 600
    // × 825 both factors are 4, so a band at 50,100 of 200 × 150 becomes 200,400 of 800 × 600.
    const QSize shown = view_->pixmap().size();
    const double sx = double(pageSize_.width()) / shown.width();
    const double sy = double(pageSize_.height()) / shown.height();
    const QRectF inPage(band.x() * sx, band.y() * sy, band.width() * sx, band.height() * sy);
    // Rounding may carry an edge past the page, so the result is cut to the page's bounds.
    return inPage.toRect() & QRect(QPoint(), pageSize_);
}

void ImportDialog::showRegion()
{
    const auto pixels = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3 × %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QRect& r = request_.region;
    // Asked first, because with halves chosen the region is only the upper one and would read like
    // an ordinary part.
    if (!request_.lowerHalf.isEmpty())
        regionLabel_->setText(QStringLiteral("上半页 %1 → 本条目，下半页 %2 → 下一个条目 (top half into this entry, "
                                             "bottom half into the next; pixels at 300 dpi)")
                                  .arg(pixels(r), pixels(request_.lowerHalf)));
    else
        regionLabel_->setText(r.isEmpty() ? QStringLiteral("整页 (the whole page)")
                                          : QStringLiteral("%1 像素 (pixels at 300 dpi)").arg(pixels(r)));
}

void ImportDialog::chooseTrack()
{
    const QString track = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择这一页的录音 (Choose the page's recording)"), QFileInfo(request_.source).absolutePath(),
        QString::fromUtf8(recordingFilter));
    // A cancelled file dialog gives an empty name and the earlier recording stays; the button for
    // no recording is what clears it.
    if (!track.isEmpty())
        setTrack(track);
}
