// A teacher's take from the microphone: a sound server of the test's own,
// whose input is a pipe the test speaks a sentence into between stretches of
// room noise, the take trimmed to its speech and compared with the sentence;
// and the refusals when there is no microphone to record from.
#include "importer/track.h"
#include "platform/files/error.h"
#include "platform/voice/microphone.h"
#include "platform/voice/speech.h"
#include "tests/fixtures/import/track_truth.h"
#include "tests/support/sound_server.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <numeric>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString trackDir = QStringLiteral(TRACK_DIR);

double seconds(qint64 samples) { return double(samples) / trackRate; }

// The sound clients of this program, and pactl, look for the server at
// DIR/native and keep their files in DIR.
class MicrophoneTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useSoundServerIn(dir.path());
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
    SoundServer server(dir.path(), {"module-null-sink sink_name=auto_null"});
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
    SpokenInput input(dir.path(), trackRate);
    ASSERT_TRUE(input.ready()) << "the sound server did not start with its microphone";
    const Truth truth = readTruth(trackDir + "/sentence.txt");
    ASSERT_EQ(truth.sentences.size(), 1u);
    const double sentenceLength = truth.sentences[0].end - truth.sentences[0].start;
    const Track sentence = decodeTrack(trackDir + "/sentence.wav");
    const std::vector<float> said = saidInARoom(sentence.samples, trackRate);

    Microphone microphone;
    microphone.start();
    EXPECT_TRUE(microphone.isRecording());
    const float* middle = said.data() + trackRate / 2;
    ASSERT_TRUE(input.say(said.data(), middle));
    // Asked again while it records, it carries on with the same take.
    microphone.start();
    ASSERT_TRUE(input.say(middle, said.data() + said.size()));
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

// A live microphone goes on hearing the room after the press; the take keeps
// everything up to the press, which comes some tens of milliseconds later.
TEST_F(MicrophoneTest, StopKeepsWhatWasHeardUpToThePress)
{
    SpokenInput input(dir.path(), trackRate);
    ASSERT_TRUE(input.ready()) << "the sound server did not start with its microphone";
    // What is said after the press (no longer read once the take ends) stays
    // well within the pipe's buffer, so the speaker is never held up.
    const std::vector<float> room = roomNoise(size_t(trackRate) * 2, 5);
    Microphone microphone;
    microphone.start();
    const auto started = Clock::now();
    std::thread talking([&] { input.say(room.data(), room.data() + room.size()); });
    std::this_thread::sleep_for(1500ms);
    const auto pressed = Clock::now();
    const Track take = microphone.stop();
    talking.join();
    EXPECT_GE(seconds(qint64(take.samples.size())), std::chrono::duration<double>(pressed - started).count());
}

// Takes made up here: the sentence where it lies in them, or no speech at all.
TEST(SpeechSpan, FindsTheSentenceAndNotItsNoises)
{
    const Track sentence = decodeTrack(trackDir + "/sentence.wav");
    const std::vector<float> said = saidInARoom(sentence.samples, trackRate);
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
