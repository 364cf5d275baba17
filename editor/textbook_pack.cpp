/*
 * Turns a textbook folder into one zip file and unpacks such a file into an empty folder. For
 * packing, the folder is checked and its files listed before anything is written; the zip then
 * grows under a temporary name, is opened again as a test, flushed and renamed over the target,
 * and each step relies on the one before. Unpacking reads entry by entry and takes back its files
 * if one fails. Failures travel as exceptions, and packCommand turns their type into an exit
 * status.
 */
#include "editor/textbook_pack.h"

#include "editor/content_document.h"
#include "platform/files/pack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Frees an archive without writing it, so an exception thrown before zip_close drops the entries
// added so far.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

// Reads errno, so call it before anything else that may change it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The bytes live only as long as the returned array: callers use constData() within the same
// expression.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// What goes into the pack, in its order after the type entry: the content
// file, if any, then the pictures and the clips, each by name.
QStringList filesToPack(const QString& folder)
{
    ContentDocument document;
    try {
        document.open(folder);
    } catch (const Error& e) {
        // Rethrown as FolderRefused so that packCommand answers 2 (the folder is at fault) and not
        // 1.
        throw FolderRefused(e.what());
    }
    if (const QStringList problems = document.allProblems(); !problems.isEmpty())
        throw FolderRefused(problems.join(QStringLiteral("; ")).toStdString());
    // A book being made is saved, but a pupil gets only a whole one.
    if (const QString missing = missingClipsLine(document.missingClips()); !missing.isEmpty())
        throw FolderRefused(missing.toStdString());
    const QStringList media = document.pictures() + document.clips();
    if (media.isEmpty())
        throw FolderRefused("the folder holds no page pictures (JPEG) or clips (MP3)");
    QStringList names;
    if (QFileInfo::exists(document.filePath()))
        names << QString::fromLatin1(contentFileName);
    for (const QString& name : media) {
        // A file of exactly the limit passes. The shift by 20 turns bytes into MB for the message:
        // 67108864 would show as 64.
        if (QFileInfo(QDir(folder).filePath(name)).size() > maxWholeFileSize)
            throw FolderRefused(QStringLiteral("%1 is larger than the %2 MB a textbook's file may be")
                                    .arg(name)
                                    .arg(maxWholeFileSize >> 20)
                                    .toStdString());
        names << name;
    }
    return names;
}

// The text belongs to the archive, so it is copied into the exception before unwinding lets
// Discard free it.
[[noreturn]] void cannotWrite(zip_t* archive)
{
    throw Error(QString::fromLocal8Bit(zip_error_strerror(zip_get_error(archive))).toStdString());
}

// Takes over the source: the archive owns it once zip_file_add succeeds, but after a failure it is
// still ours to free. A null source means that making it failed, with the reason kept in the
// archive.
void add(zip_t* archive, const char* name, zip_source_t* source, zip_int32_t method)
{
    if (!source)
        cannotWrite(archive);
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        cannotWrite(archive);
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), method, 0) != 0)
        cannotWrite(archive);
}

// Writes the pack into `path`, an empty file. libzip writes a file of its
// own beside it and renames that over it.
void writeZip(const QString& path, const QString& folder, const QStringList& names)
{
    int code = 0;
    Archive archive(zip_open(encoded(path).constData(), ZIP_TRUNCATE, &code));
    if (!archive) {
        // There is no archive to ask when zip_open fails, so the reason is built from the code,
        // and copied before zip_error_fini frees it.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error(reason);
    }
    // The last 0 tells libzip not to free packType. It does not copy the bytes either, so they
    // must last until zip_close.
    add(archive.get(), packTypeEntry, zip_source_buffer(archive.get(), packType, std::strlen(packType), 0),
        ZIP_CM_STORE);
    for (const QString& name : names) {
        const bool text = name == QLatin1String(contentFileName);
        add(archive.get(), name.toUtf8().constData(),
            zip_source_file(archive.get(), encoded(QDir(folder).filePath(name)).constData(), 0, -1),
            text ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
    }
    // The files' contents are read and written here, so an unreadable picture can fail this late.
    // A failed close leaves the archive open for its error to be read and for Discard to free; a
    // successful one has freed it, hence the release below.
    if (zip_close(archive.get()) != 0)
        cannotWrite(archive.get());
    archive.release();  // closed
}

// A new file beside `target`, with the mode the target has or a new file would get.
QString createBeside(const QString& target)
{
    struct stat old {};
    const bool replacing = ::stat(encoded(target).constData(), &old) == 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The number is written in base 36, so the name gains at most seven characters for it:
        // 4294967295 gives "1z141z3". Staying in the target's folder lets the later rename replace
        // it in one step.
        const QString path = QStringLiteral("%1.%2.part").arg(target).arg(QRandomGenerator::global()->generate(), 0, 36);
        // O_EXCL makes sure the file is new. A name already taken is tried again with another
        // number, up to ten times; other errors end the search.
        const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw Error(systemReason().toStdString());
        // The umask has trimmed the mode given to open; fchmod sets the old one exactly.
        if (replacing)
            ::fchmod(fd, old.st_mode & 07777);
        ::close(fd);
        return path;
    }
    throw Error(std::strerror(EEXIST));
}

