#pragma once

#include <QColor>

// Each hotspot's own colour, by its place on the page: on the page and on the
// recording's strip alike, so that a clip is seen to be its hotspot's. Hues
// step by the golden angle, so that neighbours always differ.
inline QColor spotColour(int spot)
{
    return QColor::fromHsv((215 + spot * 137) % 360, 190, 200);
}
