#pragma once

// Where a page's print lies and how large it reads. A textbook page is mostly
// paper: its margins, and on a scan the scanner's dark bed around the sheet.
// Shown whole, the print shrinks with them; shown alone, it is what a pupil
// reads.

#include "importer/page_source.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <vector>

// Room left around the print, as a share of the page's width (left and right)
// and height (top and bottom).
inline constexpr double printMargin = 0.025;

// The part of PAGE that holds its print, with printMargin around it, held to
// the page; the whole page when it has nothing to trim. The print is what
// stands out from the paper (text, pictures, rules, tinted panels: the
// paper's colour is the page's commonest light, greyish one) together with the
// WORDS' boxes (in PAGE's pixels), less specks under 2 mm, less a page
// number or other small mark with no English word alone in a margin (within
// 15 % of an edge, 4 % of the longer side from other print), and less the
// dark scanner edges, told by their dark colour running in from the page's
// border along a third of a side or more. Works at any resolution: the
// dialog asks it of the page drawn small, the importer of the page at 300 dpi.
QRect printedContent(const QImage& page, const std::vector<PrintedWord>& words = {});

// The height of the print as the letters show it: the median height of the
// words that reach neither below the line (g, p, y, commas ...) nor, in
// their box, above it more than a capital does, so their x-height or cap
// height; 0 for no such word.
double letterHeight(const std::vector<PrintedWord>& words);

// Below this height on screen (pixels), a pupil strains to read the print.
inline constexpr int minReadableLetters = 14;

// Where to cut a page's print in two, a top and a bottom half: near the
// middle of CONTENT, in the widest gap of PAGE's rows that cross the least
// print, so no line of text is cut through and a sentence's lines stay
// together.
int quietestRowNearMiddle(const QImage& page, const QRect& content);
