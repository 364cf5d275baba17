#pragma once

// Textbook packs as the editor makes and opens them (the format: see
// platform/files/pack.h). The editor works on folders: it writes a folder as
// a pack, and opens a pack by unpacking it into an empty folder, which it
// then edits like any other; exporting writes the pack anew.

#include "platform/files/error.h"

#include <QString>

// The folder is not fit to be packed: the pack would not open or show as
// the teacher expects.
class FolderRefused : public Error {
public:
    using Error::Error;
};

// Writes the textbook folder as a pack: the type entry, the content file
// (deflated) and the folder's page pictures and clips (stored, as they do not
// shrink), all at the top level. The pack is written to a temporary file
// beside `target`, opened again as the program opens packs, and only then
// renamed over `target`: an earlier pack of that name stays whole until the
// new one is. Throws FolderRefused when the content file is damaged, a page
// could not be saved as it stands (see ContentDocument::allProblems), clips
// are still to be recorded (the message names them), the folder holds no
// pictures or clips, or one is too large; Error when the pack cannot be
// written. One line each.
void writePack(const QString& folder, const QString& target);

// Unpacks the pack's files into `folder`, which must exist and be empty.
// Every file is read with the program's checks first; on any failure the
// files written so far are removed, and Error says why in one line.
void unpackPack(const QString& pack, const QString& folder);

// pelomi-editor --pack FOLDER FILE.pelomi: writes the pack and returns the
// exit status: 0 when written, 2 when the command line or the folder is
// refused, 1 when the pack cannot be written; each failure with one line on
// standard error.
int packCommand(int argc, char** argv);
