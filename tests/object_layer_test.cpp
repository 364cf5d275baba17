#include "platform/files/error.h"
#include "platform/objects/object_layer.h"
#include "tests/flash_recording_control.h"

#include <gtest/gtest.h>

using namespace objects;

namespace {

constexpr ClassId testClass{0x5D1C2A40, 0x3B7E, 0x4C11, 0x9A, 0x62, 0x0B, 0x8E, 0x71, 0x44, 0x2F, 0xD3};

class ObjectLayer : public ::testing::Test {
protected:
    ObjectLayer() { registerClass(testClass, recordingFactory(recording)); }
    ~ObjectLayer() override { unregisterClass(testClass); }

    Ref<Unknown> create()
    {
        Ref<Unknown> control;
        const Status status = createInstance(testClass, {&host, QSize(721, 609), "Name=Value\n"}, control);
        EXPECT_TRUE(status.ok()) << describe(status, QStringLiteral("create")).toStdString();
        return control;
    }

    QObject host;
    Recording recording;
};

TEST_F(ObjectLayer, CreatesARegisteredClassWithItsSite)
{
    const Ref<Unknown> control = create();
    ASSERT_TRUE(control);
    EXPECT_EQ(recording.host, &host);
    EXPECT_EQ(recording.size, QSize(721, 609));
    EXPECT_EQ(recording.settings, "Name=Value\n");
}

TEST_F(ObjectLayer, AnUnregisteredClassFailsWithItsCode)
{
    unregisterClass(testClass);
    Ref<Unknown> control;
    const Status status = createInstance(testClass, {&host, QSize(721, 609), {}}, control);
    EXPECT_EQ(status.code(), Code::ClassNotRegistered);
    EXPECT_FALSE(control);
    try {
        check(status, QStringLiteral("无法创建控件"));
        FAIL() << "no error raised";
    } catch (const Error& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法创建控件："))) << error.what();
        EXPECT_TRUE(message.contains(testClass.toString(QUuid::WithBraces).toUpper())) << error.what();
        EXPECT_TRUE(message.endsWith(QStringLiteral(" (0x80040154)"))) << error.what();
    }
}

TEST_F(ObjectLayer, AnswersQueriesForItsInterfacesOnly)
{
    Ref<Unknown> control = create();
    Ref<Dispatch> dispatch;
    Ref<IShockwaveFlash> flash;
    Ref<Unknown> unknown;
    EXPECT_TRUE(query(*control, dispatch).ok());
    EXPECT_TRUE(query(*dispatch, flash).ok());
    EXPECT_TRUE(query(*flash, unknown).ok());
    EXPECT_EQ(static_cast<Unknown*>(flash.get()), unknown.get());

    // The event interface is the host's to implement, not the control's.
    Unknown* events = control.get();
    const Status status = control->queryInterface(shockwaveFlashEvents, events);
    EXPECT_EQ(status.code(), Code::NoInterface);
    EXPECT_EQ(events, nullptr);
    EXPECT_TRUE(describe(status, QStringLiteral("x")).endsWith(QStringLiteral("(0x80004002)")));
}

TEST_F(ObjectLayer, APutOfMember102ReachesMovie)
{
    Ref<Dispatch> dispatch;
    ASSERT_TRUE(query(*create(), dispatch).ok());
    const QString path = QStringLiteral("/home/小明/游戏 2/game2.swf");
    EXPECT_TRUE(dispatch->putProperty(movieMember, path).ok());
    EXPECT_EQ(recording.calls, QStringList{QStringLiteral("put 102 ") + path});

    const Status status = dispatch->putProperty(103, path);
    EXPECT_EQ(status.code(), Code::MemberNotFound);
    EXPECT_EQ(recording.calls.size(), 1);
}

TEST_F(ObjectLayer, AFailureFromPlayIsRaisedWithItsCode)
{
    Ref<IShockwaveFlash> flash;
    ASSERT_TRUE(query(*create(), flash).ok());
    recording.playAnswer = {Code::Failure, QStringLiteral("影片放不了")};
    try {
        check(flash->Play(), QStringLiteral("无法播放"));
        FAIL() << "no error raised";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "无法播放：影片放不了 (0x80004005)");
    }
    recording.playAnswer = {};
    EXPECT_NO_THROW(check(flash->Play(), QStringLiteral("无法播放")));
}

TEST_F(ObjectLayer, TheControlLivesAsLongAsAReferenceToIt)
{
    Ref<Unknown> control = create();
    Ref<Dispatch> dispatch;
    ASSERT_TRUE(query(*control, dispatch).ok());
    Ref<Dispatch> copy = dispatch;
    control = {};
    dispatch = {};
    EXPECT_FALSE(recording.destroyed);
    Ref<Dispatch> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_FALSE(recording.destroyed);
    moved = {};
    EXPECT_TRUE(recording.destroyed);
}

} // namespace
