#include "platform/media/clip_player.h"

#include "platform/files/error.h"
#include "platform/files/whole_file.h"

#include <QSocketNotifier>

#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <variant>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// GStreamer is loaded when sound is first needed rather than linked in: linked,
// its libraries would be mapped and relocated before the menu could show.
// These are the functions this player calls, under their own names.
#define PELOMI_GSTREAMER_FUNCTIONS(F)                                                            \
    F(gst_init) F(gst_registry_get) F(gst_registry_lookup_feature) F(gst_caps_from_string)       \
    F(gst_element_factory_list_get_elements) F(gst_element_factory_list_filter)                  \
    F(gst_plugin_feature_get_rank) F(gst_plugin_feature_set_rank) F(gst_plugin_feature_list_free) \
    F(gst_mini_object_unref) F(gst_object_unref) F(gst_object_ref_sink)                          \
    F(gst_element_factory_make) F(gst_parse_bin_from_description) F(gst_element_set_state)       \
    F(gst_element_get_bus) F(gst_element_seek_simple) F(gst_element_seek) F(gst_element_query_duration) F(gst_bus_timed_pop_filtered)              \
    F(gst_bus_pop_filtered) F(gst_bus_get_pollfd) F(gst_message_parse_error)                     \
    F(g_object_set) F(g_object_get) F(g_error_free)                                              \
    F(gst_element_get_static_pad) F(gst_pad_add_probe) F(gst_pad_get_current_caps) F(gst_pad_chain) \
    F(gst_caps_get_structure) F(gst_structure_get_int) F(gst_structure_get_string)               \
    F(gst_buffer_new_allocate) F(gst_buffer_memset)

struct GStreamer {
#define PELOMI_DECLARE(name) decltype(&::name) name = nullptr;
    PELOMI_GSTREAMER_FUNCTIONS(PELOMI_DECLARE)
#undef PELOMI_DECLARE
};

