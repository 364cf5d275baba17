/*
 * Draws the practice mark from two pieces of state: the line rectangles, and a clock that is valid
 * only while the pupil is listened to. frame() places and shows the widget but clears the
 * listening mark, so listen() has to follow it. From then on a timer asks for repaints, and
 * paintEvent() works the bar out afresh from the clock. The bar running out ends nothing here: the
 * caller ends it.
 */
#include "practice/outline.h"

#include "textbook/hotspot_page.h"

#include <QPainter>

#include <algorithm>

namespace {

// Room for the frame around the hotspot, so that it does not cover the
// printed words the hotspot lies over.
constexpr int margin = 2 + Outline::penWidth;
constexpr int radius = 6;
constexpr int dot = 10;
constexpr int barHeight = 4;

} // namespace

Outline::Outline(QWidget* form)
    : QWidget(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    tick_.setInterval(40);
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    hide();
}

// Orange-red: a printed page is mostly white, black and soft colours, and
// seldom holds this.
QColor Outline::colour()
{
    return QColor(0xff, 0x45, 0x00);
}

void Outline::frame(const std::vector<QRect>& pieces)
{
    const QRect page(pageArea.left, pageArea.top, pageArea.width, pageArea.height);
    QRect area;
    for (const QRect& piece : pieces)
        area |= piece.adjusted(-margin, -margin, margin, margin);
    area &= page;
    setGeometry(area);
    pieces_.clear();
    // After the cut to the page, since a cut at the left or top moves the widget's origin.
    for (const QRect& piece : pieces)
        pieces_.push_back(piece.translated(-area.topLeft()));
    stopListening();
    raise();
    show();
    update();
}

void Outline::listen(int ms)
{
    // At least 1, because paintEvent() divides by it.
    listenMs_ = std::max(ms, 1);
    listening_.start();
    tick_.start();
    update();
}

void Outline::stopListening()
{
    tick_.stop();
    listening_.invalidate();
    update();
}

void Outline::paintEvent(QPaintEvent*)
{
    if (pieces_.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto around = [](const QRect& piece) {
        // The pen is centred on its path: drawn 3.5 px out, a 3 px line covers 2 to 5 px outside
        // the piece.
        return QRectF(piece).adjusted(-margin + penWidth / 2.0, -margin + penWidth / 2.0, margin - penWidth / 2.0,
                                      margin - penWidth / 2.0);
    };
    painter.setPen(QPen(colour(), penWidth));
    painter.setBrush(Qt::NoBrush);
    for (const QRect& piece : pieces_)
        painter.drawRoundedRect(around(piece), radius, radius);
    if (!listening_.isValid())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    const QRectF first = around(pieces_.front());
    painter.drawEllipse(QRectF(first.left() + penWidth, first.top() + penWidth, dot, dot));
    const QRect& last = pieces_.back();
    // The share of time left: 500 ms into 2000 gives 0.75, and past the end it stays 0.
    const double left = 1.0 - std::min(1.0, double(listening_.elapsed()) / listenMs_);
    painter.drawRect(QRectF(last.left(), last.bottom() - barHeight + 1, last.width() * left, barHeight));
}
