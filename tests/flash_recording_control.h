#pragma once

#include "platform/objects/flash_interface.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

// A stand-in for the Flash control, for tests that need no web engine: it
// records what its host does to it.
struct Recording {
    QObject* host = nullptr;
    QSize size;
    QByteArray settings;
    QStringList calls;             // "put <member> <value>" and "Play", in order
    int flashQueries = 0;          // queries for IShockwaveFlash
    objects::Status playAnswer;    // what Play returns
    bool destroyed = false;
};

class RecordingControl final : public objects::Object<IShockwaveFlash, objects::Dispatch> {
public:
    explicit RecordingControl(Recording& recording) : recording_(recording) {}

    objects::Status queryInterface(const objects::InterfaceId& iid, objects::Unknown*& out) override
    {
        if (iid == IShockwaveFlash::id)
            ++recording_.flashQueries;
        return Object::queryInterface(iid, out);
    }

    objects::Status putProperty(objects::DispatchId member, QStringView value) override
    {
        if (member != movieMember)
            return objects::Code::MemberNotFound;
        recording_.calls.append(QStringLiteral("put %1 %2").arg(member).arg(value));
        return {};
    }

    objects::Status Play() override
    {
        recording_.calls.append(QStringLiteral("Play"));
        return recording_.playAnswer;
    }

private:
    ~RecordingControl() override { recording_.destroyed = true; }

    Recording& recording_;
};

inline objects::Factory recordingFactory(Recording& recording)
{
    return [&recording](const objects::Site& site, objects::Ref<objects::Unknown>& out) {
        recording.host = site.host;
        recording.size = site.size;
        recording.settings = site.settings.toByteArray();
        out = objects::Ref<objects::Unknown>(new RecordingControl(recording));
        return objects::Status();
    };
}
