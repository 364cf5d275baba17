#include "editor/spot_geometry.h"

#include <algorithm>
#include <limits>

namespace {

// The shifts along one axis that keep [start, start + length) within [low, high).
void narrow(int start, int length, int low, int high, int& least, int& most)
{
    least = std::max(least, low - start);
    most = std::min(most, high - (start + length));
}

// The length after the far edge moved by `by`: at least 1, and not grown past `high`.
int movedEdge(int start, int length, int by, int high)
{
    if (by < 0)
        return std::max(length + by, 1);
    return std::max(std::min(length + by, high - start), length);
}

// The rectangle moved into the area, and made smaller where it cannot fit.
Rect keptInside(const Rect& rect, const QRect& area)
{
    const int width = std::clamp(rect.width, 1, area.width());
    const int height = std::clamp(rect.height, 1, area.height());
    return {std::clamp(rect.left, area.left(), area.left() + area.width() - width),
            std::clamp(rect.top, area.top(), area.top() + area.height() - height), width, height};
}

} // namespace

QRect toQRect(const Rect& rect)
{
    return {rect.left, rect.top, rect.width, rect.height};
}

Rect toRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

std::vector<Rect> rectsOf(const std::vector<ContentSpot>& spots)
{
    std::vector<Rect> rects;
    for (const ContentSpot& spot : spots)
        rects.push_back(spot.rect);
    return rects;
}

QRect shownPart()
{
    return {0, 0, pageArea.width, pageArea.height};
}

QRect hotspotArea(QSize picture)
{
    return picture.isEmpty() ? shownPart() : shownPart().intersected(QRect(QPoint(0, 0), picture));
}

QPoint allowedShift(const std::vector<Rect>& rects, QPoint shift, const QRect& area)
{
    constexpr int unbounded = std::numeric_limits<int>::max();
    int leastX = -unbounded, mostX = unbounded, leastY = -unbounded, mostY = unbounded;
    for (const Rect& r : rects) {
        narrow(r.left, r.width, area.left(), area.left() + area.width(), leastX, mostX);
        narrow(r.top, r.height, area.top(), area.top() + area.height(), leastY, mostY);
    }
    // Standing still is always allowed, so a rectangle outside may move back in.
    return {std::clamp(shift.x(), std::min(leastX, 0), std::max(mostX, 0)),
            std::clamp(shift.y(), std::min(leastY, 0), std::max(mostY, 0))};
}

Rect withEdgesMoved(const Rect& rect, QPoint by, const QRect& area)
{
    return {rect.left, rect.top, movedEdge(rect.left, rect.width, by.x(), area.left() + area.width()),
            movedEdge(rect.top, rect.height, by.y(), area.top() + area.height())};
}

Rect freePlace(Rect rect, const std::vector<Rect>& taken, const QRect& area)
{
    rect = keptInside(rect, area);
    while (std::ranges::find(taken, rect) != taken.end()) {
        const Rect next = keptInside({rect.left + 10, rect.top + 10, rect.width, rect.height}, area);
        if (next == rect)
            break;  // in the area's corner: it stays on the one there
        rect = next;
    }
    return rect;
}
