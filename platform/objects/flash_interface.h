#pragma once

#include "platform/objects/object_layer.h"

// The Flash control's identities, as its hosts know them.
inline constexpr objects::ClassId shockwaveFlashClass{
    0xD27CDB6E, 0xAE6D, 0x11CF, 0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
// The control's outgoing interface, which a host implements to hear the
// control's events; the control itself never answers for it.
inline constexpr objects::InterfaceId shockwaveFlashEvents{
    0xD27CDB6D, 0xAE6D, 0x11CF, 0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// Dispatch members.
inline constexpr objects::DispatchId movieMember = 102;

// The control's default interface.
class IShockwaveFlash : public objects::Dispatch {
public:
    static constexpr objects::InterfaceId id{
        0xD27CDB6C, 0xAE6D, 0x11CF, 0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

    // Starts the movie named by Movie.
    virtual objects::Status Play() = 0;

protected:
    ~IShockwaveFlash() = default;
};
