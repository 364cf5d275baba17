#pragma once

#include <QImage>
#include <optional>
#include <span>

class MediaPlayer;

// A rectangle in client-area pixels.
struct Rect {
    int left, top, width, height;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// What one content row does with one hotspot: moves it (place), gives it a
// clip (clip), or both. Hotspots are named by their component number: 2 is Image2.
struct HotspotCell {
    int hotspot;
    std::optional<Rect> place;
    const char* clip = nullptr;
};

// The page shown for one selector index, and what its hotspots do there.
struct ContentRow {
    int index;
    const char* picture;
    std::span<const HotspotCell> cells;  // placed in this order
};

struct ContentTable {
    std::span<const ContentRow> rows;

    const ContentRow* row(int index) const;
    // The clip this hotspot plays at this index, or nullptr.
    const char* clip(int index, int hotspot) const;
};

// What the page algorithms need from a screen: its selector, page area and hotspots.
class PageView {
public:
    virtual int selectedIndex() const = 0;
    virtual void showPicture(const QImage& picture) = 0;
    virtual void placeHotspot(int hotspot, const Rect& rect) = 0;

protected:
    ~PageView() = default;
};

// The selector has changed: load the row's picture, then move its hotspots.
// A failed load throws before anything moves; the player is never touched.
void selectPage(const ContentTable& table, PageView& view);

// A hotspot was clicked: play its clip for the index selected now, if any.
void clickHotspot(const ContentTable& table, const PageView& view, int hotspot, MediaPlayer& player);