// Loaded once, on whichever thread comes first; the library stays loaded.
// Throws Error, each time asked, when it cannot be loaded.
const GStreamer& gstreamer()
{
    static const std::variant<GStreamer, std::string> loaded = []() -> std::variant<GStreamer, std::string> {
        void* library = ::dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return std::string("The media system (GStreamer) cannot be loaded: ") + ::dlerror();
        GStreamer gst;
#define PELOMI_RESOLVE(name)                                                                     \
        gst.name = reinterpret_cast<decltype(gst.name)>(::dlsym(library, #name));                \
        if (!gst.name)                                                                           \
            return std::string("The media system (GStreamer) has no " #name ".");
        PELOMI_GSTREAMER_FUNCTIONS(PELOMI_RESOLVE)
#undef PELOMI_RESOLVE
        gst.gst_init(nullptr, nullptr);
        return gst;
    }();
    if (const auto* failure = std::get_if<std::string>(&loaded))
        throw Error(*failure);
    return std::get<GStreamer>(loaded);
}

// playbin's flag values (GstPlayFlags is private to the plugin): sound only,
// with the volume applied in the pipeline rather than by the sound server.
constexpr guint playAudio = 1u << 1;
constexpr guint playSoftVolume = 1u << 4;

// A clip on a local disk settles in milliseconds; this only stops a wedged
// media system from hanging the screen.
constexpr GstClockTime openBound = 10 * GST_SECOND;

// Releases the media system's handles through the loaded library.
struct Release {
    void operator()(GError* error) const { gstreamer().g_error_free(error); }
    void operator()(GstMessage* message) const { gstreamer().gst_mini_object_unref(GST_MINI_OBJECT_CAST(message)); }
    void operator()(GstElement* element) const { gstreamer().gst_object_unref(element); }
};
using GErrorPtr = std::unique_ptr<GError, Release>;
using Message = std::unique_ptr<GstMessage, Release>;
using Element = std::unique_ptr<GstElement, Release>;

QString messageText(GstMessage* message)
{
    GError* raw = nullptr;
    gstreamer().gst_message_parse_error(message, &raw, nullptr);
    return QString::fromUtf8(GErrorPtr(raw)->message);
}

// decodebin takes the highest-ranked decoder and settles ties by name, so with
// libav installed avdec_mp3 would win: slower to start and much larger.
void preferMpg123()
{
    const GStreamer& gst = gstreamer();
    GstRegistry* registry = gst.gst_registry_get();
    GstPluginFeature* mpg123 = gst.gst_registry_lookup_feature(registry, "mpg123audiodec");
    if (!mpg123)
        return;
    GstCaps* mp3 = gst.gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3");
    GList* all = gst.gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE);
    GList* decoders = gst.gst_element_factory_list_filter(all, mp3, GST_PAD_SINK, FALSE);
    guint highest = GST_RANK_PRIMARY;
    for (GList* d = decoders; d; d = d->next) {
        auto* feature = static_cast<GstPluginFeature*>(d->data);
        if (feature != mpg123)
            highest = std::max(highest, gst.gst_plugin_feature_get_rank(feature));
    }
    gst.gst_plugin_feature_set_rank(mpg123, highest + 1);
    gst.gst_plugin_feature_list_free(decoders);
    gst.gst_plugin_feature_list_free(all);
    gst.gst_mini_object_unref(GST_MINI_OBJECT_CAST(mp3));
    gst.gst_object_unref(mpg123);
}

// The real output is pulsesink, not autoaudiosink: with no reachable device
// autoaudiosink falls back to a fake sink and "plays" in silence, posting only
// a warning, while pulsesink fails with the sound server's reason. Debian
// desktops run PulseAudio or PipeWire's Pulse layer, both of which it reaches.
GstElement* makeAudioSink(const QString& description)
{
    const GStreamer& gst = gstreamer();
    if (description.isEmpty()) {
        GstElement* sink = gst.gst_element_factory_make("pulsesink", nullptr);
        if (!sink)
            throw Error("The media system has no PulseAudio output (pulsesink).");
        return sink;
    }
    GError* raw = nullptr;
    GstElement* bin = gst.gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &raw);
    if (raw) {
        GErrorPtr error(raw);
        if (bin)
            gst.gst_object_unref(gst.gst_object_ref_sink(bin));
        throw Error(error->message);
    }
    return bin;
}

// The clip's bytes in an anonymous in-memory file. The media system reads
// that instead of the content folder, so once the clip has been read (off the
// GUI thread, with a time limit) no state change or close can wait on a
// stalled disk or share.
FileDescriptor inMemory(const QByteArray& data)
{
    FileDescriptor file(::memfd_create("pelomi-clip", MFD_CLOEXEC));
    if (file.get() < 0)
        throw Error(std::strerror(errno));
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t put = ::write(file.get(), data.constData() + written, size_t(data.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw Error(std::strerror(errno));
        written += put;
    }
    ::lseek(file.get(), 0, SEEK_SET);
    return file;
}

// scaletempo works on a window of its input (a stride at the current rate,
// the overlap and the search span) and, at the end of the stream, drops what
// is still in it: a slowed clip lost its last 40 ms or so, 60 ms and more of
// the slowed sound, up to a tenth of a short word's clip. Just before the
// end, the window is filled with silence, which pushes the clip's last sound
// out through the filter.
class Drain {
public:
    static void attach(GstElement* stretch)
    {
        const GStreamer& gst = gstreamer();
        GstPad* input = gst.gst_element_get_static_pad(stretch, "sink");
        gst.gst_pad_add_probe(input, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
            onInput, new Drain(stretch), [](gpointer drain) { delete static_cast<Drain*>(drain); });
        gst.gst_object_unref(input);
    }

private:
    explicit Drain(GstElement* stretch) : stretch_(stretch) { }

    // On the streaming thread, which brings buffers and the end in order.
    static GstPadProbeReturn onInput(GstPad* input, GstPadProbeInfo* info, gpointer self)
    {
        auto* drain = static_cast<Drain*>(self);
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            const GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (GST_BUFFER_PTS_IS_VALID(buffer))
                drain->end_ = GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
            return GST_PAD_PROBE_OK;
        }
        const GstEventType event = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        // A new segment (each Play seeks) starts with an empty window.
        if (event == GST_EVENT_SEGMENT)
            drain->end_ = GST_CLOCK_TIME_NONE;
        else if (event == GST_EVENT_EOS && GST_CLOCK_TIME_IS_VALID(drain->end_))
            drain->flush(input);
        return GST_PAD_PROBE_OK;
    }

    void flush(GstPad* input)
    {
        const GStreamer& gst = gstreamer();
        GstCaps* caps = gst.gst_pad_get_current_caps(input);
        if (!caps)
            return;
        const GstStructure* format = gst.gst_caps_get_structure(caps, 0);
        gint sampleRate = 0;
        gint channels = 0;
        gst.gst_structure_get_int(format, "rate", &sampleRate);
        gst.gst_structure_get_int(format, "channels", &channels);
        // scaletempo takes S16 and F32 or F64 samples, whose silence is all zero bytes.
        const char* sampleFormat = gst.gst_structure_get_string(format, "format");
        const gsize frameBytes = gsize(channels) * gsize(sampleFormat ? std::atoi(sampleFormat + 1) / 8 : 0);
        gst.gst_mini_object_unref(GST_MINI_OBJECT_CAST(caps));
        if (sampleRate <= 0 || frameBytes == 0)
            return;
        const gsize frames = gsize(windowSeconds() * sampleRate) + 1;
        GstBuffer* silence = gst.gst_buffer_new_allocate(nullptr, frames * frameBytes, nullptr);
        gst.gst_buffer_memset(silence, 0, 0, frames * frameBytes);
        GST_BUFFER_PTS(silence) = end_;
        GST_BUFFER_DURATION(silence) = frames * GST_SECOND / guint64(sampleRate);
        gst.gst_pad_chain(input, silence);
    }

    double windowSeconds() const
    {
        guint stride = 0;
        guint search = 0;
        gdouble overlap = 0;
        gdouble rate = 1;
        gstreamer().g_object_get(stretch_, "stride", &stride, "overlap", &overlap, "search", &search, "rate", &rate, nullptr);
        return (stride * std::abs(rate) + stride * overlap + search) / 1000;
    }

    GstElement* stretch_; // owns the pad this is attached to
    GstClockTime end_ = GST_CLOCK_TIME_NONE;
};

// Played at another speed, a voice keeps its pitch through scaletempo, which
// stretches the sound in time rather than resampling it.
void keepPitch(GstElement* playbin)
{
    const GStreamer& gst = gstreamer();
    GstElement* stretch = gst.gst_element_factory_make("scaletempo", nullptr);
    if (!stretch)
        throw Error("The media system has no scaletempo: install gstreamer1.0-plugins-good.");
    Drain::attach(stretch);
    gst.g_object_set(playbin, "audio-filter", stretch, nullptr);
}

Element makePipeline(const FileDescriptor& clip, const QString& sinkDescription, double rate)
{
    MediaPlayer::initialise();
    const GStreamer& gst = gstreamer();
    // Through the descriptor's name rather than fd://, so the media system
    // opens a file of its own: it reads that on demand and seeks in it, as it
    // needs to for Ogg, where fdsrc could only stream.
    const QByteArray uri = "file:///proc/self/fd/" + QByteArray::number(clip.get());
    GstElement* playbin = gst.gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        throw Error("The media system has no playbin.");
    Element pipeline(static_cast<GstElement*>(gst.gst_object_ref_sink(playbin)));
    gst.g_object_set(playbin, "uri", uri.constData(), "flags", playAudio | playSoftVolume,
        "audio-sink", makeAudioSink(sinkDescription), nullptr);
    if (rate != 1)
        keepPitch(playbin);
    return pipeline;
}

// Waits on the bus rather than with gst_element_get_state: that can report a
// failure before the error message that explains it has been posted.
void pause(GstElement* pipeline, GstBus* bus)
{
    const GStreamer& gst = gstreamer();
    const GstStateChangeReturn change = gst.gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_SUCCESS || change == GST_STATE_CHANGE_NO_PREROLL)
        return;
    const bool failed = change == GST_STATE_CHANGE_FAILURE;
    const auto awaited = GstMessageType(failed ? GST_MESSAGE_ERROR : GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE);
    const Message message(gst.gst_bus_timed_pop_filtered(bus, openBound, awaited));
    if (!message && failed)
        throw Error("The media system refused the clip without saying why.");
    if (!message)
        throw Error("The media system did not finish opening the clip within 10 seconds.");
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        throw Error(messageText(message.get()).toStdString());
}

