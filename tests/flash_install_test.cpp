// The Flash control refuses to start, with a message saying why, when a part
// of the player is missing. This test program lies where neither Ruffle nor
// the player program was ever copied (the program's own folder has them); a
// copy of it runs in a folder laid out as it needs.

#include "games/ShockwaveFlashObjects_TLB.h"
#include "platform/application.h"
#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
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

TEST(FlashInstall, WithoutThePlayerProgramTheControlIsNotCreated)
{
    QTemporaryDir folder;
    const QDir installed(folder.path());
    ASSERT_TRUE(installed.mkdir(QStringLiteral("ruffle")));
    for (const char* name : {"ruffle/ruffle.js", "ruffle/core.wasm"}) {
        QFile file(installed.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString copy = installed.filePath(QStringLiteral("flash_install_test"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess run;
    run.start(copy, {QStringLiteral("--creation-error")});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString message = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建 Flash 控件：Flash 播放器没有安装完整"))) << message.toStdString();
    EXPECT_TRUE(message.contains(installed.filePath(QStringLiteral("pelomi-player")))) << message.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--creation-error"))) {
        std::printf("%s\n", creationError().toUtf8().constData());
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
