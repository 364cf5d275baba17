/*
 * Reads files whole while the caller waits no longer than a given bound. readWholeFile picks the
 * source, the pack for a bare name when one is set and the disk otherwise, and hands the reading
 * to readBounded as a callable. That runs it on a worker thread and joins its outcome to the path.
 * On the disk route errors travel as numbers until failed turns them into text.
 */
#include "platform/files/whole_file.h"

#include "platform/files/pack.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only ENOENT sets missing, which tells an absent file from an unreadable one. The path stays
// empty because readBounded supplies it.
WholeFile failed(int error)
{
    return {{}, std::nullopt, regularFileFailure(error), error == ENOENT};
}

WholeFile readRegularFile(const std::string& path)
{
    const RegularFile file = openRegularFile(path);
    if (file.error != 0)
        return failed(file.error);
    if (file.size > maxWholeFileSize)
        return failed(EFBIG);
    // The size seen at opening fixes the buffer: bytes appended during the read are left out, and
    // if the file shrinks, read returns 0 early and truncate drops the unfilled tail.
    QByteArray data(qsizetype(file.size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(file.fd.get(), data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return {{}, std::move(data), {}};
}

// Runs read() on a worker thread for at most `bound` (see readWholeFile).
template <typename Read>
WholeFile readBounded(const QString& path, std::chrono::milliseconds bound, Read read)
{
    WholeFile result{path, std::nullopt, {}};
    // Tested before a thread is started, so a refused read adds no worker to those already stuck.
    if (abandonedWorkers >= maxAbandonedReads) {
        result.failure = QStringLiteral("The file system has stopped answering.");
        return result;
    }
    std::optional<WholeFile> outcome;
    try {
        outcome = runBounded(bound, std::move(read));
    } catch (const std::system_error& e) {
        result.failure = QString::fromLocal8Bit(e.code().message());
        return result;
    }
    if (!outcome) {
        result.failure = QStringLiteral("The file system did not answer within %1 seconds.")
                             .arg(std::chrono::duration<double>(bound).count());
        return result;
    }
    // Only these three fields are taken over, so the path set at the top survives.
    result.data = std::move(outcome->data);
    result.failure = std::move(outcome->failure);
    result.missing = outcome->missing;
    return result;
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

RegularFile openRegularFile(const std::string& path)
{
    const FileDescriptor reference(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat status {};
    int error = 0;
    if (reference.get() < 0 || ::fstat(reference.get(), &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = notRegularFile;
    if (error != 0)
        return {FileDescriptor(-1), 0, error};
    // The link leads to the file that reference holds, whatever path names by now, and exists only
    // while reference is open.
    const std::string same = "/proc/self/fd/" + std::to_string(reference.get());
    FileDescriptor file(::open(same.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return {FileDescriptor(-1), 0, errno};
    return {std::move(file), status.st_size, 0};
}

QString regularFileFailure(int error)
{
    // This value is -1, which strerror has no text for, so it is answered first.
    if (error == notRegularFile)
        return QStringLiteral("Not a regular file.");
    return QString::fromLocal8Bit(std::strerror(error));
}

WholeFile readWholeFile(const QString& name, std::chrono::milliseconds bound)
{
    // The lambda holds its own share of the pack, so a worker that outlives this call can still
    // use it.
    if (std::shared_ptr<const Pack> pack = textbookPack(); pack && !name.contains(QLatin1Char('/')))
        return readBounded(pack->pathOf(name), bound, [pack, name] { return pack->read(name); });
    const QString path = QFileInfo(name).absoluteFilePath();
    // Path and encoding are settled on the calling thread, so a later change of working directory
    // cannot redirect the worker.
    return readBounded(path, bound, [file = QFile::encodeName(path).toStdString()] { return readRegularFile(file); });
}

QString cannotOpenFile(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}
