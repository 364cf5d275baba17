// The module the pupil's program loads for the microphone on first use
// (platform/media/take_recorder.h): everything here links libpulse and
// GStreamer's app library, which the program itself does not.
#include "platform/files/error.h"
#include "platform/media/take_recorder.h"
#include "platform/voice/microphone.h"
#include "platform/voice/speech.h"

#include <exception>

namespace {

class MicrophoneTakes final : public TakeRecorder {
public:
    QString missing() override { return QString::fromStdString(microphone_.missing()); }

    QString start() override
    {
        try {
            microphone_.start();
        } catch (const std::exception& refusal) {
            return QString::fromUtf8(refusal.what());
        }
        return {};
    }

    Take stop() override
    {
        Track take;
        try {
            take = microphone_.stop();
        } catch (const std::exception& failure) {
            return {{}, QString::fromUtf8(failure.what())};
        }
        try {
            const Span speech = speechSpan(take);
            return {encodeWav(take, speech.begin, speech.end), {}};
        } catch (const Error&) {
            return {};  // nothing but the room was heard
        }
    }

private:
    Microphone microphone_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) TakeRecorder* pelomi_take_recorder()
{
    return new MicrophoneTakes;
}
