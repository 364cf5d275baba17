/*
 * Runs a private PulseAudio server as a child process and feeds it sound through a named pipe that
 * acts as its microphone. The clients find the server through environment variables, so these must
 * be set for the same folder before a client connects. The noise helpers make the samples that a
 * test then writes to the pipe in real time.
 */
#include "tests/support/sound_server.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void useSoundServerIn(const QString& dir)
{
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(dir));
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + dir + "/native"));
}

SoundServer::SoundServer(const QString& dir, const QStringList& modules)
    : socket_(dir + "/native")
{
    // With -n the server skips its default start-up script, so it has just the modules listed
    // here.
    QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                          "--log-level=error"};
    for (const QString& module : modules + QStringList{"module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"})
        arguments << "-L" << module;
    // The kernel kills the server when the thread that started it dies, which covers a test
    // program that never reaches the destructor.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStandardPaths::findExecutable("pulseaudio"), arguments);
}

SoundServer::~SoundServer()
{
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished();
}

bool SoundServer::started()
{
    const auto deadline = Clock::now() + 10s;
    while (!QFile::exists(socket_) && process_.state() != QProcess::NotRunning && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    return QFile::exists(socket_);
}

SpokenInput::SpokenInput(const QString& dir, int rate)
    : server_(dir, {"module-null-sink sink_name=auto_null",
                    QStringLiteral("module-pipe-source source_name=mic file=%1/mic.fifo format=s16le rate=%2 channels=1")
                        .arg(dir).arg(rate)})
    , rate_(rate)
{
    // The socket must exist before pactl can connect. On failure input_ stays -1, which ready()
    // reports.
    if (server_.started() && QProcess::execute("pactl", {"set-default-source", "mic"}) == 0)
        input_ = open(QFile::encodeName(dir + "/mic.fifo").constData(), O_WRONLY);
}

SpokenInput::~SpokenInput()
{
    // The pipe is closed here, before the member server_ is destroyed and stops the server.
    if (input_ >= 0)
        close(input_);
}

bool SpokenInput::say(const float* first, const float* last)
{
    // A fiftieth of a second: 320 samples at a rate of 16000.
    const std::size_t chunk = std::size_t(rate_ / 50);
    const auto begun = Clock::now();
    for (std::size_t done = 0; first + done < last; done += chunk) {
        std::vector<int16_t> pcm;
        for (const float* sample = first + done; sample < std::min(last, first + done + chunk); ++sample)
            pcm.push_back(int16_t(std::lround(std::clamp(*sample, -1.0f, 1.0f) * 32767)));
        const auto bytes = ssize_t(pcm.size() * sizeof(int16_t));
        if (write(input_, pcm.data(), std::size_t(bytes)) != bytes)
            return false;
        // Each wait is reckoned from the start, so time spent writing doesn't add up to a delay:
        // at 16000 the second chunk ends at 40 ms.
        std::this_thread::sleep_until(begun + std::chrono::microseconds(qint64((done + chunk) * 1'000'000 / std::size_t(rate_))));
    }
    return true;
}

std::vector<float> roomNoise(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    // -50 dB against a full scale of 1 is a deviation of about 0.003.
    std::normal_distribution<float> noise(0, std::pow(10.0f, -50 / 20.0f));
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = noise(random);
    return samples;
}

std::vector<float> saidInARoom(const std::vector<float>& sentence, int rate)
{
    const auto second = std::size_t(rate);
    std::vector<float> said = roomNoise(sentence.size() + 2 * second, 1);
    for (std::size_t i = 0; i < sentence.size(); ++i)
        said[second + i] += sentence[i];
    return said;
}
