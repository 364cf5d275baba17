#pragma once

#include "platform/objects/flash_interface.h"

#include <QString>
#include <QWidget>

// The Flash control as the game screen holds it: a child window in which the
// control, made by class id through the object system, lives. Failures are
// raised as Error with the control's status code.
class TShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    // Creates the control with the screen's stored settings.
    explicit TShockwaveFlash(QWidget* parent);

    // Writes Movie through the dispatch interface.
    void setMovie(const QString& path);
    void Play();

private:
    objects::Ref<objects::Dispatch> dispatch_;
    objects::Ref<IShockwaveFlash> flash_; // asked of dispatch_ when first needed
};
