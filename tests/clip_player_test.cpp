#include "platform/media/clip_player.h"

#include "platform/files/error.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Plays in real time with no sound card; 16-bit mono at a known rate lets a
// handoff's pitch be read from its samples.
const QString testSink = QStringLiteral(
    "audioconvert ! audio/x-raw,format=S16LE,channels=1,rate=44100 ! fakesink sync=true signal-handoffs=true");
constexpr double sampleRate = 44100;

// The tone clips made by the build (tests/CMakeLists.txt).
constexpr double low = 440, high = 880, top = 1320, shortTone = 660, word = 770, wave = 550, vorbis = 990;

// One buffer that reached a test sink. Each opened clip has its own sink, and
// GStreamer never reuses a sink's name within a process.
struct Block {
    std::string sink;
    double pitch; // 0 for silence
    std::chrono::nanoseconds position;
    Clock::time_point at;
    gsize samples;
    // Where its loud samples begin and end; both `samples` when it has none.
    gsize loudFrom, loudTo;
};

constexpr int loud = 1000;

// From the spacing of sign changes between loud samples, so that silence and
// the quiet start or end of a clip within a buffer count for nothing.
double pitchOf(const gint16* samples, gsize count)
{
    int sign = 0;
    int crossings = 0;
    gsize first = 0;
    gsize last = 0;
    for (gsize i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) < loud)
            continue;
        const int now = samples[i] > 0 ? 1 : -1;
        if (sign != 0 && now != sign) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
        sign = now;
    }
    if (crossings < 3)
        return 0;
    return (crossings - 1) / 2.0 * sampleRate / double(last - first);
}

bool sameTone(double pitch, double hertz)
{
    return std::abs(pitch - hertz) < hertz * 0.1;
}

// Records every buffer rendered by any fakesink in the process, through an
// emission hook on its "handoff" signal, so the player's pipelines stay private.
class Handoffs {
public:
    static void install()
    {
        GstElementFactory* factory = gst_element_factory_find("fakesink");
        auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)));
        // Signals exist once their class does.
        gpointer sinkClass = g_type_class_ref(gst_element_factory_get_element_type(loaded));
        const guint handoff = g_signal_lookup("handoff", G_TYPE_FROM_CLASS(sinkClass));
        g_signal_add_emission_hook(handoff, 0, record, nullptr, nullptr);
        g_type_class_unref(sinkClass);
        gst_object_unref(loaded);
        gst_object_unref(factory);
    }

    static std::vector<Block> since(Clock::time_point from)
    {
        const std::lock_guard lock(mutex);
        std::vector<Block> found;
        for (const Block& block : blocks)
            if (block.at >= from)
                found.push_back(block);
        return found;
    }

private:
    static gboolean record(GSignalInvocationHint*, guint, const GValue* values, gpointer)
    {
        auto* sink = GST_OBJECT(g_value_get_object(&values[0]));
        auto* buffer = static_cast<GstBuffer*>(g_value_get_boxed(&values[1]));
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        gchar* name = gst_object_get_name(sink);
        const auto* samples = reinterpret_cast<const gint16*>(map.data);
        const gsize count = map.size / 2;
        gsize loudFrom = 0;
        while (loudFrom < count && std::abs(int(samples[loudFrom])) < loud)
            ++loudFrom;
        gsize loudTo = count;
        while (loudTo > loudFrom && std::abs(int(samples[loudTo - 1])) < loud)
            --loudTo;
        const Block block { name, pitchOf(samples, count), std::chrono::nanoseconds(GST_BUFFER_PTS(buffer)), Clock::now(),
            count, loudFrom, loudTo };
        g_free(name);
        gst_buffer_unmap(buffer, &map);
        const std::lock_guard lock(mutex);
        blocks.push_back(block);
        return TRUE;
    }

    static inline std::mutex mutex;
    static inline std::vector<Block> blocks;
};

// Lets time pass with the GUI thread's events delivered, as in the program.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

void pump(std::chrono::milliseconds time)
{
    waitFor([] { return false; }, time);
}

