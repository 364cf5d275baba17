#pragma once

#include "textbook/content_file.h"
#include "textbook/hotspot_page.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Where a page's hotspots may lie, and how the editor's keys and drags keep
// them there. Everything is in the page picture's pixels.

QRect toQRect(const Rect& rect);
Rect toRect(const QRect& rect);
std::vector<Rect> rectsOf(const std::vector<ContentSpot>& spots);

// The part of a page picture that the screens show.
QRect shownPart();
// On the picture and within the part the screens show; the shown part alone
// while the picture is unknown.
QRect hotspotArea(QSize picture);

// How far the rectangles may go towards `shift` together, keeping their
// layout, without one of them leaving the area. One already outside it (from
// a file written by hand) may still come back in.
QPoint allowedShift(const std::vector<Rect>& rects, QPoint shift, const QRect& area);

// The rectangle with its right and bottom edges moved by `by`: at least 1
// pixel wide and high, and not growing out of the area.
Rect withEdgesMoved(const Rect& rect, QPoint by, const QRect& area);

// Where a copy of `rect` goes among the `taken` rectangles: within the area
// (made smaller if it cannot fit), in place, or, when one there has the same
// place, 10 pixels further right and down until none has.
Rect freePlace(Rect rect, const std::vector<Rect>& taken, const QRect& area);
