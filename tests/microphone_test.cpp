// A teacher's take from the microphone: a sound server of the test's own,
// whose input is a pipe the test speaks a sentence into between stretches of
// room noise, the take trimmed to its speech and compared with the sentence;
// and the refusals when there is no microphone to record from.
#include "importer/microphone.h"
#include "importer/pauses.h"
#include "platform/files/error.h"
#include "tests/fixtures/import/track_truth.h"
#include "tests/support/test_main.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numeric>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString trackDir = QStringLiteral(TRACK_DIR);

double seconds(qint64 samples) { return double(samples) / trackRate; }

// A PulseAudio server for one test, at DIR/native, which this program's
// sound clients (libpulse, GStreamer's pulsesrc) reach through PULSE_SERVER.
// It goes when the test ends, however it ends, and with the test program if
// that is killed.
class SoundServer {
public:
    SoundServer(const QTemporaryDir& dir, const QStringList& modules) : socket_(dir.filePath("native"))
    {
        QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                              "--log-level=error"};
        for (const QString& module : modules + QStringList{"module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"})
            arguments << "-L" << module;
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStandardPaths::findExecutable("pulseaudio"), arguments);
    }

    ~SoundServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished();
    }

    // Whether it listens, within ten seconds.
    bool started()
    {
        const auto deadline = Clock::now() + 10s;
        while (!QFile::exists(socket_) && process_.state() != QProcess::NotRunning && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return QFile::exists(socket_);
    }

private:
    QString socket_;
    QProcess process_;
};

// The sound clients of this program, and pactl, look for the server at
// DIR/native and keep their files in DIR.
class MicrophoneTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, QFile::encodeName(dir.path()));
        pointAt(dir.filePath("native"));
    }

    static void pointAt(const QString& socket) { qputenv("PULSE_SERVER", QFile::encodeName("unix:" + socket)); }

    QTemporaryDir dir;
};

std::string refusal(Microphone& microphone)
{
    try {
        microphone.start();
    } catch (const Error& error) {
        return error.what();
    }
    return "no refusal";
}

