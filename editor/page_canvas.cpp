/*
 * Shows a page picture with its rectangles at a zoom and turns mouse drags over it into signals or
 * changes to the shared selection. A press picks the kind of drag, moves update its end through
 * follow(), and the release works out the result, ends the drag and reports it. dragged() and
 * draggedBy() serve both the painting and the release, so the rectangle or shift shown is the one
 * reported. The canvas does not change its own rectangles after a drag: new ones come in through
 * setSpots(). Rectangles and drag ends are kept in picture pixels, and pictureAt() and onCanvas()
 * convert from and to canvas pixels.
 */
#include "editor/page_canvas.h"

#include "editor/spot_colour.h"
#include "editor/spot_geometry.h"
#include "editor/spot_selection.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int handle = 5;    // half the side of a corner handle, in screen pixels
constexpr int smallest = 4;  // a drawn rectangle narrower than this is a slip of the mouse

// The rectangle two corner points span, the second one just outside it.
QRect spanned(QPoint a, QPoint b)
{
    // Takes the corners in either order: (10, 10) and (4, 13) give left 4, top 10, width 6, height
    // 3, so x runs from 4 to 9. Two points in one column or row give an empty rectangle.
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))};
}

// Corners run clockwise from the top left, so (corner + 2) % 4 is the opposite one. QRect's
// right() and bottom() are the last pixels inside, hence the + 1, which matches the outer point
// spanned() expects.
QPoint cornerOf(const QRect& r, int corner)
{
    const QPoint corners[] = {r.topLeft(), {r.right() + 1, r.top()}, {r.right() + 1, r.bottom() + 1},
                              {r.left(), r.bottom() + 1}};
    return corners[corner];
}

bool adds(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

} // namespace

