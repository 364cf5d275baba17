#pragma once

#include "platform/voice/sound.h"

#include <QString>

#include <memory>
#include <string>

// A voice recorded from the desktop's microphone (a teacher's clip, a
// pupil's take) through the sound server (PulseAudio, or PipeWire's stand-in
// for it). While it records, GStreamer's thread gathers the sound; stop()
// hands it over as a track at trackRate. A take longer than longestTrack
// keeps its first longestTrack samples.
class Microphone {
public:
    // device: a PulseAudio source's name; empty: the server's default source.
    explicit Microphone(QString device = {});
    ~Microphone();  // drops a recording still running
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    // Starts recording, or carries on with the recording already running.
    // Throws Error, one line beginning "No microphone", when the sound server
    // cannot be reached (within a second), has no such source, or its source
    // only echoes what an output plays (a sink's monitor: all a computer
    // without a sound card has), or will not record from it.
    void start();
    // What was heard from start() up to this call, and the recording ended:
    // it waits a moment at most for the last of it, which comes from the
    // sound server some tens of milliseconds late. An empty track when none
    // was running. Throws Error when the recording failed on its way.
    Track stop();
    bool isRecording() const;

    // Why start() would refuse now, in its words, or empty when there is a
    // microphone to record from.
    std::string missing() const;

private:
    struct Recording;
    QString device_;
    std::unique_ptr<Recording> recording_;
};