std::vector<Block> blocksOf(const std::string& sink, Clock::time_point from = {})
{
    std::vector<Block> found;
    for (const Block& block : Handoffs::since(from))
        if (block.sink == sink)
            found.push_back(block);
    return found;
}

// The sink of a clip of this pitch that has sounded for `length` since `from`,
// or "" if none did within a few seconds.
std::string waitUntilSounding(double hertz, Clock::time_point from, std::chrono::milliseconds length = 200ms)
{
    std::string found;
    waitFor([&] {
        std::map<std::string, std::vector<std::chrono::nanoseconds>> heard;
        for (const Block& block : Handoffs::since(from))
            if (sameTone(block.pitch, hertz))
                heard[block.sink].push_back(block.position);
        for (const auto& [sink, positions] : heard)
            if (positions.back() - positions.front() >= length)
                found = sink;
        return !found.empty();
    });
    return found;
}

std::string openError(MediaPlayer& player)
{
    try {
        player.Open();
    } catch (const Error& e) {
        return e.what();
    }
    return "(opened)";
}

int countEntries(const char* folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Each test runs in a folder of its own holding the clips under the names the
// tests use, plus the files that are not clips.
class ClipPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : { "low", "high", "top", "short", "word" })
            ASSERT_TRUE(QFile::copy(QStringLiteral(CLIP_DIR "/%1.mp3").arg(name), folder.filePath(QString(name) + ".mp3")));
        QFile text(folder.filePath("not audio.mp3"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("This is a word list, not a sound.\n");
        text.close();
        ASSERT_TRUE(QFile(folder.filePath("empty.mp3")).open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(folder.path()).mkdir("folder.mp3"));
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }

    void TearDown() override { QDir::setCurrent(startFolder); }

    static void openAndPlay(MediaPlayer& player, const QString& name)
    {
        player.setFileName(name);
        player.Open();
        player.Play();
    }

    QString startFolder = QDir::currentPath();
    QTemporaryDir folder;
};

TEST_F(ClipPlayer, BadFilesFailNamingTheFileAndLeaveThePlayerClosed)
{
    ASSERT_EQ(::mkfifo("pipe.mp3", 0600), 0);
    ASSERT_EQ(::symlink("loop.mp3", "loop.mp3"), 0);
    ASSERT_TRUE(QFile::copy(PICTURE_FILE, "picture.mp3"));
    struct Case {
        const char* file;
        std::string reason;
    };
    const Case cases[] = {
        { "missing.mp3", "No such file or directory." },
        { "not audio.mp3", "Could not determine type of stream." },
        { "empty.mp3", "Stream contains no data." },
        { "folder.mp3", "Is a directory." },
        { "pipe.mp3", "Not a regular file." },
        { "loop.mp3", "Too many levels of symbolic links." },
        { "picture.mp3", "The file holds no sound." },
    };
    MediaPlayer player(nullptr, testSink);
    // Repeated because the text of a failure reaches the bus on another thread
    // and a wait on the state alone lost it in a good share of tries.
    for (const Case& bad : cases) {
        const std::string text = "Cannot open clip \"" + QDir::current().filePath(bad.file).toStdString() + "\". " + bad.reason;
        for (int round = 0; round < 30; ++round) {
            player.setFileName("low.mp3");
            player.Open();
            player.setFileName(bad.file);
            ASSERT_EQ(openError(player), text) << bad.file << ", round " << round;
            EXPECT_FALSE(player.isOpen());
            EXPECT_EQ(player.Error(), MediaPlayer::OpenFailed);
            EXPECT_EQ(player.errorText().toStdString(), text);
        }
    }
}

