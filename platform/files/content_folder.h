#pragma once

#include <optional>
#include <string>

// The command line is "pelomi [TEXTBOOK] [Qt's options]". A first argument
// that does not begin with '-' names the textbook, which it removes from argv,
// leaving the rest for Qt:
// - a pack (a name ending in ".pelomi", see pack.h) is opened and stands in
//   for the textbook folder for the whole run;
// - a folder becomes the process's working directory, where every page and
//   clip is read.
// Returns why the textbook cannot be opened (one line, UTF-8), or nothing
// when it was opened or none was named.
std::optional<std::string> enterContentFolder(int& argc, char** argv);
