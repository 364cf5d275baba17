/*
 * Checks how readFlashSettings turns a text of Name=Value lines, between a header and End, into
 * the JSON settings for Ruffle. One test reads the stream built into the program, one reads a
 * hand-written stream with other values, and one damages the built-in stream in a single way at a
 * time and expects an Error.
 */
#include "games/flash_settings.h"
#include "platform/files/error.h"
#include "platform/objects/flash_config.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The view points into flashSettings and copies nothing, so a test that edits the stream must take
// its own copy first.
QByteArrayView stored()
{
    return QByteArrayView(flashSettings.data(), qsizetype(flashSettings.size()));
}

TEST(FlashSettings, TheGameScreensSettingsMapOntoRuffle)
{
    // JSON objects compare by name and value, so the order of the members here does not matter.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "wmode": "window", "quality": "high", "scale": "showAll",
        "allowNetworking": "all", "allowFullscreen": false })").object();
    EXPECT_EQ(readFlashSettings(stored()), expected);
}

TEST(FlashSettings, EachValueMapsOntoRuffles)
{
    // Every value differs from the built-in stream's, so a reader that ignored its input would
    // fail here. Spelling changes on the way: ScaleMode=NoBorder becomes "scale": "noBorder".
    const QByteArray stream = "PelomiProperties 1\n"
                              "AllowFullScreen=true\n"
                              "ScaleMode=NoBorder\n"
                              "Quality=Low\n"
                              "WMode=Transparent\n"
                              "AllowNetworking=none\n"
                              "End\n";
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "wmode": "transparent", "quality": "low", "scale": "noBorder",
        "allowNetworking": "none", "allowFullscreen": true })").object();
    EXPECT_EQ(readFlashSettings(stream), expected);
}

// Each damage applied to the stored stream: {text to find, its replacement}.
TEST(FlashSettings, ADamagedStreamIsRefused)
{
    const std::pair<const char*, const char*> damages[] = {
        {"PelomiProperties 1\n", ""},                  // no header
        {"PelomiProperties 1", "PelomiProperties 2"},  // another version
        {"End\n", ""},                                 // cut short
        {"End\n", "End"},                              // last line unfinished
        {"End\n", "End\nWMode=Window\n"},              // text after End
        {"Quality=High\n", ""},                        // a property missing
        {"Quality=High\n", "Quality=High\nQuality=Low\n"}, // twice
        {"Quality=High", "Quality=high"},              // names and values are exact
        {"Quality=High", "Quality=Ultra"},             // unknown value
        {"ScaleMode=ShowAll", "ScaleMode="},           // empty value
        {"WMode=Window", "WMode Window"},              // not Name=Value
        {"WMode=Window", "=Window"},                   // no name
        {"WMode=Window\n", "WMode=Window\n\n"},        // empty line
        {"WMode=Window\n", "WMode=Window\r\n"},        // other line ends
        {"WMode=Window\n", "WMode=Window\nMovie=game2.swf\n"}, // unknown name
        {"AllowFullScreen=false", "AllowFullScreen=0"},
        {"AllowNetworking=all", "AllowNetworking=all "},
    };
    for (const auto& [found, replacement] : damages) {
        // A fresh copy for each entry keeps the damages from adding up.
        QByteArray stream = stored().toByteArray();
        // If the text were not found, the stream would stay whole and be reported as wrongly
        // accepted; this shows instead that the table no longer fits the stored settings.
        ASSERT_TRUE(stream.contains(found)) << found;
        stream.replace(found, replacement);
        try {
            readFlashSettings(stream);
            // Records the failure and goes on, so one run shows every damage that gets through.
            ADD_FAILURE() << "accepted:\n" << stream.toStdString();
        } catch (const Error& error) {
            // Only the start of the message is fixed; what follows may differ with the damage.
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Flash 控件的设置已损坏")))
                << error.what();
        }
    }
    // No replacement in the table leaves an empty stream, so that case is tried here.
    EXPECT_THROW(readFlashSettings({}), Error);
}

} // namespace
