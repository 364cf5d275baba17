// Packs from outside: any bytes either fail to open with a one-line reason,
// or open into files of bare, distinct names, each of which reads whole
// within the size limit or fails with a reason; nothing else is found.
#include "platform/files/bare_name.h"
#include "platform/files/error.h"
#include "platform/files/pack.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Enough for the seeds' files; larger ones are refused before they are read,
// so the fuzzer spends its time on the reader rather than on inflating.
constexpr qint64 sizeLimit = 64 << 10;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The input is given as a file in memory, named as the program names a pack.
// The zone is named as the program names it before opening a pack (see
// content_folder.cpp), so that libzip's times cost what they cost there.
int packFile()
{
    static const int fd = (::setenv("TZ", ":/etc/localtime", 0), ::memfd_create("pack", MFD_CLOEXEC));
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = packFile();
    require(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == ssize_t(size));
    std::shared_ptr<const Pack> pack;
    try {
        pack = Pack::open(QStringLiteral("/proc/self/fd/%1").arg(fd));
    } catch (const Error& e) {
        const std::string_view reason = e.what();
        require(!reason.empty() && reason.find('\n') == std::string_view::npos);
        return 0;
    }
    QSet<QString> seen;
    for (const QString& name : pack->names()) {
        require(!name.isEmpty() && !leadsElsewhere(name.toStdString()) && !seen.contains(name));
        seen.insert(name);
        const WholeFile file = pack->read(name, sizeLimit);
        require(!file.missing);
        require(file.data ? file.data->size() <= sizeLimit && file.failure.isEmpty() : !file.failure.isEmpty());
    }
    require(pack->read(QStringLiteral("word-1.JPG")).missing == !seen.contains(QStringLiteral("word-1.JPG")));
    return 0;
}