PageCanvas::PageCanvas(SpotSelection& selection, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
{
    setMouseTracking(true);  // for N, which draws at the pointer
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent() has to cover every
    // exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&selection_, &SpotSelection::changed, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

void PageCanvas::setPicture(const QImage& picture)
{
    // Copies of a QImage that share their data have the same key, so handing over the same picture
    // again costs no rescaling.
    if (picture.cacheKey() == picture_.cacheKey())
        return;
    picture_ = picture;
    // The zoom stays as it was; the call rebuilds shown_ and the canvas size for the new picture.
    setZoom(zoom_);
}

void PageCanvas::setSpots(const std::vector<Rect>& spots, const std::vector<int>& sentences)
{
    std::vector<int> numbers = sentences;
    // Rectangles without a given sentence get their own index: three rectangles and no sentences
    // give 0, 1, 2. This leaves at least one number for each rectangle, which paintSpot() relies
    // on when it indexes sentences_.
    for (std::size_t k = numbers.size(); k < spots.size(); ++k)
        numbers.push_back(int(k));
    if (spots == spots_ && numbers == sentences_)
        return;
    spots_ = spots;
    sentences_ = std::move(numbers);
    update();
}

void PageCanvas::setEditable(bool editable)
{
    if (editable == editable_)
        return;
    editable_ = editable;
    setCursor(editable ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

QRect PageCanvas::area() const
{
    return hotspotArea(picture_.size());
}

// Below 100 % the picture is made smaller once, smoothly, to stay legible.
// Above, each paint enlarges what it shows pixel by pixel, so that the edges
// of the picture's pixels stay sharp and no enlarged copy is held.
void PageCanvas::setZoom(double zoom)
{
    // The lower limit also keeps zoom_ above zero, as pictureAt() and paintEvent() divide by it.
    zoom_ = std::clamp(zoom, minZoom, maxZoom);
    shown_ = zoom_ >= 1 || picture_.isNull()
                 ? picture_
                 : picture_.scaled(picture_.size() * zoom_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    resize(sizeHint());
    update();
}

QSize PageCanvas::pageSize() const
{
    // Width and height are enlarged separately: a picture of 800 x 600 with a shown part of 1000 x
    // 500 gives 1000 x 600.
    return picture_.size().expandedTo(shownPart().size());
}

QSize PageCanvas::sizeHint() const
{
    const QSize page = pageSize();
    return {int(page.width() * zoom_), int(page.height() * zoom_)};
}

QPoint PageCanvas::pictureAt(QPoint point) const
{
    // Rounds down, not towards zero: at zoom 2 canvas x 5 is picture x 2, and x -1 is -1, where a
    // plain cast would give 0 and count a point left of the page as its first column.
    return {int(std::floor(point.x() / zoom_)), int(std::floor(point.y() / zoom_))};
}

QPoint PageCanvas::onCanvas(QPoint inPicture) const
{
    return {int(std::lround(inPicture.x() * zoom_)), int(std::lround(inPicture.y() * zoom_))};
}

QRect PageCanvas::onCanvas(const QRect& inPicture) const
{
    // Converts the outer edge, not the last pixel, so that rectangles that touch in the picture
    // touch on the canvas. At zoom 2, pixels 3 to 5 become 6 to 11; converting 5 by itself would
    // end at 10.
    return {onCanvas(inPicture.topLeft()), onCanvas(inPicture.bottomRight() + QPoint(1, 1)) - QPoint(1, 1)};
}

void PageCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Dark));
    // Up to 100 % shown_ has the canvas's own scale, so the exposed rectangle is its own source.
    // Above, the source is the exposed part divided by the zoom, in fractions of a pixel: 100
    // canvas pixels at zoom 8 show 12.5 of the picture.
    if (zoom_ <= 1)
        painter.drawImage(exposed.topLeft(), shown_, exposed);
    else
        painter.drawImage(QRectF(exposed), picture_,
                          QRectF(QPointF(exposed.topLeft()) / zoom_, QSizeF(exposed.size()) / zoom_));
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is drawn
    // one smaller to stay inside.
    painter.drawRect(onCanvas(shownPart()).adjusted(0, 0, -1, -1));

    // During a move only the painting shifts; spots_ keeps the old places.
    const QPoint movedBy = drag_ == Drag::Move ? draggedBy() : QPoint();
    for (int k = 0; k < int(spots_.size()); ++k)
        paintSpot(painter, k, selection_.contains(k) ? movedBy : QPoint());
    // A resize needs nothing here, since paintSpot() draws the current rectangle from dragged().
    if (drag_ == Drag::Draw || drag_ == Drag::Band) {
        painter.setPen(QPen(drag_ == Drag::Draw ? QColor(230, 60, 30) : palette().color(QPalette::Highlight), 1,
                            drag_ == Drag::Draw ? Qt::DashLine : Qt::DotLine));
        painter.drawRect(onCanvas(dragged()).adjusted(0, 0, -1, -1));
    }
}

// Chosen rectangles are red while the page has the keyboard, and paler when
// it has not, as a list marks its chosen rows.
void PageCanvas::paintSpot(QPainter& painter, int spot, QPoint movedBy)
{
    const bool chosen = selection_.contains(spot);
    const bool resized = drag_ == Drag::Resize && spot == selection_.current();
    const QRect r = onCanvas(resized ? dragged() : toQRect(spots_[std::size_t(spot)]).translated(movedBy));
    const QColor colour = !editable_ ? QColor(120, 120, 120)
                          : chosen   ? (hasFocus() ? QColor(230, 60, 30) : QColor(200, 120, 100))
                                     : spotColour(sentences_[std::size_t(spot)]);
    painter.fillRect(r, QColor(colour.red(), colour.green(), colour.blue(), chosen ? 70 : 40));
    painter.setPen(QPen(colour, chosen ? 2 : 1));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.drawText(r.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(sentences_[std::size_t(spot)] + 1));
    // The same condition as in cornerAt(), so the handles are drawn just when a corner can be
    // grabbed.
    if (editable_ && spot == selection_.current() && selection_.chosenSentences().size() == 1)
        for (int corner = 0; corner < 4; ++corner)
            painter.fillRect(QRect(cornerOf(r, corner) - QPoint(handle, handle), QSize(2 * handle, 2 * handle)),
                             colour);
}

QVariant PageCanvas::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query != Qt::ImCursorRectangle)
        return QWidget::inputMethodQuery(query);
    const int spot = selection_.current();
    // The current index comes from the shared selection, so it is checked against the rectangles
    // held here.
    if (spot >= 0 && spot < int(spots_.size()))
        return onCanvas(toQRect(spots_[std::size_t(spot)]));
    return visibleRegion().boundingRect();
}

