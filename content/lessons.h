#pragma once

// The demo textbook as lessons.txt describes it: each page, the screen entry
// that shows it, and the hotspots on it with what each prints and speaks.

#include "textbook/hotspot_page.h"

#include <string>
#include <vector>

struct LessonSpot {
    std::string clip;
    Rect rect;  // picture pixels
    std::string text;
};

struct LessonPage {
    std::string picture;
    ReadingScreen screen;
    int index;
    int width, height;
    std::vector<LessonSpot> spots;  // in the order of the file: the screen's hotspots in order
};

// Throws Error naming the file and the line when lessons.txt says something it cannot mean.
std::vector<LessonPage> readLessons(const std::string& path);
