#include "platform/files/content_folder.h"

#include "platform/files/error.h"
#include "platform/files/pack.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

bool namesPack(const std::string& textbook)
{
    return QString::fromLocal8Bit(textbook).endsWith(QLatin1String(packSuffix), Qt::CaseInsensitive);
}

std::optional<std::string> openPack(const std::string& path)
{
    // libzip turns every entry's time into local time as it reads a zip's
    // directory, and with TZ unset glibc looks at /etc/localtime afresh each
    // time: named once, the same zone is read once, and a textbook of 2,000
    // files opens in a seventh of the time. Nothing runs beside this yet.
    ::setenv("TZ", ":/etc/localtime", 0);
    try {
        useTextbookPack(Pack::open(QString::fromLocal8Bit(path)));
    } catch (const Error& e) {
        return "无法打开课本包 \"" + path + "\"：" + e.what();
    }
    return std::nullopt;
}

std::optional<std::string> enterFolder(const std::string& folder)
{
    if (chdir(folder.c_str()) != 0)
        return "无法打开教材文件夹 \"" + folder + "\"：" + std::strerror(errno);
    return std::nullopt;
}

} // namespace

std::optional<std::string> enterContentFolder(int& argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return std::nullopt;
    const std::string textbook = argv[1];
    std::copy(argv + 2, argv + argc + 1, argv + 1); // with the closing null pointer
    --argc;
    return namesPack(textbook) ? openPack(textbook) : enterFolder(textbook);
}
