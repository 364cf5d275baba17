/*
 * Looks up lesson content by selector index and hotspot number, and applies it to a screen through
 * PageView. An index without a row leaves both picture and player as they were.
 */
#include "pages/hotspot_page.h"

#include "platform/clip_player.h"
#include "platform/picture.h"

#include <algorithm>

const ContentRow* ContentTable::row(int index) const
{
    auto found = std::ranges::find(rows, index, &ContentRow::index);
    return found == rows.end() ? nullptr : &*found;
}

const char* ContentTable::clip(int index, int hotspot) const
{
    const ContentRow* r = row(index);
    if (!r)
        return nullptr;
    // Only the first cell for a hotspot counts here, and one that merely moves it yields nullptr.
    auto cell = std::ranges::find(r->cells, hotspot, &HotspotCell::hotspot);
    return cell == r->cells.end() ? nullptr : cell->clip;
}

void selectPage(const ContentTable& table, PageView& view)
{
    const ContentRow* r = table.row(view.selectedIndex());
    if (!r)
        return;
    view.showPicture(loadPicture(QString::fromUtf8(r->picture)));
    // Hotspots without a place in this row keep their previous rectangle.
    for (const HotspotCell& cell : r->cells)
        if (cell.place)
            view.placeHotspot(cell.hotspot, *cell.place);
}

void clickHotspot(const ContentTable& table, const PageView& view, int hotspot, MediaPlayer& player)
{
    const char* clip = table.clip(view.selectedIndex(), hotspot);
    if (!clip)
        return;
    player.setFileName(QString::fromUtf8(clip));
    player.Open();
    player.Play();
}
