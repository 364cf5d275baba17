#pragma once

#include <QImage>
#include <QString>

#include <limits>

// Loads a picture, choosing the decoder by the name's extension (case ignored):
// "jpg"/"jpeg" through libjpeg, "bmp" through the bitmap decoder.
// A plain name is opened relative to the current working directory at the time
// of the call; a name starting with ":/" is a picture stored with the program.
// Returns the whole decoded picture (Format_RGB32) or throws Error:
//   "Unknown picture file extension (.%s)"   (checked before the file is opened)
//   "Cannot open file "%s". %s"   (full path, the system's reason, "Not a regular
//                                  file." or that the file system stopped answering;
//                                  see readWholeFile)
//   "JPEG error #%d"              (libjpeg's message code; warnings count as damage,
//                                  a header declaring over 50 megapixels is
//                                  refused as JERR_IMAGE_TOO_BIG, a picture sent
//                                  in over 500 scans as JERR_BAD_PROGRESSION)
//   "Cannot read bitmap "%s"."    (the name as given)
QImage loadPicture(const QString& name);

// Begins decoding a picture stored with the program (a ":/" name; others are
// ignored) on another thread; the next loadPicture of that name takes the
// result, or its error. Stored pictures never change, so an early decode
// gives what a later one would.
void preparePicture(const QString& name);

// The JPEG decoder alone, on the file's bytes: loadPicture's result and errors.
// A lower pixel limit lets a fuzzer spend its time on the decoder's logic
// rather than on filling pictures of the largest size allowed.
QImage decodeJpeg(const QByteArray& data, qint64 pixelLimit = std::numeric_limits<qint64>::max());