// A picture or film is opened happily by playbin, which then plays it as
// silence: with sound only asked for, it drops every other stream.
void requireSound(GstElement* pipeline)
{
    const GStreamer& gst = gstreamer();
    gint streams = 0;
    gst.g_object_get(pipeline, "n-audio", &streams, nullptr);
    if (streams == 0)
        throw Error("The file holds no sound.");
}

// To the clip's start; at another rate than its own, that rate is set by the
// same seek, and is exact, not snapped to a key unit.
bool seekToStart(GstElement* pipeline, double rate)
{
    const GStreamer& gst = gstreamer();
    if (rate == 1)
        return gst.gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                           GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
    return gst.gst_element_seek(pipeline, rate, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

} // namespace

struct MediaPlayer::Clip {
    Clip(const QByteArray& data, const QString& sinkDescription, double rate)
        : Clip(inMemory(data), sinkDescription, rate)
    {
    }
    Clip(FileDescriptor clipFile, const QString& sinkDescription, double rate)
        : file(std::move(clipFile))
        , pipeline(makePipeline(file, sinkDescription, rate).release())
        , bus(gstreamer().gst_element_get_bus(pipeline))
        , rate(rate)
    {
    }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    ~Clip()
    {
        busWatch.reset();
        const GStreamer& gst = gstreamer();
        // Joins the streaming threads, so the clip falls silent here and now.
        gst.gst_element_set_state(pipeline, GST_STATE_NULL);
        gst.gst_object_unref(bus);
        gst.gst_object_unref(pipeline);
    }

    FileDescriptor file;  // read by the pipeline, so released after it
    GstElement* pipeline;
    GstBus* bus;
    std::unique_ptr<QSocketNotifier> busWatch;
    double rate;
    bool played = false;
};

MediaPlayer::MediaPlayer(QObject* parent, QString audioSink)
    : QObject(parent)
    , audioSink_(std::move(audioSink))
{
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            gstreamer();
            preferMpg123();
        } catch (const ::Error&) {
            // No media system: each Open says so.
        }
    });
}