// A bound socket that accepts nobody, as a sound server that died leaves behind.
class DeadSocket {
public:
    explicit DeadSocket(const QString& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~DeadSocket() { close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

TEST_F(MicrophoneTest, WithNoSoundServerRefusesAtOnce)
{
    const DeadSocket dead(dir.filePath("dead"));
    ASSERT_TRUE(dead.bound());
    for (const char* socket : {"nothing-here", "dead"}) {
        SCOPED_TRACE(socket);
        pointAt(dir.filePath(socket));
        Microphone microphone;
        const auto asked = Clock::now();
        EXPECT_EQ(refusal(microphone),
                  "No microphone: the sound system (PulseAudio) cannot be reached: Connection refused.");
        // Not a speed goal: a refusal that waited on a timeout would take a second or more.
        EXPECT_LT(Clock::now() - asked, 500ms);
        EXPECT_FALSE(microphone.isRecording());
    }
}

// A computer without a sound card: its server has one output, a null sink,
// and the only input is that output's monitor.
TEST_F(MicrophoneTest, WithoutASoundCardRefusesTheOutputsEcho)
{
    SoundServer server(dir, {"module-null-sink sink_name=auto_null"});
    ASSERT_TRUE(server.started()) << "the sound server did not start";
    struct Case { const char* device; const char* refusal; };
    for (const Case& refused : {
             Case{"", "No microphone: the sound system's input \"auto_null.monitor\" (Monitor of Null Output) only hears what the computer plays."},
             Case{"auto_null.monitor", "No microphone: the sound system's input \"auto_null.monitor\" (Monitor of Null Output) only hears what the computer plays."},
             Case{"usb-headset", "No microphone: the sound system (PulseAudio) has no input named \"usb-headset\"."}}) {
        SCOPED_TRACE(refused.device);
        Microphone microphone(refused.device);
        EXPECT_EQ(refusal(microphone), refused.refusal);
        EXPECT_FALSE(microphone.isRecording());
    }
}

TEST_F(MicrophoneTest, StopWithoutARecordingGivesNothing)
{
    Microphone microphone;
    const Track take = microphone.stop();
    EXPECT_TRUE(take.samples.empty());
    EXPECT_EQ(take.rate, trackRate);
    EXPECT_FALSE(microphone.isRecording());
}

// A room's noise at -50 dB, as make_tracks.py lays under its sentences.
std::vector<float> roomNoise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, std::pow(10.0f, -50 / 20.0f));
    std::vector<float> samples(count);
    for (float& sample : samples)
        sample = noise(random);
    return samples;
}

// A second of room noise, the sentence said in that room, another second.
std::vector<float> saidInARoom(const Track& sentence)
{
    const size_t second = size_t(trackRate);
    std::vector<float> said = roomNoise(sentence.samples.size() + 2 * second, 1);
    for (size_t i = 0; i < sentence.samples.size(); ++i)
        said[second + i] += sentence.samples[i];
    return said;
}

// Writes the samples into the server's input as it would hear them: 16-bit,
// 20 ms at a time, in real time.
void speak(int pipe, const float* first, const float* last)
{
    constexpr size_t chunk = trackRate / 50;
    const auto begun = Clock::now();
    for (size_t done = 0; first + done < last; done += chunk) {
        std::vector<int16_t> pcm;
        for (const float* sample = first + done; sample < std::min(last, first + done + chunk); ++sample)
            pcm.push_back(int16_t(std::lround(std::clamp(*sample, -1.0f, 1.0f) * 32767)));
        ASSERT_EQ(write(pipe, pcm.data(), pcm.size() * sizeof(int16_t)), ssize_t(pcm.size() * sizeof(int16_t)));
        std::this_thread::sleep_until(begun + std::chrono::microseconds(qint64((done + chunk) * 1'000'000 / trackRate)));
    }
}

// The level of each 10 ms frame, as a meter would show it.
std::vector<double> envelope(const float* first, const float* last)
{
    constexpr qint64 frame = trackRate / 100;
    std::vector<double> levels;
    for (; last - first >= frame; first += frame)
        levels.push_back(std::sqrt(std::inner_product(first, first + frame, first, 0.0) / frame));
    return levels;
}

double correlation(const double* a, const double* b, size_t count)
{
    const double meanA = std::accumulate(a, a + count, 0.0) / double(count);
    const double meanB = std::accumulate(b, b + count, 0.0) / double(count);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < count; ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return ab / std::sqrt(aa * bb);
}

// How alike two envelopes are, the best over shifts of up to 0.3 s either way.
double bestCorrelation(const std::vector<double>& heard, const std::vector<double>& said)
{
    double best = -1;
    for (int shift = -30; shift <= 30; ++shift) {
        const size_t heardFrom = size_t(std::max(shift, 0));
        const size_t saidFrom = size_t(std::max(-shift, 0));
        if (heardFrom >= heard.size() || saidFrom >= said.size())
            continue;
        const size_t count = std::min(heard.size() - heardFrom, said.size() - saidFrom);
        best = std::max(best, correlation(heard.data() + heardFrom, said.data() + saidFrom, count));
    }
    return best;
}

TEST_F(MicrophoneTest, TakeTrimmedToItsSpeechIsTheSentence)
{
    const QString pipe = dir.filePath("mic.fifo");
    SoundServer server(dir, {"module-null-sink sink_name=auto_null",
                             "module-pipe-source source_name=mic file=" + pipe + " format=s16le rate=22050 channels=1"});
    ASSERT_TRUE(server.started()) << "the sound server did not start";
    ASSERT_EQ(QProcess::execute("pactl", {"set-default-source", "mic"}), 0);
    const Truth truth = readTruth(trackDir + "/sentence.txt");
    ASSERT_EQ(truth.sentences.size(), 1u);
    const double sentenceLength = truth.sentences[0].end - truth.sentences[0].start;
    const Track sentence = decodeTrack(trackDir + "/sentence.wav");
    const std::vector<float> said = saidInARoom(sentence);
    const int input = open(QFile::encodeName(pipe).constData(), O_WRONLY);
    ASSERT_GE(input, 0) << std::strerror(errno);

    Microphone microphone;
    microphone.start();
    EXPECT_TRUE(microphone.isRecording());
    const float* middle = said.data() + trackRate / 2;
    speak(input, said.data(), middle);
    // Asked again while it records, it carries on with the same take.
    microphone.start();
    speak(input, middle, said.data() + said.size());
    close(input);
    std::this_thread::sleep_for(300ms);
    const Track take = microphone.stop();
    EXPECT_FALSE(microphone.isRecording());

    ASSERT_EQ(take.rate, trackRate);
    EXPECT_NEAR(seconds(qint64(take.samples.size())), seconds(qint64(said.size())), 0.15);
    const Span speech = speechSpan(take);
    const double heardLength = seconds(speech.end - speech.begin);
    EXPECT_NEAR(heardLength, sentenceLength, 0.25);
    // The noise before and after it, some two seconds of the take, is left out.
    EXPECT_GT(seconds(qint64(take.samples.size())) - heardLength, 1.7);
    const double likeness = bestCorrelation(envelope(take.samples.data() + speech.begin, take.samples.data() + speech.end),
                                            envelope(sentence.samples.data(), sentence.samples.data() + sentence.samples.size()));
    EXPECT_GE(likeness, 0.8);
    std::cout << "take " << seconds(qint64(take.samples.size())) << " s, sentence " << sentenceLength
              << " s, its speech in the take " << heardLength
              << " s, envelopes' correlation " << likeness << std::endl;
}

// Takes made up here: the sentence where it lies in them, or no speech at all.
TEST(SpeechSpan, FindsTheSentenceAndNotItsNoises)
{
    const Track sentence = decodeTrack(trackDir + "/sentence.wav");
    const std::vector<float> said = saidInARoom(sentence);
    const qint64 begins = trackRate;
    const qint64 ends = begins + qint64(sentence.samples.size());
    // A loud click of 30 ms: a tongue, the desk, the mouse that starts the recording.
    const auto click = [](std::vector<float> take, double at) {
        for (qint64 i = 0; i < trackRate * 3 / 100; ++i)
            take[size_t(at * trackRate) + size_t(i)] += (i % 2 ? 0.4f : -0.4f);
        return take;
    };
    struct Case { const char* name; std::vector<float> samples; };
    for (const Case& take : {Case{"the sentence", said}, Case{"a click before it", click(said, 0.4)},
                             Case{"a click after it", click(said, seconds(ends) + 0.5)}}) {
        SCOPED_TRACE(take.name);
        const Span speech = speechSpan({take.samples, trackRate});
        // The importer's clips keep 50-100 ms of room around their speech; the
        // fixture's speech starts and ends 10 dB above the room, where the
        // trim follows it down to 6 dB.
        EXPECT_GE(seconds(begins - speech.begin), 0.04);
        EXPECT_LE(seconds(begins - speech.begin), 0.15);
        EXPECT_GE(seconds(speech.end - ends), 0.04);
        EXPECT_LE(seconds(speech.end - ends), 0.15);
    }
    struct Refused { const char* name; Track take; };
    for (const Refused& refused : {Refused{"room noise", {roomNoise(size_t(trackRate) * 3, 2), trackRate}},
                                   Refused{"silence", {std::vector<float>(size_t(trackRate) * 3), trackRate}},
                                   Refused{"a click in room noise", {click(roomNoise(size_t(trackRate) * 3, 3), 1), trackRate}},
                                   Refused{"nothing", {{}, trackRate}}}) {
        SCOPED_TRACE(refused.name);
        try {
            speechSpan(refused.take);
            ADD_FAILURE() << "no refusal";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), ("The recording (" + std::to_string(refused.take.samples.size() / trackRate)
                                        + ".0 s) holds no speech.").c_str());
        }
    }
}

// The refusals' texts are libpulse's own, untranslated.
const TestMain testMain({.application = TestApplication::Core, .cLocale = true});

} // namespace
