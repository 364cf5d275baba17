#pragma once

// A textbook pack: one file that stands in for a textbook folder. It is a zip
// file whose first entry, "mimetype", is stored uncompressed and holds
// packType, so that the type shows in the file's first bytes (the entry's name
// at offset 30, its text right after, where shared-mime-info looks, as for
// EPUB and OpenDocument files). The content file, page pictures and clips
// follow at the top level under bare names, stored or deflated. They are
// read in place, each whole when it is needed: nothing is extracted and
// nothing is written.

#include "platform/files/whole_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct zip;

// The type's name: the mimetype entry's text, and the type the desktop knows
// (the build reads it from here for the desktop's files).
inline constexpr char packType[] = "application/x-pelomi-textbook";
inline constexpr char packTypeEntry[] = "mimetype";
// How a pack's name ends: a textbook so named on the command line is a pack.
inline constexpr char packSuffix[] = ".pelomi";
// A textbook uses at most about 1,400 files (the reading screens' 55 entries,
// each a picture and up to 24 clips). libzip keeps some 300 bytes for each
// entry and reads the whole directory when it opens a zip file, so a pack
// declaring more entries than this is refused before libzip reads it.
inline constexpr std::uint64_t maxPackEntries = 10000;

class Pack {
public:
    // Opens the pack at path and checks it as a whole: a regular file (a named
    // pipe is not waited on), a zip file of at most maxPackEntries entries, the
    // type entry first, and every other entry under a bare file name of its
    // own. Throws Error with the reason, one line naming the entry at fault.
    // Reads the zip file's directory and its first bytes, nothing else.
    static std::shared_ptr<const Pack> open(const QString& path);

    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;
    ~Pack();

    // Absolute.
    const QString& path() const { return path_; }
    // One of its files as the messages name it: the pack's path, then "/NAME".
    QString pathOf(const QString& name) const;
    // Its files' names (the type entry is none of them), in the pack's order.
    const QStringList& names() const { return names_; }

    // Reads one file whole; safe from any thread. Refused before any of it is
    // read: a symbolic link, an encrypted file, one compressed by a method
    // other than deflate, one whose declared size is over sizeLimit.
    // At most the declared size and one byte more are inflated, so a file
    // whose data is longer or shorter than it declares, or fails its
    // checksum, fails without filling memory. A lower limit lets a fuzzer
    // spend its time on the reading rather than on inflating large files.
    WholeFile read(const QString& name, qint64 sizeLimit = maxWholeFileSize) const;

private:
    Pack(QString path, zip* archive, QStringList names, std::unordered_map<std::string, std::uint64_t> files);

    QString path_;
    zip* archive_;
    QStringList names_;
    std::unordered_map<std::string, std::uint64_t> files_;  // name to libzip's index
    mutable std::mutex reading_;  // libzip's archive is not safe across threads
};

// The pack that stands in for the textbook folder for the whole run, if any:
// readWholeFile reads bare names from it. Set before any reading starts.
void useTextbookPack(std::shared_ptr<const Pack> pack);
std::shared_ptr<const Pack> textbookPack();
