#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The pupil's own voice from the microphone, to be heard beside a clip. The
// recording lives in a module of its own beside the program, since it links
// the sound server's client library and GStreamer's recording elements; it
// is loaded on first use, as the clip player loads GStreamer, so that
// start-up and the screens' clicks never wait for it.
class TakeRecorder {
public:
    virtual ~TakeRecorder() = default;

    // Why nothing can be recorded now ("No microphone: ..."), or empty when
    // there is a microphone.
    virtual QString missing() = 0;
    // Starts a take; the reason it cannot, as missing() gives it, or empty.
    virtual QString start() = 0;

    struct Take {
        QByteArray wav;   // the take's speech as a WAV file; empty when it held none
        QString failure;  // why the recording failed on its way, or empty
    };
    // Ends the take and gives its speech, from its first sound to its last.
    virtual Take stop() = 0;
};

// The module, and its one entry, which makes a recorder the caller owns.
inline constexpr const char* takeRecorderModule = "pelomi-microphone.so";
inline constexpr const char* takeRecorderEntry = "pelomi_take_recorder";
using MakeTakeRecorder = TakeRecorder* (*)();

// A recorder from the module in the program's folder, loaded on the first
// call. Throws Error, each time asked, when the module cannot be loaded.
std::unique_ptr<TakeRecorder> makeTakeRecorder();