// Serves folders as well as files, since fsync accepts a descriptor opened for reading.
void syncToDisk(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw Error(systemReason().toStdString());
}

// Removes a file unless dismissed: what a failed write leaves behind.
class Leftover {
public:
    explicit Leftover(QString path) : path_(std::move(path)) {}
    ~Leftover()
    {
        if (!path_.isEmpty())
            ::unlink(encoded(path_).constData());
    }
    void dismiss() { path_.clear(); }

private:
    QString path_;
};

// Creates the file relative to the open folder and refuses a name that exists. Empty data gives an
// empty file: the loop is skipped and 0 equals 0.
void writeFile(int folder, const QString& name, const QByteArray& data)
{
    const FileDescriptor file(
        ::openat(folder, encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    qsizetype written = 0;
    while (file.get() >= 0 && written < data.size()) {
        // A write may take only part: if 6 of 10 bytes go, the next starts at 6 with 4 left. An
        // interrupted one adds 0 and is repeated.
        const ssize_t put = ::write(file.get(), data.constData() + written, size_t(data.size() - written));
        if (put < 0 && errno != EINTR)
            break;
        written += std::max<ssize_t>(put, 0);
    }
    if (file.get() >= 0 && written == data.size())
        return;
    // Taken before unlinkat can change errno.
    const QString reason = systemReason();
    // If the open failed, a file of that name may be someone else's and must stay.
    if (file.get() >= 0)
        ::unlinkat(folder, encoded(name).constData(), 0);
    throw Error(QStringLiteral("%1: %2").arg(name, reason).toStdString());
}

} // namespace

void writePack(const QString& folder, const QString& target)
{
    if (!QFileInfo(folder).isDir())
        throw FolderRefused(QStringLiteral("\"%1\" is not a folder").arg(folder).toStdString());
    const QStringList names = filesToPack(folder);
    const QString temporary = createBeside(QFileInfo(target).absoluteFilePath());
    Leftover leftover(temporary);
    writeZip(temporary, folder, names);
    try {
        // Opened only for its checks; the result is dropped.
        Pack::open(temporary);
    } catch (const Error& e) {
        throw Error(std::string("the pack written does not open: ") + e.what());
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file. Syncing the folder afterwards makes the rename itself last.
    syncToDisk(temporary);
    if (::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        throw Error(systemReason().toStdString());
    leftover.dismiss();
    syncToDisk(QFileInfo(target).absolutePath());
}

void unpackPack(const QString& packPath, const QString& folder)
{
    // Opened first, so a bad pack fails before the folder is touched.
    const auto pack = Pack::open(packPath);
    const QDir empty(folder);
    if (!empty.exists())
        throw Error(QStringLiteral("\"%1\" is not a folder").arg(folder).toStdString());
    if (!empty.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        throw Error(QStringLiteral("the folder \"%1\" is not empty").arg(folder).toStdString());
    const FileDescriptor into(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (into.get() < 0)
        throw Error(QStringLiteral("\"%1\": %2").arg(folder, systemReason()).toStdString());
    // Holds finished files only; writeFile removes the one it fails on.
    QStringList written;
    try {
        for (const QString& name : pack->names()) {
            const WholeFile file = pack->read(name);
            if (!file.data)
                throw Error(cannotOpenFile(file.path, file.failure).toStdString());
            writeFile(into.get(), name, *file.data);
            written << name;
        }
    } catch (...) {
        for (const QString& name : written)
            ::unlinkat(into.get(), encoded(name).constData(), 0);
        throw;
    }
}

int packCommand(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Four arguments: the program, --pack, the folder and the file.
    if (arguments.size() != 4 || !arguments[3].endsWith(QLatin1String(packSuffix))) {
        std::cerr << "usage: pelomi-editor --pack FOLDER FILE" << packSuffix << std::endl;
        return 2;
    }
    const QString& target = arguments[3];
    try {
        writePack(arguments[2], target);
        return 0;
    } catch (const Error& e) {
        std::cerr << "pelomi-editor: 无法制作课本包 \"" << target.toStdString() << "\"：" << e.what() << std::endl;
        // FolderRefused is an Error too, so one handler catches both and the cast tells them
        // apart.
        return dynamic_cast<const FolderRefused*>(&e) ? 2 : 1;
    }
}