// The media system goes by what a file holds, not by its name.
TEST_F(ClipPlayer, OtherSoundFormatsNamedMp3Play)
{
    MediaPlayer player(nullptr, testSink);
    for (const auto& [fixture, hertz] : { std::pair { "wave.wav", wave }, std::pair { "vorbis.ogg", vorbis } }) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLIP_DIR "/") + fixture, "clip.mp3"));
        const auto start = Clock::now();
        openAndPlay(player, "clip.mp3");
        EXPECT_NE(waitUntilSounding(hertz, start), "") << fixture << ": " << player.errorText().toStdString();
        QFile::remove("clip.mp3");
    }
}

// How long a sink sounded, from its first loud sample to its last, and in
// all, from the samples it rendered (in real time, as it syncs to the clock).
struct Heard {
    double loudSeconds = 0;
    double allSeconds = 0;
};

Heard heardOn(const std::vector<Block>& blocks)
{
    gsize all = 0;
    gsize loudFrom = 0;
    gsize loudTo = 0;
    bool sounded = false;
    for (const Block& block : blocks) {
        if (block.loudFrom < block.samples) {
            if (!sounded)
                loudFrom = all + block.loudFrom;
            loudTo = all + block.loudTo;
            sounded = true;
        }
        all += block.samples;
    }
    return { double(loudTo - loudFrom) / sampleRate, double(all) / sampleRate };
}

// Slowed down, a clip lasts longer by as much, to its last sound and no
// further, and keeps its pitch; a rate set after a clip was opened waits for
// the next one. The filter that keeps the pitch works on tens of
// milliseconds at a time, a large share of a word's clip.
TEST_F(ClipPlayer, ARateStretchesTheClipAndKeepsItsPitch)
{
    struct Case {
        const char* clip;
        double seconds;
        double hertz;
        double rate;
    };
    const Case cases[] = {
        { "word.mp3", 0.6, word, 1 },
        { "word.mp3", 0.6, word, 0.7 },
        { "word.mp3", 0.6, word, 0.5 },
        { "short.mp3", 0.4, shortTone, 0.7 },
        { "low.mp3", 3, low, 0.7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at " + std::to_string(c.rate));
        MediaPlayer player(nullptr, testSink);
        bool ended = false;
        QObject::connect(&player, &MediaPlayer::notified, [&] { ended = true; });
        player.setRate(c.rate);
        player.setFileName(c.clip);
        player.Open();
        player.setRate(1);
        EXPECT_NEAR(player.lengthMs(), c.seconds * 1000, 30);
        // Played again without reopening, it starts afresh.
        for (const int playing : { 1, 2 }) {
            SCOPED_TRACE(playing);
            ended = false;
            const auto start = Clock::now();
            player.Play();
            ASSERT_TRUE(waitFor([&] { return ended; }, 10s));
            const std::vector<Block> blocks = Handoffs::since(start);
            ASSERT_FALSE(blocks.empty());
            ASSERT_TRUE(std::all_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.sink == blocks.front().sink; }));
            std::vector<double> pitches;
            for (const Block& block : blocks)
                if (block.pitch != 0)
                    pitches.push_back(block.pitch);
            ASSERT_GT(pitches.size(), 4u);
            std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
            EXPECT_NEAR(pitches[pitches.size() / 2], c.hertz, c.hertz * 0.03);
            const double stretched = c.seconds / c.rate;
            const Heard heard = heardOn(blocks);
            std::cout << c.clip << " at " << c.rate << ", playing " << playing << ": sounded " << heard.loudSeconds << " s, rendered "
                      << heard.allSeconds << " s, of " << stretched << " s; pitch " << pitches[pitches.size() / 2] << " Hz" << std::endl;
            EXPECT_NEAR(heard.loudSeconds, stretched, stretched * 0.05);
            EXPECT_NEAR(heard.allSeconds, stretched, stretched * 0.05);
        }
    }
}

TEST_F(ClipPlayer, AfterAFailedOpenTheNextClipPlays)
{
    MediaPlayer player(nullptr, testSink);
    player.setFileName("not audio.mp3");
    EXPECT_THROW(player.Open(), Error);

    const auto start = Clock::now();
    openAndPlay(player, "low.mp3");
    EXPECT_TRUE(player.isOpen());
    EXPECT_EQ(player.Error(), MediaPlayer::NoError);
    EXPECT_EQ(player.errorText(), QString());
    EXPECT_NE(waitUntilSounding(low, start), "");
}

