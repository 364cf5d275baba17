#include "player/host/player_process.h"

#include "player/protocol.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace protocol = player_protocol;

namespace {

// A busy machine may keep the player from answering for a few seconds while
// its web engine starts; a player silent for this long is taken to hang.
constexpr int pingInterval = 2000;
constexpr int hangingAfterPings = 5;
// How long the player may take to end when its input closes.
constexpr int endingTime = 3000;

} // namespace

PlayerProcess::PlayerProcess()
{
    process_.setReadChannel(QProcess::StandardOutput);
    // The player's own log goes where ours does.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t parent = getpid();
    process_.setChildProcessModifier([parent] {
        // Ends with this program, even if it is killed; and if it already was, at once.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });
    connect(&process_, &QProcess::readyReadStandardOutput, this, &PlayerProcess::readOutput);
    connect(&process_, &QProcess::finished, this, &PlayerProcess::ended);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            lose(QStringLiteral("无法播放游戏：Flash 播放器程序无法运行"));
    });
    connect(&pinger_, &QTimer::timeout, this, &PlayerProcess::ping);
}

void PlayerProcess::start(const QString& program, const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process_.setProcessEnvironment(environment);
    pinger_.start(pingInterval);
    process_.start(program, {});
}

PlayerProcess::~PlayerProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    disconnect(&process_, nullptr, this, nullptr);
    process_.closeWriteChannel();
    if (!process_.waitForFinished(endingTime)) {
        process_.kill();
        process_.waitForFinished(endingTime);
    }
}

void PlayerProcess::send(const QJsonArray& message)
{
    if (!lost_)
        process_.write(protocol::line(message));
}

void PlayerProcess::readOutput()
{
    while (process_.canReadLine()) {
        const auto message = protocol::read(process_.readLine());
        if (!message)
            continue;
        pingsUnanswered_ = 0;
        if (message->at(0).toString() != protocol::pong)
            emit heard(*message);
        if (lost_)
            return;
    }
}

void PlayerProcess::ended()
{
    lose(QStringLiteral("游戏出错，已经停止：Flash 播放器意外退出"));
}

void PlayerProcess::ping()
{
    if (++pingsUnanswered_ > hangingAfterPings) {
        process_.kill();
        lose(QStringLiteral("游戏出错，已经停止：Flash 播放器没有响应"));
        return;
    }
    send({protocol::ping, pingsUnanswered_});
}

void PlayerProcess::lose(const QString& why)
{
    if (std::exchange(lost_, true))
        return;
    pinger_.stop();
    emit lost(why);
}
