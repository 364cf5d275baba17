/*
 * Drives TShockwaveFlash against a recording control registered under the Flash class id. The
 * fixture registers it before a test creates the wrapper and removes it afterwards; in between,
 * the control notes what it is told in recording, which the tests then read. The test main at the
 * end asks for a widget application, because a QWidget cannot be built without one.
 */
#include "games/ShockwaveFlashObjects_TLB.h"
#include "games/flash_settings.h"
#include "platform/files/error.h"
#include "tests/flash_recording_control.h"
#include "tests/support/test_main.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The recording control stands in for the Flash control under its class id.
class FlashWrapper : public ::testing::Test {
protected:
    // The registration outlives the fixture object, and the factory is tied to this test's
    // recording, so the destructor must take it back before the next test registers its own.
    FlashWrapper() { objects::registerClass(shockwaveFlashClass, recordingFactory(recording)); }
    ~FlashWrapper() override { objects::unregisterClass(shockwaveFlashClass); }

    QWidget screen;
    Recording recording;
};

TEST_F(FlashWrapper, CreatesTheControlInItsWindowWithTheStoredSettings)
{
    auto* flash = new TShockwaveFlash(&screen);
    // The control's host is the wrapper itself, not the screen around it.
    EXPECT_EQ(recording.host, flash);
    EXPECT_EQ(recording.size, QSize(721, 609));
    EXPECT_EQ(recording.settings.toStdString(), flashSettings);
    // Deleted by hand so that the control's end can be seen while recording still exists. Deleting
    // a child also takes it off its parent, so screen does not delete it again.
    delete flash;
    EXPECT_TRUE(recording.destroyed);
}

TEST_F(FlashWrapper, PutsTheMovieThenPlaysThroughTheInterfaceItKeeps)
{
    TShockwaveFlash flash(&screen);
    const QString first = QStringLiteral("/opt/游戏/game2.swf");
    const QString second = QStringLiteral("/opt/游戏/game3.swf");
    flash.setMovie(first);
    // Setting a movie does not ask for the Flash interface. The first Play asks for it and the
    // second uses it again, which makes the count 1 at the end.
    EXPECT_EQ(recording.flashQueries, 0);
    flash.Play();
    flash.setMovie(second);
    flash.Play();
    EXPECT_EQ(recording.calls,
        QStringList({QStringLiteral("put 102 ") + first, QStringLiteral("Play"), QStringLiteral("put 102 ") + second,
            QStringLiteral("Play")}));
    EXPECT_EQ(recording.flashQueries, 1);
}

TEST_F(FlashWrapper, RaisesAFailureFromPlayWithItsCode)
{
    TShockwaveFlash flash(&screen);
    flash.setMovie(QStringLiteral("game2.swf"));
    // Must be set before Play, whose answer it becomes.
    recording.playAnswer = {objects::Code::Failure, {}};
    try {
        flash.Play();
        FAIL() << "no error raised";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "无法播放 Flash 影片：操作失败 (0x80004005)");
    }
}

TEST_F(FlashWrapper, RaisesAnUnregisteredControlAtCreation)
{
    // Undoes the fixture's registration, so the wrapper finds no control to create.
    objects::unregisterClass(shockwaveFlashClass);
    try {
        TShockwaveFlash flash(&screen);
        FAIL() << "no error raised";
    } catch (const Error& error) {
        // The message is checked at its start, for the class id and at its end, which leaves the
        // wording between them free.
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建 Flash 控件："))) << error.what();
        EXPECT_TRUE(message.contains(QStringLiteral("{D27CDB6E-AE6D-11CF-96B8-444553540000}"))) << error.what();
        EXPECT_TRUE(message.endsWith(QStringLiteral("(0x80040154)"))) << error.what();
    }
    // When the constructor throws, the QWidget part already built is destroyed and leaves its
    // parent, so no half-made child may remain.
    EXPECT_TRUE(screen.children().isEmpty());
}

const TestMain testMain({.application = TestApplication::Widgets});

} // namespace
