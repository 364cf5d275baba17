/*
 * Reads a file of '|'-separated lines into pages and their hotspots. readLessons goes line by line
 * and fields cuts each line into trimmed fields, the first of which says what the line is. A page
 * line adds a page; a word or say line adds a hotspot to a page already read, found by its
 * picture. A page line therefore has to stand above the lines of its hotspots.
 */
#include "content/lessons.h"

#include "platform/files/error.h"
#include "platform/files/whole_file.h"
#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string trimmed(const std::string& s)
{
    // For a blank string both searches give npos, and substr from there would throw, hence the
    // test. For "  a b " first is 2 and last is 4, so 3 characters are kept.
    const auto first = s.find_first_not_of(" \t\r");
    const auto last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    // An empty field between two bars is kept, so that later fields hold their positions; an empty
    // line gives no fields at all.
    for (std::string field; std::getline(in, field, '|');)
        out.push_back(trimmed(field));
    return out;
}

} // namespace

std::vector<LessonPage> readLessons(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw Error(cannotOpenFile(QString::fromStdString(path), QString::fromUtf8(std::strerror(errno))).toStdString());
    std::vector<LessonPage> pages;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto fail = [&](const std::string& what) {
            return Error(path + ", line " + std::to_string(number) + ": " + what);
        };
        const std::vector<std::string> f = fields(line);
        if (f.empty() || (f[0] != "page" && f[0] != "word" && f[0] != "say"))
            continue;
        if (f[0] == "page") {
            // page | picture | screen entry | width x height | ...
            char screen[16] = {};
            LessonPage page{f.at(1), ReadingScreen::Words, -1, 0, 0, {}};
            if (f.size() < 4 || std::sscanf(f[2].c_str(), "%15s %d", screen, &page.index) != 2
                || std::sscanf(f[3].c_str(), "%dx%d", &page.width, &page.height) != 2)
                throw fail("a page line reads: page | picture | word|lesson ENTRY | WIDTHxHEIGHT | ...");
            if (std::string(screen) == screenKeyword(ReadingScreen::Lessons))
                page.screen = ReadingScreen::Lessons;
            else if (std::string(screen) != screenKeyword(ReadingScreen::Words))
                throw fail("unknown screen " + std::string(screen));
            // The limit depends on the screen, so this test has to follow the reading of the
            // keyword.
            if (page.index < 0 || page.index >= entryCount(page.screen))
                throw fail("no such entry " + f[2]);
            pages.push_back(page);
            continue;
        }
        // word | picture | clip | rectangle | ... | text, and the same for say
        auto page = std::ranges::find(pages, f.size() > 1 ? f[1] : "", &LessonPage::picture);
        if (page == pages.end())
            throw fail("a " + f[0] + " line for a picture with no page line above it");
        // The text is the last field, however many stand before it; asking for five fields below
        // keeps it apart from the rectangle.
        LessonSpot spot{f.size() > 2 ? f[2] : "", {}, f.back()};
        if (f.size() < 5
            || std::sscanf(f[3].c_str(), "%d,%d,%d,%d", &spot.rect.left, &spot.rect.top, &spot.rect.width,
                           &spot.rect.height) != 4)
            throw fail("a " + f[0] + " line reads: " + f[0] + " | picture | clip | left,top,width,height | ...");
        page->spots.push_back(spot);
    }
    return pages;
}