TEST_F(ClipPlayer, ANewClipCutsOffThePreviousOne)
{
    MediaPlayer player(nullptr, testSink);
    const auto start = Clock::now();
    openAndPlay(player, "low.mp3");
    const std::string first = waitUntilSounding(low, start);
    ASSERT_NE(first, "");

    player.setFileName("high.mp3");
    player.Open();
    const auto switched = Clock::now();
    player.Play();
    const std::string second = waitUntilSounding(high, switched);
    ASSERT_NE(second, "");

    EXPECT_NE(first, second);
    EXPECT_TRUE(blocksOf(first, switched).empty()) << "the first clip went on sounding";
    for (const Block& block : blocksOf(first))
        EXPECT_TRUE(block.pitch == 0 || sameTone(block.pitch, low)) << block.pitch;
    for (const Block& block : blocksOf(second))
        EXPECT_TRUE(block.pitch == 0 || sameTone(block.pitch, high)) << block.pitch;
}

TEST_F(ClipPlayer, TheSameClipAgainStartsFromTheBeginning)
{
    MediaPlayer player(nullptr, testSink);
    const auto start = Clock::now();
    openAndPlay(player, "low.mp3");
    ASSERT_NE(waitUntilSounding(low, start, 500ms), "");

    // Opened again, as a second click on the same word does.
    const auto again = Clock::now();
    openAndPlay(player, "low.mp3");
    const std::string reopened = waitUntilSounding(low, again, 500ms);
    ASSERT_NE(reopened, "");
    EXPECT_LT(blocksOf(reopened).front().position, 50ms);

    // Played again without reopening. A flushing seek is done with the old
    // buffers when it returns, so whatever sounds after Play is new.
    player.Play();
    const auto replayed = Clock::now();
    ASSERT_NE(waitUntilSounding(low, replayed), "");
    EXPECT_LT(blocksOf(reopened, replayed).front().position, 50ms);
}

TEST_F(ClipPlayer, TwoPlayersAreIndependent)
{
    MediaPlayer one(nullptr, testSink);
    MediaPlayer two(nullptr, testSink);
    const auto start = Clock::now();
    openAndPlay(one, "low.mp3");
    openAndPlay(two, "high.mp3");
    const std::string oneSink = waitUntilSounding(low, start);
    const std::string twoSink = waitUntilSounding(high, start);
    ASSERT_NE(oneSink, "");
    ASSERT_NE(twoSink, "");

    two.Close();
    const auto closed = Clock::now();
    pump(200ms);
    EXPECT_TRUE(blocksOf(twoSink, closed).empty());
    EXPECT_GE(blocksOf(oneSink, closed).size(), 4u) << "closing one player silenced the other";

    const auto reopened = Clock::now();
    openAndPlay(two, "top.mp3");
    ASSERT_NE(waitUntilSounding(top, reopened), "");
    const std::vector<Block> oneLater = blocksOf(oneSink, reopened);
    ASSERT_FALSE(oneLater.empty()) << "opening one player silenced the other";
    EXPECT_GT(oneLater.front().position, 300ms) << "the other player started again";
    EXPECT_TRUE(one.isOpen());
}

TEST_F(ClipPlayer, TheEndOfAClipIsNotifiedOnTheGuiThreadAndTheClipStaysOpen)
{
    MediaPlayer player(nullptr, testSink);
    int notices = 0;
    bool onGuiThread = true;
    QObject::connect(&player, &MediaPlayer::notified, [&] {
        ++notices;
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    });
    player.setNotify(true);
    openAndPlay(player, "short.mp3");
    ASSERT_TRUE(waitFor([&] { return notices == 1; })) << "no notice at the end of the clip";
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(player.isOpen());
    EXPECT_EQ(player.Error(), MediaPlayer::NoError);

    // The ended clip plays again from the start.
    player.Play();
    ASSERT_TRUE(waitFor([&] { return notices == 2; }));

    player.setNotify(false);
    const auto start = Clock::now();
    player.Play();
    ASSERT_NE(waitUntilSounding(shortTone, start, 300ms), "");
    pump(500ms);
    EXPECT_EQ(notices, 2) << "notified with notify off";
}

