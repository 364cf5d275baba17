/*
 * Keeps a player process drawing into an X11Holder that sits in area_, and switches the stacked
 * layout between that area and message_. start() makes the holder, moves it into the area and then
 * tells the player to embed itself; showing the window or loading a movie calls it whenever
 * player_ is null. Reports come back through heard(), and the loss of a player through lose(),
 * which clears player_ and holder_ so that the next start() begins anew.
 */
#include "player/host/flash_window.h"

#include "player/host/player_process.h"
#include "player/host/x11_holder.h"
#include "player/protocol.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlatformSurfaceEvent>
#include <QStackedLayout>

namespace protocol = player_protocol;

FlashWindow::FlashWindow(QWidget* parent, QSize size, QJsonObject settings, QString player)
    : QWidget(parent)
    , settings_(std::move(settings))
    , program_(std::move(player))
    , layout_(new QStackedLayout(this))
    , area_(new QWidget(this))
    , message_(new QLabel(this))
{
    resize(size);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    // The player's window goes into an X window of the area's own.
    area_->setAttribute(Qt::WA_NativeWindow);
    area_->installEventFilter(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setMargin(24);
    QFont font = message_->font();
    font.setPixelSize(20);
    message_->setFont(font);
    layout_->addWidget(area_);
    layout_->addWidget(message_);
}

// player_ is declared after holder_ and so is destroyed first: the player is shut down before the
// X window it draws into goes.
FlashWindow::~FlashWindow() = default;

qint64 FlashWindow::playerId() const
{
    return player_ ? player_->processId() : 0;
}

void FlashWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!player_)
        start();
}

// Keeps the player's holder in the area's X window, whichever that is now.
bool FlashWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && holder_) {
        // A zero id means the area has no native window at the moment, so there is nothing to move
        // into.
        if (event->type() == QEvent::WinIdChange && area_->internalWinId())
            holder_->moveInto(area_->internalWinId());
        else if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            holder_->moveOut();
    }
    return QWidget::eventFilter(watched, event);
}

void FlashWindow::start()
{
    // The holder's size is in the screen's pixels; the player scales its
    // view as this program does, from the same screen.
    holder_ = X11Holder::make(area_->size() * area_->devicePixelRatioF());
    if (!holder_) {
        showMessage(QStringLiteral("无法播放游戏：Flash 播放器只能在 X11 桌面上显示"));
        return;
    }
    holder_->moveInto(area_->winId());
    player_ = std::make_unique<PlayerProcess>();
    connect(player_.get(), &PlayerProcess::heard, this, &FlashWindow::heard);
    connect(player_.get(), &PlayerProcess::lost, this, &FlashWindow::lose);
    player_->start(program_, QGuiApplication::platformName());
    // A program that cannot be run may bring about lose() from inside start(), which leaves
    // player_ null.
    if (!player_)
        return;
    player_->send({protocol::embed, qint64(holder_->id()), area_->width(), area_->height()});
}

void FlashWindow::load(const QString& path)
{
    if (!player_)
        start();
    // Advances even when no player could be started. If load 3 is asked for while a report on load
    // 2 is under way, heard() finds 2 != 3 and drops it.
    ++load_;
    if (!player_)
        return;
    player_->send({protocol::movie, load_, path, settings_});
    layout_->setCurrentWidget(area_);
}

void FlashWindow::play()
{
    // Nothing is sent while a message covers the area, so a movie reported as failed is not
    // started.
    if (player_ && layout_->currentWidget() == area_)
        player_->send({protocol::play});
}

void FlashWindow::heard(const QJsonArray& message)
{
    const QString what = message.at(0).toString();
    if (message.at(1).toInt() != load_)
        return;
    if (what == protocol::shown)
        emit shown();
    else if (what == protocol::failed)
        showMessage(message.at(2).toString());
}

// The player's own message goes with it; the next movie starts a fresh one.
void FlashWindow::lose(const QString& why)
{
    showMessage(why);
    // This runs inside a signal of the player object itself; deleting it at once would destroy the
    // sender before its emit returns.
    player_.release()->deleteLater();
    holder_.reset();
}

void FlashWindow::showMessage(const QString& text)
{
    message_->setText(text);
    layout_->setCurrentWidget(message_);
}
