#include "importer/track.h"

#include "platform/files/error.h"
#include "platform/voice/media.h"

#include <QFile>

#include <gst/app/gstappsrc.h>

#include <optional>
#include <string>

namespace {

// Decoding or encoding a page's recording takes a second or two; this only
// stops a wedged plug-in from holding the editor for ever.
constexpr GstClockTime mediaTimeout = 120 * GST_SECOND;
constexpr int clipBitrate = 64;  // kbit/s: a mono voice at 22 kHz sounds clean at this rate

// Runs the pipeline to its end. Returns nothing when it got there, or else
// the media system's reason.
std::optional<std::string> runToEnd(GstElement* pipeline)
{
    // A refusal to start leaves its reason on the bus, as a later failure does.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstPointer<GstBus> bus(gst_element_get_bus(pipeline));
    MessagePointer message(gst_bus_timed_pop_filtered(bus.get(), mediaTimeout,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (!message)
        return "the media system did not finish within two minutes";
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
        return std::nullopt;
    return errorText(message.get());
}

// What the decoding pipeline gathers on its streaming thread.
struct Decoding {
    GstElement* convert = nullptr;
    Track track{{}, trackRate};
    bool streamFound = false;  // decodebin knew the file, sound or not
    bool soundFound = false;
    bool tooLong = false;
};

void linkSound(GstElement*, GstPad* pad, gpointer data)
{
    auto* decoding = static_cast<Decoding*>(data);
    decoding->streamFound = true;
    CapsPointer caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const gchar* kind = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
    if (decoding->soundFound || !g_str_has_prefix(kind, "audio/"))
        return;
    GstPad* sink = gst_element_get_static_pad(decoding->convert, "sink");
    decoding->soundFound = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
}

GstFlowReturn takeSamples(GstAppSink* sink, gpointer data)
{
    auto* decoding = static_cast<Decoding*>(data);
    const bool more = pullBytes(sink, [decoding](const guint8* bytes, gsize size) {
        const auto* samples = reinterpret_cast<const float*>(bytes);
        decoding->track.samples.insert(decoding->track.samples.end(), samples, samples + size / sizeof(float));
    });
    if (!more)
        return GST_FLOW_EOS;
    decoding->tooLong = qint64(decoding->track.samples.size()) > longestTrack;
    return decoding->tooLong ? GST_FLOW_ERROR : GST_FLOW_OK;
}

// The bytes lamemp3enc hands on, in order: the MP3 file.
GstFlowReturn takeBytes(GstAppSink* sink, gpointer data)
{
    auto* mp3 = static_cast<QByteArray*>(data);
    const bool more = pullBytes(sink, [mp3](const guint8* bytes, gsize size) {
        mp3->append(reinterpret_cast<const char*>(bytes), qsizetype(size));
    });
    return more ? GST_FLOW_OK : GST_FLOW_EOS;
}

} // namespace

Track decodeTrack(const QString& path)
{
    initialiseMedia();
    const std::string name = path.toStdString();
    GstPointer<GstElement> pipeline(gst_pipeline_new("decode-track"));
    GstElement* source = addElement(pipeline.get(), "filesrc");
    GstElement* decode = addElement(pipeline.get(), "decodebin");
    Decoding decoding;
    decoding.convert = addElement(pipeline.get(), "audioconvert");
    GstElement* resample = addElement(pipeline.get(), "audioresample");
    GstElement* sink = addElement(pipeline.get(), "appsink");
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    g_object_set(sink, "caps", trackCaps(trackRate).get(), "sync", FALSE, nullptr);
    linkInOrder({source, decode});
    linkInOrder({decoding.convert, resample, sink});
    callOnEachSample(sink, takeSamples, &decoding);
    g_signal_connect(decode, "pad-added", G_CALLBACK(linkSound), &decoding);

    const std::optional<std::string> failure = runToEnd(pipeline.get());
    if (decoding.tooLong)
        throw Error("The recording \"" + name + "\" is longer than 20 minutes, too long for one page.");
    // A picture or a film without sound is read, but holds nothing to cut.
    if (failure && (decoding.soundFound || !decoding.streamFound))
        throw Error("Cannot read the recording \"" + name + "\": " + *failure);
    if (decoding.track.samples.empty())
        throw Error("The file \"" + name + "\" holds no sound.");
    return std::move(decoding.track);
}

QByteArray encodeMp3(const Track& track, qint64 begin, qint64 end)
{
    checkStretch(track, begin, end);
    initialiseMedia();
    GstPointer<GstElement> pipeline(gst_pipeline_new("encode-clip"));
    GstElement* source = addElement(pipeline.get(), "appsrc");
    GstElement* convert = addElement(pipeline.get(), "audioconvert");
    // MP3 knows rates up to 48 kHz only.
    GstElement* resample = addElement(pipeline.get(), "audioresample");
    GstElement* encoder = addElement(pipeline.get(), "lamemp3enc");
    GstElement* sink = addElement(pipeline.get(), "appsink");
    g_object_set(source, "caps", trackCaps(track.rate).get(), "format", GST_FORMAT_TIME, nullptr);
    // Constant bit rate: players then know a clip's length without reading it all.
    gst_util_set_object_arg(G_OBJECT(encoder), "target", "bitrate");
    g_object_set(encoder, "bitrate", clipBitrate, "cbr", TRUE, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    linkInOrder({source, convert, resample, encoder, sink});
    QByteArray mp3;
    callOnEachSample(sink, takeBytes, &mp3);

    const gsize bytes = gsize(end - begin) * sizeof(float);
    GstBuffer* buffer = gst_buffer_new_memdup(track.samples.data() + begin, bytes);
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(end - begin), GST_SECOND, guint64(track.rate));
    gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    if (const std::optional<std::string> failure = runToEnd(pipeline.get()))
        throw Error("Cannot encode the clip as MP3: " + *failure);
    return mp3;
}
