// The Flash control refuses to start, with a message saying why, when a part
// of the player is missing, and says why it cannot play where the player
// cannot be shown. This test program lies where neither Ruffle nor the player
// program was ever copied (the program's own folder has them); a copy of it
// runs in a folder laid out as a case needs. It runs on Qt's offscreen platform.

#include "games/ShockwaveFlashObjects_TLB.h"
#include "platform/files/error.h"
#include "player/host/flash_control.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

QString creationError()
{
    QWidget screen;
    try {
        TShockwaveFlash flash(&screen);
    } catch (const Error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

TEST(FlashInstall, WithoutRufflesFilesTheControlIsNotCreated)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle");
    ASSERT_FALSE(QFileInfo::exists(folder));
    const QString message = creationError();
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建 Flash 控件：Flash 播放器没有安装完整"))) << message.toStdString();
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("(0x80004005)"))) << message.toStdString();
}

TEST(FlashInstall, WithoutTheWebEnginesProcessTheControlIsNotCreated)
{
    const QString process = QDir::temp().filePath(QStringLiteral("no-such-folder/QtWebEngineProcess"));
    qputenv("QTWEBENGINEPROCESS_PATH", process.toLocal8Bit());
    const QString message = creationError();
    qunsetenv("QTWEBENGINEPROCESS_PATH");
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建 Flash 控件：Flash 播放器没有安装完整"))) << message.toStdString();
    EXPECT_TRUE(message.contains(process)) << message.toStdString();
}

// A copy of this program in a folder of its own, with Ruffle's files beside
// it and, if asked, a stand-in for the player program that notes when it runs.
class InstalledCopy {
public:
    explicit InstalledCopy(bool withPlayer)
    {
        const QDir installed(folder_.path());
        installed.mkdir(QStringLiteral("ruffle"));
        for (const char* name : {"ruffle/ruffle.js", "ruffle/core.wasm"})
            write(QString::fromLatin1(name), {});
        if (withPlayer) {
            write(QStringLiteral("pelomi-player"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/player-ran\"\n");
            QFile::setPermissions(installed.filePath(QStringLiteral("pelomi-player")),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QFile::copy(QCoreApplication::applicationFilePath(), path(QStringLiteral("flash_install_test")));
    }

    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // What the copy prints when run with `mode`.
    QString run(const QString& mode) const
    {
        QProcess copy;
        copy.start(path(QStringLiteral("flash_install_test")), {mode});
        copy.waitForFinished(60000);
        return QString::fromUtf8(copy.readAllStandardOutput()).trimmed();
    }

private:
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }

    QTemporaryDir folder_;
};

TEST(FlashInstall, WithoutThePlayerProgramTheControlIsNotCreated)
{
    const InstalledCopy copy(false);
    const QString message = copy.run(QStringLiteral("--creation-error"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建 Flash 控件：Flash 播放器没有安装完整"))) << message.toStdString();
    EXPECT_TRUE(message.contains(copy.path(QStringLiteral("pelomi-player")))) << message.toStdString();
}

// The player draws into an X window: elsewhere the control says so and starts no player.
TEST(FlashInstall, WithoutX11TheControlShowsItsMessage)
{
    const InstalledCopy copy(true);
    EXPECT_EQ(copy.run(QStringLiteral("--shown-message")), QStringLiteral("无法播放游戏：Flash 播放器只能在 X11 桌面上显示"));
    EXPECT_FALSE(QFileInfo::exists(copy.path(QStringLiteral("player-ran"))));
}

// The message the control shows once its screen is shown.
QString shownMessage()
{
    QWidget screen;
    TShockwaveFlash flash(&screen);
    screen.show();
    QCoreApplication::processEvents();
    const QLabel* message = flash.findChild<QLabel*>();
    return message && message->isVisible() ? message->text() : QString();
}

// A mode prints what its function returns.
int printing(QString (*text)())
{
    std::printf("%s\n", text().toUtf8().constData());
    return 0;
}

const TestMain testMain({
    .application = TestApplication::Program,
    .setUp = installFlashControl,
    .modes = {
        {"--creation-error", [](const QStringList&) { return printing(creationError); }},
        {"--shown-message", [](const QStringList&) { return printing(shownMessage); }},
    },
});

} // namespace
