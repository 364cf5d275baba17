#include "platform/voice/microphone.h"

#include "platform/voice/media.h"
#include "platform/files/error.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A sound server that is there answers within milliseconds, and one that is
// not refuses the connection at once; one that keeps silent this long would
// not record either, and the teacher should not wait on it.
constexpr auto answerTime = std::chrono::seconds(1);
// Opening the source's stream is another answer or two from the same server.
constexpr auto openTime = std::chrono::seconds(2);
// Sound reaches the recording some tens of milliseconds after it is heard.
constexpr auto catchUpTime = std::chrono::milliseconds(300);
constexpr const char* clientName = "Pelomi";

Error noMicrophone(const std::string& reason) { return Error("No microphone: " + reason); }

struct MainLoopDeleter { void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); } };
struct ContextDeleter {
    void operator()(pa_context* context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// A source as the sound server describes it.
struct Source {
    bool found = false;
    std::string description;
    bool monitor = false;  // it hears what one of the server's outputs plays
};

// Questions to the sound server, on a main loop of our own, all answered
// within answerTime of connecting or not at all.
class SoundServer {
public:
    SoundServer()
        : deadline_(Clock::now() + answerTime), loop_(pa_mainloop_new()),
          context_(pa_context_new(pa_mainloop_get_api(loop_.get()), clientName))
    {
        if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            throw unreachable();
        const bool settled = runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!settled)
            throw noMicrophone("the sound system (PulseAudio) did not answer within a second.");
        if (pa_context_get_state(context_.get()) != PA_CONTEXT_READY)
            throw unreachable();
    }

    std::string defaultSource()
    {
        std::string name;
        ask(pa_context_get_server_info(context_.get(), [](pa_context*, const pa_server_info* info, void* data) {
            if (info && info->default_source_name)
                *static_cast<std::string*>(data) = info->default_source_name;
        }, &name));
        return name;
    }

    Source source(const std::string& name)
    {
        Source source;
        ask(pa_context_get_source_info_by_name(context_.get(), name.c_str(),
                                               [](pa_context*, const pa_source_info* info, int end, void* data) {
            if (end != 0 || !info)
                return;
            auto* source = static_cast<Source*>(data);
            source->found = true;
            source->description = info->description ? info->description : "";
            source->monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        }, &source));
        return source;
    }

private:
    Error unreachable() const
    {
        return noMicrophone(std::string("the sound system (PulseAudio) cannot be reached: ")
                            + pa_strerror(pa_context_errno(context_.get())) + ".");
    }

    // Runs the loop until `done`; false at the deadline or when the loop fails.
    template <typename Done>
    bool runUntil(Done done)
    {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
            if (left.count() <= 0 || pa_mainloop_prepare(loop_.get(), int(left.count())) < 0
                || pa_mainloop_poll(loop_.get()) < 0 || pa_mainloop_dispatch(loop_.get()) < 0)
                return false;
        }
        return true;
    }

    void ask(pa_operation* operation)
    {
        if (!operation)
            throw unreachable();
        const bool answered = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!answered)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (!answered || pa_context_get_state(context_.get()) != PA_CONTEXT_READY)
            throw noMicrophone("the sound system (PulseAudio) stopped answering.");
    }

    Clock::time_point deadline_;
    std::unique_ptr<pa_mainloop, MainLoopDeleter> loop_;
    std::unique_ptr<pa_context, ContextDeleter> context_;
};

// The source to record from: the one asked for, or the server's default,
// provided it hears the room rather than the computer's own output.
std::string microphoneSource(const std::string& asked)
{
    SoundServer server;
    const std::string name = asked.empty() ? server.defaultSource() : asked;
    if (name.empty())
        throw noMicrophone("the sound system (PulseAudio) has no input to record from.");
    const Source source = server.source(name);
    if (!source.found)
        throw noMicrophone("the sound system (PulseAudio) has no input named \"" + name + "\".");
    if (source.monitor)
        throw noMicrophone("the sound system's input \"" + name + "\" (" + source.description
                           + ") only hears what the computer plays.");
    return name;
}

// What the microphone has heard so far, written by GStreamer's thread.
struct Heard {
    std::mutex mutex;
    std::vector<float> samples;
};

