#pragma once

#include <optional>
#include <string>

// The command line is "pelomi [FOLDER] [Qt's options]". A first argument that
// does not begin with '-' names the textbook folder: the process makes it its
// working directory, where every page and clip is read, and removes it from
// argv, leaving the rest for Qt. Returns why the folder cannot be entered
// (one line, UTF-8), or nothing when it was entered or none was named.
std::optional<std::string> enterContentFolder(int& argc, char** argv);
