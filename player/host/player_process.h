#pragma once

#include <QJsonArray>
#include <QObject>
#include <QProcess>
#include <QTimer>

// The Flash player program, running: started at once, spoken to in the
// messages of player/protocol.h, and watched. It ends with this object, or
// with this program however that ends (its input closes, and the system ends
// it when its parent dies). A player that ends on its own or stops answering
// is lost: lost() is emitted once, and the object can only be deleted.
class PlayerProcess : public QObject {
    Q_OBJECT
public:
    PlayerProcess();
    ~PlayerProcess() override;

    // `platform` is the Qt platform the player draws on, the program's own.
    void start(const QString& program, const QString& platform);

    void send(const QJsonArray& message);
    qint64 processId() const { return process_.processId(); }

signals:
    void heard(const QJsonArray& message);
    void lost(const QString& why);

private:
    void readOutput();
    void ended();
    void ping();
    void lose(const QString& why);

    QProcess process_;
    QTimer pinger_;
    int pingsUnanswered_ = 0;
    bool lost_ = false;
};
