#pragma once

// A way with GStreamer for those who link it (the microphone, and the
// importer's track decoder and encoder): the media system started once, pipelines
// built of factory elements, raw sound in the importer's format.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <initializer_list>
#include <memory>
#include <string>

struct GstObjectDeleter { void operator()(gpointer object) const { gst_object_unref(object); } };
template <typename Object> using GstPointer = std::unique_ptr<Object, GstObjectDeleter>;
struct GstMessageDeleter { void operator()(GstMessage* message) const { gst_message_unref(message); } };
using MessagePointer = std::unique_ptr<GstMessage, GstMessageDeleter>;
struct GstCapsDeleter { void operator()(GstCaps* caps) const { gst_caps_unref(caps); } };
using CapsPointer = std::unique_ptr<GstCaps, GstCapsDeleter>;

// Throws Error when GStreamer cannot start; it is started once.
void initialiseMedia();

// A new element, in the pipeline, which owns it from then on. Throws Error
// naming the package to install when GStreamer has no such element.
GstElement* addElement(GstElement* pipeline, const char* factory);

// Throws Error when two neighbours cannot be linked.
void linkInOrder(std::initializer_list<GstElement*> chain);

// The raw sound the importer works in: mono 32-bit floats.
CapsPointer trackCaps(int rate);

// The reason an ERROR message gives, on one line.
std::string errorText(GstMessage* error);

// Hands the bytes of the sink's next sample to `use`; false at the stream's end.
template <typename Use>
bool pullBytes(GstAppSink* sink, Use use)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return false;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        use(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return true;
}

// The sink calls newSample(sink, its data) on its streaming thread for each sample.
void callOnEachSample(GstElement* sink, GstFlowReturn (*newSample)(GstAppSink*, gpointer), gpointer data);
