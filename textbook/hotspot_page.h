#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <span>
#include <vector>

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

// Both reading screens show their page here, in client-area pixels: the
// picture's top-left corner at 16, 24, cut off beyond 748 x 615.
inline constexpr Rect pageArea{16, 24, 748, 615};

// A rectangle in a page picture's pixels, where the screens show it; and back.
constexpr Rect onScreen(const Rect& inPicture)
{
    return {inPicture.left + pageArea.left, inPicture.top + pageArea.top, inPicture.width, inPicture.height};
}
constexpr Rect inPicture(const Rect& onScreen)
{
    return {onScreen.left - pageArea.left, onScreen.top - pageArea.top, onScreen.width, onScreen.height};
}

enum class ReadingScreen { Words, Lessons };

// A content-file page may place up to this many hotspots.
inline constexpr int maxPageHotspots = 24;

// A screen's content: its built-in rows, and what it needs to take the rows
// that the content file adds for the entries it leaves empty.
struct ContentTable {
    std::span<const ContentRow> rows;  // rectangles in client-area pixels
    ReadingScreen screen;
    // Every hotspot of the screen, in the order in which a content-file
    // page's rectangles go to them. The first maxPageHotspots answer clicks.
    std::span<const int> hotspots;

    const ContentRow* row(int index) const;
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
// An index without a built-in row takes its row from the content file in the
// working directory, read now; a content-file page moves every hotspot it
// does not use out of the way (no size), so that none left by an earlier page
// covers one of its own. A failed load or a damaged content file throws
// before anything moves; the player is never touched.
void selectPage(const ContentTable& table, PageView& view);

// A hotspot was clicked: play its clip for the index selected now, if any.
// The row is looked up afresh, from the content file too, as at a selection.
void clickHotspot(const ContentTable& table, const PageView& view, int hotspot, MediaPlayer& player);

// A clip of the page selected now, and the hotspots that play it: one, or a
// sentence's line pieces, which all name the sentence's clip.
struct PageClip {
    QString clip;
    std::vector<int> hotspots;  // in the page's order
};

// The selected page's clips, each once, in the page's reading order (its
// row's order, a clip where its first hotspot comes), looked up afresh as a
// click looks its row up. Empty when the selection has no page.
std::vector<PageClip> pageClips(const ContentTable& table, const PageView& view);
