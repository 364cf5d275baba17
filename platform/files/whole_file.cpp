#include "platform/files/whole_file.h"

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

// Failures found by looking at the opened file rather than by the system.
constexpr int notRegular = -1;

struct Outcome {
    QByteArray data;
    int error = 0;  // errno, notRegular, or 0
};

// The name is first resolved to a bare reference (O_PATH), which opens
// nothing: a named pipe with no writer would block a real open, and opening
// some devices has effects of its own. Only once that reference is known to be
// a regular file is the very same file opened for reading, through it, so
// nothing can be swapped in between.
Outcome readRegularFile(const std::string& path)
{
    Outcome out;
    const FileDescriptor reference(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (reference.get() < 0)
        return {{}, errno};
    struct stat status {};
    if (::fstat(reference.get(), &status) != 0)
        return {{}, errno};
    if (S_ISDIR(status.st_mode))
        return {{}, EISDIR};
    if (!S_ISREG(status.st_mode))
        return {{}, notRegular};
    if (status.st_size > maxWholeFileSize)
        return {{}, EFBIG};
    const std::string same = "/proc/self/fd/" + std::to_string(reference.get());
    const FileDescriptor file(::open(same.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return {{}, errno};

    out.data.resize(qsizetype(status.st_size));
    qsizetype filled = 0;
    while (filled < out.data.size()) {
        const ssize_t got = ::read(file.get(), out.data.data() + filled, size_t(out.data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, errno};
        if (got == 0)
            break;
        filled += got;
    }
    out.data.truncate(filled);
    return out;
}

QString reasonFor(int error)
{
    if (error == notRegular)
        return QStringLiteral("Not a regular file.");
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

WholeFile readWholeFile(const QString& name, std::chrono::milliseconds bound)
{
    WholeFile result{QFileInfo(name).absoluteFilePath(), std::nullopt, {}};
    if (abandonedWorkers >= maxAbandonedReads) {
        result.failure = QStringLiteral("The file system has stopped answering.");
        return result;
    }
    std::optional<Outcome> outcome;
    try {
        outcome = runBounded(bound, [path = QFile::encodeName(result.path).toStdString()] {
            return readRegularFile(path);
        });
    } catch (const std::system_error& e) {
        result.failure = QString::fromLocal8Bit(e.code().message());
        return result;
    }
    if (!outcome)
        result.failure = QStringLiteral("The file system did not answer within %1 seconds.")
                             .arg(std::chrono::duration<double>(bound).count());
    else if (outcome->error != 0) {
        result.failure = reasonFor(outcome->error);
        result.missing = outcome->error == ENOENT;
    }
    else
        result.data = std::move(outcome->data);
    return result;
}

QString cannotOpenFile(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}
