#pragma once

#include <QByteArray>
#include <QImage>

// Encodes a picture as a baseline JPEG (RGB, chroma halved both ways, as
// cameras and scanners write pages) through libjpeg, at QUALITY (1 to 100).
// Transparent pixels are written as their colour, without the alpha.
// Throws Error "Cannot write a JPEG: ..." for an empty picture, a quality out
// of range, or libjpeg's failure ("JPEG error #%d", its message code).
QByteArray encodeJpeg(const QImage& picture, int quality = 90);
