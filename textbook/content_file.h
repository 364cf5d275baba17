#pragma once

// The content file: pages for the entries that the screens' built-in tables
// leave empty. A teacher writes it with the editor (or by hand); the pupil's
// program only reads it.
//
//   pelomi-content 1
//   # 第2单元
//   page word 1 word-2.JPG
//   spot 88,320,65,25 word-2-1.mp3
//   spot 240,320,73,25 word-2-2.mp3
//   text pencil box
//
// A page line names the screen (word or lesson), the entry's position in the
// screen's selector counting from 0, and the picture; each spot line under it
// gives one hotspot's rectangle (left,top,width,height in picture pixels) and
// its clip. Several spots may name one clip: the pieces of a sentence that
// runs over several lines. A text line right under a spot line, which may be
// left out, gives the words printed in the spot; the program keeps it for
// the editor and plays nothing by it. Names are bare file names in the
// content folder. Lines starting with # are notes, and blank lines are free.
//
// Every line is kept as it was read, so writing an unchanged file gives back
// its bytes, and a changed one keeps its notes and the lines that did not change.

#include "textbook/hotspot_page.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* contentFileName = "pelomi-content.txt";
inline constexpr int contentFileVersion = 1;

struct ContentSpot {
    Rect rect;                        // picture pixels
    std::string clip;
    std::string text = {};            // the words printed in it; empty: not known
    std::string line = {};            // as read, line end included; empty when new
    std::string textLine = {};        // the text line as read, likewise
    std::vector<std::string> before = {};  // notes and blank lines above it
};

struct ContentPage {
    ReadingScreen screen;
    int index;
    std::string picture;
    std::vector<ContentSpot> spots = {};
    std::string line = {};
    std::vector<std::string> before = {};
};

struct ContentFile {
    // The version line and the notes that stand apart from the first page.
    std::vector<std::string> head{"pelomi-content 1\n"};
    std::vector<ContentPage> pages;   // in the order of the file
    std::vector<std::string> tail;    // notes after the last page

    const ContentPage* page(ReadingScreen screen, int index) const;
    ContentPage* page(ReadingScreen screen, int index);
};

// Throws Error with what is wrong with the text and on which line (from 1;
// 0 when it is about the whole text).
ContentFile parseContentFile(std::string_view text);
std::string writeContentFile(const ContentFile& file);

// Reads the content file at this path, or nothing when there is none: a bare
// name is read as readWholeFile reads one, from the pack while one is in use.
// Reads only a regular file, without waiting on anything else that bears the
// name. The messages name the file as readWholeFile does.
// Throws Error: "Cannot open file "%s". %s", or
// "Content file "%s", line %d: %s" for a damaged one.
std::optional<ContentFile> readContentFile(const QString& path);

// "word" or "lesson", as the content file names the screens.
const char* screenKeyword(ReadingScreen screen);

// Why a name from outside cannot be used as a bare file name in the content
// folder, or nothing when it can.
std::optional<std::string> bareNameProblem(std::string_view name);