TEST_F(ClipPlayer, AReceiverOfTheNoticeMayOpenTheNextClip)
{
    MediaPlayer player(nullptr, testSink);
    QObject::connect(&player, &MediaPlayer::notified, [&] { openAndPlay(player, "high.mp3"); });
    const auto start = Clock::now();
    openAndPlay(player, "short.mp3");
    EXPECT_NE(waitUntilSounding(high, start), "");
}

TEST_F(ClipPlayer, PlayWithNothingOpenKeepsAnError)
{
    MediaPlayer player(nullptr, testSink);
    player.Play();
    EXPECT_EQ(player.Error(), MediaPlayer::NotOpen);
    EXPECT_FALSE(player.errorText().isEmpty());

    player.setFileName("missing.mp3");
    EXPECT_THROW(player.Open(), Error);
    player.Play();
    EXPECT_EQ(player.Error(), MediaPlayer::NotOpen);

    openAndPlay(player, "low.mp3");
    EXPECT_EQ(player.Error(), MediaPlayer::NoError);
    player.Close();
    player.Play();
    EXPECT_EQ(player.Error(), MediaPlayer::NotOpen);
}

// The screens pass a bare name, found in whatever folder is current at the
// time of the click; names carry spaces, Chinese and characters URIs escape.
TEST_F(ClipPlayer, NamesAreFoundInTheFolderCurrentAtEachOpen)
{
    const QString name = QStringLiteral("单词 apple #1 100%.mp3");
    QDir here;
    ASSERT_TRUE(here.mkdir("one") && here.mkdir("two"));
    ASSERT_TRUE(QFile::copy("low.mp3", "one/" + name) && QFile::copy("high.mp3", "two/" + name));

    MediaPlayer player(nullptr, testSink);
    QDir::setCurrent("one");
    auto start = Clock::now();
    openAndPlay(player, name);
    EXPECT_NE(waitUntilSounding(low, start), "");

    QDir::setCurrent("../two");
    start = Clock::now();
    openAndPlay(player, name);
    EXPECT_NE(waitUntilSounding(high, start), "");
}

TEST_F(ClipPlayer, ClicksLeaveNoFilesOrThreadsBehind)
{
    MediaPlayer player(nullptr, testSink);
    const auto click = [&](int n) {
        openAndPlay(player, n % 2 ? "low.mp3" : "high.mp3");
        pump(2ms);
    };
    const auto settle = [&] {
        player.Close();
        pump(300ms);
    };
    // The first clicks load the plug-ins and fill GStreamer's thread pool.
    for (int n = 0; n < 10; ++n)
        click(n);
    settle();
    const int files = countEntries("/proc/self/fd");
    const int threads = countEntries("/proc/self/task");

    for (int n = 0; n < 200; ++n)
        click(n);
    settle();
    // Slack for idle threads GStreamer's pool keeps for a while; a leak would
    // be counted in hundreds.
    EXPECT_LE(countEntries("/proc/self/fd"), files + 2);
    EXPECT_LE(countEntries("/proc/self/task"), threads + 4);
}

// A second MP3 decoder, registered (in main) at a rank above mpg123audiodec's
// own, as another installed decoder may be. It decodes nothing.
struct OtherDecoder {
    GstElement element;
};
struct OtherDecoderClass {
    GstElementClass parent;
};
G_DEFINE_TYPE(OtherDecoder, other_decoder, GST_TYPE_ELEMENT)

