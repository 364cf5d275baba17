#pragma once

#include <QJsonObject>
#include <QWidget>
#include <memory>

class PlayerProcess;
class QLabel;
class QStackedLayout;
class X11Holder;

// The Flash control's window: the player program's view, drawn by that
// program into a native area of this window, or the control's own message
// when a movie cannot be played or the player has failed. The player is
// started when the window is first shown, so that it is ready for the first
// movie; a player that has failed is replaced by a fresh one at the next movie.
class FlashWindow : public QWidget {
    Q_OBJECT
public:
    // `settings` holds the Ruffle configuration keys the stored settings set;
    // `player` is the player program.
    FlashWindow(QWidget* parent, QSize size, QJsonObject settings, QString player);
    ~FlashWindow() override;

    // Loads the movie at `path` afresh, replacing the one playing.
    void load(const QString& path);
    void play();

    // The running player's process id, or 0.
    qint64 playerId() const;

signals:
    // The current movie's first frame is on screen.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void heard(const QJsonArray& message);
    void lose(const QString& why);
    void showMessage(const QString& text);

    QJsonObject settings_;
    QString program_;
    int load_ = 0; // numbers the loads, so that a late report of an earlier one is ignored
    QStackedLayout* layout_;
    QWidget* area_;
    QLabel* message_;
    std::unique_ptr<X11Holder> holder_;
    std::unique_ptr<PlayerProcess> player_;
};
