#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// Points this program's sound clients (libpulse, GStreamer's pulse elements)
// and pactl at a server listening in DIR, and keeps their files there.
void useSoundServerIn(const QString& dir);

// A PulseAudio server for one test, listening at DIR/native, with the given
// modules loaded. It goes when the test ends, however it ends, and with the
// test program if that is killed.
class SoundServer {
public:
    SoundServer(const QString& dir, const QStringList& modules);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether it listens, within ten seconds.
    bool started();

private:
    QString socket_;
    QProcess process_;
};

// A computer with a microphone: a sound server whose default input is a pipe
// (DIR/mic.fifo, mono, 16-bit) that the test speaks into, at RATE.
class SpokenInput {
public:
    SpokenInput(const QString& dir, int rate);
    ~SpokenInput();
    SpokenInput(const SpokenInput&) = delete;
    SpokenInput& operator=(const SpokenInput&) = delete;

    // Whether the server listens with the pipe as its default input.
    bool ready() const { return input_ >= 0; }
    // Says the samples (-1..1) into the input as a microphone would hear
    // them: 20 ms at a time, in real time. Returns whether all were taken.
    bool say(const float* first, const float* last);

private:
    SoundServer server_;
    int rate_;
    int input_ = -1;
};

// A room's noise at -50 dB, as the test tracks lay under their sentences.
std::vector<float> roomNoise(std::size_t count, unsigned seed);
// A second of room noise, the sentence said in that room, another second.
std::vector<float> saidInARoom(const std::vector<float>& sentence, int rate);
