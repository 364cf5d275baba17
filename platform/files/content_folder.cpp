#include "platform/files/content_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

std::optional<std::string> enterContentFolder(int& argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return std::nullopt;
    const std::string folder = argv[1];
    std::copy(argv + 2, argv + argc + 1, argv + 1); // with the closing null pointer
    --argc;
    if (chdir(folder.c_str()) != 0)
        return "无法打开教材文件夹 \"" + folder + "\"：" + std::strerror(errno);
    return std::nullopt;
}
