#pragma once

#include <QByteArray>

// Whether a Flash movie's bytes are whole: a Flash signature, and as many bytes
// (inflated, for a compressed movie) as its header declares. Ruffle shows a
// cut-off movie as a blank stage rather than failing, so the player checks first.
// LZMA-compressed movies (ZWS) are checked for their header only.
bool isWholeSwf(const QByteArray& movie);
