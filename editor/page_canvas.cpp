#include "editor/page_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int handle = 5;     // half the side of a corner handle
constexpr int smallest = 4;   // a drawn rectangle narrower than this is a slip of the mouse

QRect qrect(const Rect& r)
{
    return {r.left, r.top, r.width, r.height};
}

Rect rectOf(const QRect& r)
{
    return {r.left(), r.top(), r.width(), r.height()};
}

// The rectangle two corner points span, the second one just outside it.
QRect spanned(QPoint a, QPoint b)
{
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))};
}

// Rectangles start at 0, 0 or further in.
QPoint inside(QPoint point)
{
    return {std::max(point.x(), 0), std::max(point.y(), 0)};
}

QPoint cornerOf(const QRect& r, int corner)
{
    const QPoint corners[] = {r.topLeft(), {r.right() + 1, r.top()}, {r.right() + 1, r.bottom() + 1},
                              {r.left(), r.bottom() + 1}};
    return corners[corner];
}

} // namespace

PageCanvas::PageCanvas(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(false);
    setMinimumSize(pageArea.width, pageArea.height);
}

void PageCanvas::setPicture(const QImage& picture)
{
    picture_ = picture;
    setMinimumSize(picture.isNull() ? QSize(pageArea.width, pageArea.height)
                                    : picture.size().expandedTo(QSize(pageArea.width, pageArea.height)));
    update();
}

void PageCanvas::setSpots(const std::vector<Rect>& spots)
{
    spots_ = spots;
    if (selected_ >= int(spots_.size()))
        setSelected(-1);
    update();
}

void PageCanvas::setEditable(bool editable)
{
    editable_ = editable;
    setCursor(editable ? Qt::CrossCursor : Qt::ArrowCursor);
}

void PageCanvas::setSelected(int spot)
{
    if (spot == selected_)
        return;
    selected_ = spot;
    update();
    emit selectedChanged(spot);
}

void PageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.drawImage(QPoint(0, 0), picture_);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawRect(QRect(0, 0, pageArea.width, pageArea.height).adjusted(0, 0, -1, -1));

    QRect live;
    if (drag_ != Drag::None)
        live = dragged(to_);
    for (int k = 0; k < int(spots_.size()); ++k) {
        const bool chosen = k == selected_;
        QRect r = qrect(spots_[k]);
        if (chosen && (drag_ == Drag::Move || drag_ == Drag::Resize))
            r = live;
        const QColor colour = !editable_ ? QColor(120, 120, 120) : chosen ? QColor(230, 60, 30) : QColor(30, 110, 230);
        painter.fillRect(r, QColor(colour.red(), colour.green(), colour.blue(), chosen ? 70 : 40));
        painter.setPen(QPen(colour, chosen ? 2 : 1));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.drawText(r.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(k + 1));
        if (chosen && editable_)
            for (int corner = 0; corner < 4; ++corner)
                painter.fillRect(QRect(cornerOf(r, corner) - QPoint(handle, handle), QSize(2 * handle, 2 * handle)),
                                 colour);
    }
    if (drag_ == Drag::Draw) {
        painter.setPen(QPen(QColor(230, 60, 30), 1, Qt::DashLine));
        painter.drawRect(live.adjusted(0, 0, -1, -1));
    }
}

int PageCanvas::spotAt(QPoint point) const
{
    // The last drawn lies on top.
    for (int k = int(spots_.size()) - 1; k >= 0; --k)
        if (qrect(spots_[k]).contains(point))
            return k;
    return -1;
}

int PageCanvas::cornerAt(QPoint point) const
{
    if (selected_ < 0)
        return -1;
    for (int corner = 0; corner < 4; ++corner)
        if ((cornerOf(qrect(spots_[selected_]), corner) - point).manhattanLength() <= 2 * handle)
            return corner;
    return -1;
}

QRect PageCanvas::dragged(QPoint to) const
{
    switch (drag_) {
    case Drag::Draw:
        return spanned(from_, inside(to));
    case Drag::Move: {
        const QPoint topLeft = start_.topLeft() + (to - from_);
        return {QPoint(std::max(topLeft.x(), 0), std::max(topLeft.y(), 0)), start_.size()};
    }
    case Drag::Resize:
        return spanned(cornerOf(start_, (corner_ + 2) % 4), inside(to));
    case Drag::None:
        break;
    }
    return {};
}

void PageCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    from_ = to_ = at;
    if (!editable_) {
        setSelected(spotAt(at));
        return;
    }
    if ((corner_ = cornerAt(at)) >= 0) {
        drag_ = Drag::Resize;
        start_ = qrect(spots_[selected_]);
    } else if (const int spot = spotAt(at); spot >= 0) {
        setSelected(spot);
        drag_ = Drag::Move;
        start_ = qrect(spots_[spot]);
    } else if (!picture_.isNull()) {
        setSelected(-1);
        drag_ = Drag::Draw;
    }
}

void PageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    to_ = event->position().toPoint();
    if (drag_ != Drag::None)
        update();
}

void PageCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_ == Drag::None)
        return;
    const QRect result = dragged(event->position().toPoint());
    const Drag done = std::exchange(drag_, Drag::None);
    update();
    if (done == Drag::Draw) {
        if (result.width() >= smallest && result.height() >= smallest)
            emit spotDrawn(rectOf(result));
    } else if (result != start_ && result.width() >= 1 && result.height() >= 1) {
        emit spotChanged(selected_, rectOf(result));
    }
}