GstFlowReturn keepSamples(GstAppSink* sink, gpointer data)
{
    auto* heard = static_cast<Heard*>(data);
    const bool more = pullBytes(sink, [heard](const guint8* bytes, gsize size) {
        const auto* samples = reinterpret_cast<const float*>(bytes);
        const std::lock_guard lock(heard->mutex);
        const size_t room = size_t(longestTrack) - std::min(heard->samples.size(), size_t(longestTrack));
        heard->samples.insert(heard->samples.end(), samples, samples + std::min(room, size / sizeof(float)));
    });
    return more ? GST_FLOW_OK : GST_FLOW_EOS;
}

// Waits until the input's stream is open (its sound's format agreed with the
// server); returns the media system's reason when it is not.
std::optional<std::string> awaitOpen(GstElement* pipeline, GstElement* input)
{
    GstPointer<GstBus> bus(gst_element_get_bus(pipeline));
    GstPointer<GstPad> pad(gst_element_get_static_pad(input, "src"));
    const auto deadline = Clock::now() + openTime;
    while (!gst_pad_has_current_caps(pad.get())) {
        if (Clock::now() > deadline)
            return "the sound system (PulseAudio) did not open its input within two seconds.";
        MessagePointer error(gst_bus_timed_pop_filtered(bus.get(), 10 * GST_MSECOND, GST_MESSAGE_ERROR));
        if (error)
            return errorText(error.get());
    }
    return std::nullopt;
}

// Waits, a moment at most, until what was heard up to PRESSED has arrived, so
// that a press right after the last word does not cut it off.
void catchUp(Heard& heard, Clock::time_point opened, Clock::time_point pressed)
{
    const auto said = std::min(size_t(std::chrono::duration<double>(pressed - opened).count() * trackRate),
                               size_t(longestTrack));
    while (Clock::now() < pressed + catchUpTime) {
        {
            const std::lock_guard lock(heard.mutex);
            if (heard.samples.size() >= said)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

struct Microphone::Recording {
    ~Recording()
    {
        if (pipeline)
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }

    GstPointer<GstElement> pipeline;
    Heard heard;
    Clock::time_point opened;  // when the input began to give its sound
};

Microphone::Microphone(QString device) : device_(std::move(device)) {}

Microphone::~Microphone() = default;

void Microphone::start()
{
    if (recording_)
        return;
    const std::string source = microphoneSource(device_.toStdString());
    initialiseMedia();
    auto recording = std::make_unique<Recording>();
    recording->pipeline.reset(gst_pipeline_new("microphone"));
    GstElement* pipeline = recording->pipeline.get();
    GstElement* input = addElement(pipeline, "pulsesrc");
    GstElement* convert = addElement(pipeline, "audioconvert");
    GstElement* resample = addElement(pipeline, "audioresample");
    GstElement* sink = addElement(pipeline, "appsink");
    g_object_set(input, "device", source.c_str(), "client-name", clientName, nullptr);
    g_object_set(sink, "caps", trackCaps(trackRate).get(), "sync", FALSE, nullptr);
    linkInOrder({input, convert, resample, sink});
    callOnEachSample(sink, keepSamples, &recording->heard);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (const std::optional<std::string> failure = awaitOpen(pipeline, input))
        throw noMicrophone(*failure);
    recording->opened = Clock::now();
    recording_ = std::move(recording);
}

Track Microphone::stop()
{
    if (!recording_)
        return {{}, trackRate};
    const std::unique_ptr<Recording> recording = std::move(recording_);
    GstElement* pipeline = recording->pipeline.get();
    catchUp(recording->heard, recording->opened, Clock::now());
    // Then stopped at once: an end of stream sent in would wait for the
    // source's next sound, which a quiet or suspended input may never give.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstPointer<GstBus> bus(gst_element_get_bus(pipeline));
    MessagePointer message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (message)
        throw Error("The recording from the microphone failed: " + errorText(message.get()));
    const std::lock_guard lock(recording->heard.mutex);
    return {std::move(recording->heard.samples), trackRate};
}

bool Microphone::isRecording() const { return bool(recording_); }

std::string Microphone::missing() const
{
    try {
        microphoneSource(device_.toStdString());
    } catch (const Error& refusal) {
        return refusal.what();
    }
    return {};
}
