/*
 * Hosts the Flash control in a widget and drives it through two interfaces of the same object:
 * dispatch_, obtained in the constructor, sets the movie, and flash_ plays it. Each call's status
 * goes through objects::check with a message for that step.
 */
#include "games/ShockwaveFlashObjects_TLB.h"

#include "games/flash_settings.h"
#include "games/stage.h"

TShockwaveFlash::TShockwaveFlash(QWidget* parent)
    : QWidget(parent)
{
    const QString action = QStringLiteral("无法创建 Flash 控件");
    objects::Ref<objects::Unknown> control;
    objects::check(objects::createInstance(shockwaveFlashClass,
                       {this, gameStage, QByteArrayView(flashSettings.data(), qsizetype(flashSettings.size()))}, control),
        action);
    objects::check(objects::query(*control, dispatch_), action);
}

void TShockwaveFlash::setMovie(const QString& path)
{
    objects::check(dispatch_->putProperty(movieMember, path), QStringLiteral("无法打开 Flash 影片"));
}

void TShockwaveFlash::Play()
{
    const QString action = QStringLiteral("无法播放 Flash 影片");
    // Later plays reuse the interface.
    if (!flash_)
        objects::check(objects::query(*dispatch_, flash_), action);
    objects::check(flash_->Play(), action);
}
