#pragma once

// What the program knows of the textbook by heart: the reading screens'
// selector entries and their built-in content rows. Constant data, with no
// widgets, so that the editor and the tests read the same rows.

#include "textbook/hotspot_page.h"

#include <QStringList>
#include <iterator>

// Word learning: one entry per unit (the book has no unit 6), the last one empty.
inline constexpr const char* wordEntries[] = {
    "第1单元", "第2单元", "第3单元", "第4单元", "第5单元", "第7单元",
    "第8单元", "第9单元", "第10单元", "第11单元", "",
};

// Which page each unit shows, and which word each hotspot plays there.
extern const ContentTable wordContent;

// Lesson pages: "3B第一单元第1页" ... "3B第十一单元第4页", four for each unit.
QStringList lessonEntries();

// Which lesson page each entry shows, and which passage each hotspot reads there.
extern const ContentTable lessonContent;

const ContentTable& contentTable(ReadingScreen screen);
QStringList screenEntries(ReadingScreen screen);
int entryCount(ReadingScreen screen);

// Page files are named after their entry's unit (the README's table):
// "word-U.JPG" for a word page (the entry without a unit: "word-x.JPG"), and
// "U-P.JPG" for page P of unit U's lessons; an entry past the screen's
// gets no name.
QString pagePictureName(ReadingScreen screen, int entry);
// A page's clips are named after its picture: "word-2-3.mp3" plays the third
// hotspot (counting from 1) of "word-2.JPG".
QString pageClipName(const QString& picture, int hotspot);
// Whether the clip is named after the picture, as one of its page's own.
bool isPageClip(const QString& picture, const QString& clip);