// Half a second of silence: twenty MPEG-1 Layer III frames (44.1 kHz, mono,
// 128 kbit/s), each a header and zero side information, which decodes to silence.
static QByteArray silentMp3()
{
    constexpr int frameSize = 144 * 128000 / 44100;
    QByteArray frame(frameSize, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(20);
}

void MediaPlayer::warmUp()
{
    try {
        const Clip silence(silentMp3(), {}, 1);
        pause(silence.pipeline, silence.bus);
    } catch (const ::Error&) {
        // Nothing to ready: the first click will say what is wrong.
    }
}

void MediaPlayer::Open()
{
    Close();
    const WholeFile file = readWholeFile(fileName_);
    if (!file.data)
        refuse(file.path, file.failure);
    openData(*file.data, file.path);
}

void MediaPlayer::openData(const QByteArray& data, const QString& name)
{
    Close();
    try {
        auto clip = std::make_unique<Clip>(data, audioSink_, rate_);
        pause(clip->pipeline, clip->bus);
        requireSound(clip->pipeline);
        clip_ = std::move(clip);
    } catch (const ::Error& e) {
        refuse(name, QString::fromUtf8(e.what()));
    }
    watchBus();
    succeed();
}

void MediaPlayer::refuse(const QString& name, QString reason)
{
    // The system's reasons come without a full stop, the media system's with one.
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    const QString message = QStringLiteral("Cannot open clip \"%1\". %2").arg(name, reason);
    fail(OpenFailed, message);
    throw ::Error(message.toStdString());
}

void MediaPlayer::Play()
{
    const GStreamer& gst = gstreamer();
    if (!clip_) {
        fail(NotOpen, QStringLiteral("No clip is open."));
        return;
    }
    if (clip_->played && clip_->rate != 1 && !renew())
        return;
    if (!seekToStart(clip_->pipeline, clip_->rate)
        || gst.gst_element_set_state(clip_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const Message message(gst.gst_bus_pop_filtered(clip_->bus, GST_MESSAGE_ERROR));
        fail(PlaybackFailed, message ? messageText(message.get()) : QStringLiteral("The clip could not be played."));
        return;
    }
    clip_->played = true;
    succeed();
}

// scaletempo keeps what is left in its window through a seek, and would start
// the clip again with the end of its last playing: a slowed clip is played
// again through a pipeline of its own, from the same bytes in memory.
bool MediaPlayer::renew()
{
    try {
        const int copy = ::fcntl(clip_->file.get(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            throw ::Error(std::strerror(errno));
        auto fresh = std::make_unique<Clip>(FileDescriptor(copy), audioSink_, clip_->rate);
        pause(fresh->pipeline, fresh->bus);
        clip_ = std::move(fresh);
    } catch (const ::Error& e) {
        fail(PlaybackFailed, QString::fromUtf8(e.what()));
        return false;
    }
    watchBus();
    return true;
}

qint64 MediaPlayer::lengthMs() const
{
    gint64 length = 0;
    if (!clip_ || !gstreamer().gst_element_query_duration(clip_->pipeline, GST_FORMAT_TIME, &length))
        return 0;
    return length / GST_MSECOND;
}

void MediaPlayer::Close()
{
    clip_.reset();
    succeed();
}

bool MediaPlayer::isOpen() const
{
    return clip_ != nullptr;
}

// The bus's descriptor is readable while messages wait, and a socket notifier
// works with any Qt event dispatcher, GLib's or not.
void MediaPlayer::watchBus()
{
    const GStreamer& gst = gstreamer();
    GPollFD pollFd;
    gst.gst_bus_get_pollfd(clip_->bus, &pollFd);
    clip_->busWatch = std::make_unique<QSocketNotifier>(pollFd.fd, QSocketNotifier::Read);
    connect(clip_->busWatch.get(), &QSocketNotifier::activated, this, &MediaPlayer::readBus);
}

void MediaPlayer::readBus()
{
    bool ended = false;
    const auto wanted = GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    while (const Message message { gstreamer().gst_bus_pop_filtered(clip_->bus, wanted) }) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            ended = true;
        else
            fail(PlaybackFailed, messageText(message.get()));
    }
    // Last, as a receiver may well close or reopen this player.
    if (ended && notify_)
        emit notified();
}

void MediaPlayer::succeed()
{
    error_ = NoError;
    errorText_.clear();
}

void MediaPlayer::fail(ErrorCode code, const QString& text)
{
    error_ = code;
    errorText_ = text;
}