int PageCanvas::spotAt(QPoint inPicture) const
{
    // The last drawn lies on top.
    for (int k = int(spots_.size()) - 1; k >= 0; --k)
        if (toQRect(spots_[std::size_t(k)]).contains(inPicture))
            return k;
    return -1;
}

int PageCanvas::cornerAt(QPoint point) const
{
    const int spot = selection_.current();
    if (selection_.chosenSentences().size() != 1 || spot < 0 || spot >= int(spots_.size()))
        return -1;
    // Measured in canvas pixels, so the reach is the same at every zoom: 6 across and 4 down is a
    // hit, 6 and 5 is not. On a tiny rectangle several corners may be in reach, and the first in
    // cornerOf()'s order wins.
    for (int corner = 0; corner < 4; ++corner)
        if ((cornerOf(onCanvas(toQRect(spots_[std::size_t(spot)])), corner) - point).manhattanLength() <= 2 * handle)
            return corner;
    return -1;
}

QRect PageCanvas::dragged() const
{
    switch (drag_) {
    case Drag::Draw:
        return spanned(from_, to_).intersected(area());
    case Drag::Resize:
        // The corner opposite the one grabbed stays put. Dragging past it turns the rectangle
        // over, as spanned() sorts the two points.
        return spanned(cornerOf(start_, (corner_ + 2) % 4), to_).intersected(area());
    case Drag::Band:
        // The band is not cut to the area, unlike a drawn or resized rectangle.
        return spanned(from_, to_);
    case Drag::Move:
    case Drag::None:
        break;
    }
    return {};
}

QPoint PageCanvas::draggedBy() const
{
    std::vector<Rect> chosen;
    for (int spot : selection_.spots())
        if (spot < int(spots_.size()))
            chosen.push_back(spots_[std::size_t(spot)]);
    // The chosen rectangles get one common shift, so they keep their places relative to each
    // other.
    return allowedShift(chosen, to_ - from_, area());
}

void PageCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    pressedAt_ = at;
    moved_ = false;
    from_ = to_ = pictureAt(at);
    const int spot = spotAt(from_);
    pressed_ = -1;
    // Tested first, so that a band can start on a handle or a rectangle, and on a page that is not
    // editable. Whether it was a click on pressed_ is settled on release.
    if (adds(event->modifiers())) {
        drag_ = Drag::Band;
        pressed_ = spot;
    } else if (editable_ && (corner_ = cornerAt(at)) >= 0) {
        // Corners come before rectangles because a handle reaches beyond its own rectangle,
        // perhaps over another. A corner found also means that the current index lies within
        // spots_, which the next line needs.
        drag_ = Drag::Resize;
        start_ = toQRect(spots_[std::size_t(selection_.current())]);
    } else if (spot >= 0) {
        // A press on a chosen rectangle leaves the choice alone, so that the whole group can be
        // dragged; only a release without a move narrows it to this one.
        if (selection_.contains(spot) && editable_)
            pressed_ = spot;
        else
            selection_.choose(spot);
        if (editable_)
            drag_ = Drag::Move;
    } else {
        selection_.choose(-1);
        if (editable_ && !picture_.isNull())
            drag_ = Drag::Draw;
    }
}

void PageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Noted before the test for a drag, since mouse tracking sends moves with no button held too.
    pointer_ = pictureAt(event->position().toPoint());
    if (drag_ == Drag::None)
        return;
    follow(event->position().toPoint());
    update();
}

// A press that has not gone the drag distance is a click: a hand that
// trembles as it clicks moves nothing.
void PageCanvas::follow(QPoint at)
{
    // Once set, moved_ stays set until the next press, so a drag that returns to its start is
    // still a drag. Until then to_ equals from_, which makes a drawn rectangle empty and a shift
    // zero.
    moved_ = moved_ || (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance();
    to_ = moved_ ? pictureAt(at) : from_;
}

void PageCanvas::leaveEvent(QEvent*)
{
    pointer_.reset();
}

void PageCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_ == Drag::None)
        return;
    follow(event->position().toPoint());
    const QRect result = dragged();
    const QPoint by = drag_ == Drag::Move ? draggedBy() : QPoint();
    // The result and the shift are read above, because dragged() gives nothing once drag_ is None.
    // The drag ends before the signals go out, so whatever they set off finds no drag under way.
    const Drag done = std::exchange(drag_, Drag::None);
    update();
    switch (done) {
    case Drag::Draw:
        if (result.width() >= smallest && result.height() >= smallest)
            emit spotDrawn(toRect(result));
        break;
    case Drag::Move:
        // No shift means a click, a drag back to the start or one with no room to move.
        if (!by.isNull())
            emit chosenMoved(by);
        else if (pressed_ >= 0)
            selection_.choose(pressed_);
        break;
    case Drag::Resize:
        // Nothing is reported for a corner put back where it was or dragged level with the
        // opposite one, which leaves no area.
        if (result != start_ && !result.isEmpty())
            emit spotResized(selection_.current(), toRect(result));
        break;
    case Drag::Band:
        if (moved_)
            chooseBand();
        else if (pressed_ >= 0)
            selection_.toggle(pressed_);
        break;
    case Drag::None:
        break;
    }
}

// Adds every rectangle the band touches to the chosen.
void PageCanvas::chooseBand()
{
    const QRect band = spanned(from_, to_);
    std::vector<int> chosen = selection_.spots();
    int current = selection_.current();
    for (int k = 0; k < int(spots_.size()); ++k)
        if (band.intersects(toQRect(spots_[std::size_t(k)]))) {
            chosen.push_back(k);
            // The last rectangle touched, the topmost, becomes the current one; if none is touched
            // the current one stays.
            current = k;
        }
    selection_.choose(std::move(chosen), current);
}

void PageCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // the scroll area scrolls
        return;
    }
    // An angle of 120 is one notch of an ordinary wheel; finer wheels give fractions, such as 0.5
    // for 60.
    emit wheelZoomed(event->angleDelta().y() / 120.0, event->position().toPoint());
}

bool PageCanvas::event(QEvent* event)
{
    // Shortcuts are offered to the widget with the keyboard before they act.
    if (event->type() == QEvent::ShortcutOverride)
        keyRepeat_ = static_cast<QKeyEvent*>(event)->isAutoRepeat();
    // The key is only noted here and the event takes its usual way; the note stays until
    // takeKeyRepeat() or the next such event.
    return QWidget::event(event);
}

// Tab and Shift+Tab go from hotspot to hotspot here, so Ctrl+Tab and
// Ctrl+Shift+Tab take the keyboard to the next or previous part of the window.
void PageCanvas::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Tab) {
            focusNextChild();
            return;
        }
        // Qt reports Shift+Tab as a key of its own, Backtab, so it needs its own test.
        if (event->key() == Qt::Key_Backtab) {
            focusPreviousChild();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PageCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // paintSpot() picks the colour of chosen rectangles by hasFocus().
    update();
}

void PageCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
