#include "platform/content_file.h"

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

// Opening without blocking makes a named pipe with no writer (or a device
// waiting for a carrier) open at once; what was opened is then checked on
// the descriptor itself, so nothing can be swapped in between.
Outcome readRegularFile(const std::string& path)
{
    Outcome out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {{}, errno};
    const FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return {{}, errno};
    if (S_ISDIR(status.st_mode))
        return {{}, EISDIR};
    if (!S_ISREG(status.st_mode))
        return {{}, notRegular};
    if (status.st_size > maxContentFileSize)
        return {{}, EFBIG};
    ::fcntl(file.get(), F_SETFL, 0);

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

ContentFile readContentFile(const QString& name, std::chrono::milliseconds bound)
{
    ContentFile result{QFileInfo(name).absoluteFilePath(), std::nullopt, {}};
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
    else if (outcome->error != 0)
        result.failure = reasonFor(outcome->error);
    else
        result.data = std::move(outcome->data);
    return result;
}
