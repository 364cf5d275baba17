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

void Outline::frame(const QRect& spot)
{
    const QRect page(pageArea.left, pageArea.top, pageArea.width, pageArea.height);
    const QRect area = spot.adjusted(-margin, -margin, margin, margin) & page;
    setGeometry(area);
    spot_ = spot.translated(-area.topLeft());
    stopListening();
    raise();
    show();
    update();
}

void Outline::listen(int ms)
{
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF around = QRectF(spot_).adjusted(-margin + penWidth / 2.0, -margin + penWidth / 2.0,
                                                 margin - penWidth / 2.0, margin - penWidth / 2.0);
    painter.setPen(QPen(colour(), penWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(around, radius, radius);
    if (!listening_.isValid())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QRectF(around.left() + penWidth, around.top() + penWidth, dot, dot));
    const double left = 1.0 - std::min(1.0, double(listening_.elapsed()) / listenMs_);
    const QRectF bar(spot_.left(), spot_.bottom() - barHeight + 1, spot_.width() * left, barHeight);
    painter.drawRect(bar);
}
