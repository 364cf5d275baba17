/*
 * Wraps the GStreamer steps a sound pipeline is built from: start the library, add elements, link
 * them, fix the raw format and take samples. Call initialiseMedia first, since the other functions
 * need GStreamer running; failures to start, create or link are thrown as Error.
 */
#include "platform/voice/media.h"

#include "platform/files/error.h"

void initialiseMedia()
{
    // Runs on the first call only; a failure's text is kept, so later calls throw it again without
    // retrying.
    static const std::string failure = [] {
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error))
            return std::string();
        std::string text = std::string("The media system (GStreamer) cannot start: ") + error->message;
        g_error_free(error);
        return text;
    }();
    if (!failure.empty())
        throw Error(failure);
}

GstElement* addElement(GstElement* pipeline, const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw Error(std::string("The media system (GStreamer) has no ") + factory
                    + ": install gstreamer1.0-plugins-base and gstreamer1.0-plugins-good.");
    // The bin takes over the element's floating reference, so callers must not unref the returned
    // pointer.
    gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

void linkInOrder(std::initializer_list<GstElement*> chain)
{
    // Needs at least one element: {a, b, c} links a to b, then b to c.
    for (auto element = chain.begin(); element + 1 != chain.end(); ++element)
        if (!gst_element_link(element[0], element[1]))
            throw Error("The media system (GStreamer) cannot link its elements for sound.");
}

CapsPointer trackCaps(int rate)
{
    return CapsPointer(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                                           "interleaved", "channels", G_TYPE_INT, 1, "rate", G_TYPE_INT, rate, nullptr));
}

std::string errorText(GstMessage* error)
{
    GError* reason = nullptr;
    gst_message_parse_error(error, &reason, nullptr);
    std::string text = reason ? reason->message : "the media system failed without saying why";
    // Unlike g_error_free, this accepts a null reason.
    g_clear_error(&reason);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

void callOnEachSample(GstElement* sink, GstFlowReturn (*newSample)(GstAppSink*, gpointer), gpointer data)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = newSample;
    // No destroy notify is given, so the caller keeps data alive until the sink stops.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, data, nullptr);
}