void other_decoder_class_init(OtherDecoderClass* decoderClass)
{
    auto* elementClass = GST_ELEMENT_CLASS(decoderClass);
    gst_element_class_set_static_metadata(elementClass, "Other MP3 decoder", "Codec/Decoder/Audio",
        "Stands in for another installed MP3 decoder", "tests");
    GstCaps* mp3 = gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3");
    gst_element_class_add_pad_template(elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, mp3));
    GstCaps* raw = gst_caps_from_string("audio/x-raw");
    gst_element_class_add_pad_template(elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, raw));
    gst_caps_unref(mp3);
    gst_caps_unref(raw);
}

void other_decoder_init(OtherDecoder*) { }

constexpr guint otherDecoderRank = GST_RANK_PRIMARY + 50;

TEST_F(ClipPlayer, Mpg123IsPreferredOverOtherMp3Decoders)
{
    const auto rank = [](const char* name) {
        GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name);
        const guint found = feature ? gst_plugin_feature_get_rank(feature) : 0;
        if (feature)
            gst_object_unref(feature);
        return found;
    };
    ASSERT_EQ(rank("other_mp3_decoder"), otherDecoderRank);
    EXPECT_GT(rank("mpg123audiodec"), otherDecoderRank);

    MediaPlayer player(nullptr, testSink);
    const auto start = Clock::now();
    openAndPlay(player, "low.mp3");
    EXPECT_NE(waitUntilSounding(low, start), "");
}

// The real output, in a child process with its own sound-server address.
struct ChildResult {
    int exitCode;
    QString output;
};

ChildResult playOnRealOutput(const QString& pulseServer, const QString& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", pulseServer);
    environment.insert("HOME", home);
    environment.insert("XDG_RUNTIME_DIR", home);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { "--play-on-real-output", "short.mp3" });
    child.waitForFinished(60'000);
    return { child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()) };
}

TEST_F(ClipPlayer, WithNoSoundServerOpenFailsWithItsText)
{
    const ChildResult result = playOnRealOutput("unix:" + folder.filePath("no-server"), folder.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output.trimmed(),
        "Open failed: Cannot open clip \"" + QDir(folder.path()).filePath("short.mp3") + "\". Failed to connect: Connection refused.");
}

TEST_F(ClipPlayer, PlaysToTheEndOnAPulseAudioServer)
{
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio.isEmpty())
        GTEST_SKIP() << "no pulseaudio here";
    const QString socket = folder.filePath("native");
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", folder.path());
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    server.setProcessEnvironment(environment);
    server.start(pulseaudio, { "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--disable-shm=yes", "-L", "module-null-sink sink_name=clips",
        "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1" });
    ASSERT_TRUE(waitFor([&] { return QFile::exists(socket); }, 10s)) << "the sound server did not start";

    const ChildResult result = playOnRealOutput("unix:" + socket, folder.path());
    server.terminate();
    server.waitForFinished();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output.trimmed(), "Played to the end");
}

// The child's side: opens and plays a clip on the real output and says how it went.
int playOnRealOutput(const QString& file)
{
    MediaPlayer player;
    bool ended = false;
    QObject::connect(&player, &MediaPlayer::notified, [&] { ended = true; });
    player.setFileName(file);
    try {
        player.Open();
    } catch (const Error& e) {
        std::cout << "Open failed: " << e.what() << std::endl;
        return 1;
    }
    player.Play();
    if (!waitFor([&] { return ended; }, 10s)) {
        std::cout << "No end: " << player.errorText().toStdString() << std::endl;
        return 2;
    }
    std::cout << "Played to the end" << std::endl;
    return 0;
}

const TestMain testMain({
    .application = TestApplication::Core,
    // The expected texts are GStreamer's own, untranslated.
    .cLocale = true,
    // The other decoder is there before the media system is initialised, as an installed one would be.
    .setUp = [] {
        gst_init(nullptr, nullptr);
        gst_element_register(nullptr, "other_mp3_decoder", otherDecoderRank, other_decoder_get_type());
        MediaPlayer::initialise();
        Handoffs::install();
    },
    .modes = {{"--play-on-real-output", [](const QStringList& arguments) { return playOnRealOutput(arguments.value(0)); }}},
});

} // namespace
