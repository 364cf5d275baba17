#pragma once

#include <QColor>

// Each sentence's own colour, by its place on the page (see sentences.h),
// shared by its hotspots: on the page and on the recording's strip alike, so
// that a clip is seen to be its sentence's. Hues step by the golden angle, so
// that neighbours always differ.
inline QColor spotColour(int sentence)
{
    return QColor::fromHsv((215 + sentence * 137) % 360, 190, 200);
}
