#include "textbook/hotspot_page.h"

#include "platform/media/clip_player.h"
#include "platform/media/picture.h"
#include "textbook/content_file.h"

#include <algorithm>
#include <memory>

const ContentRow* ContentTable::row(int index) const
{
    auto found = std::ranges::find(rows, index, &ContentRow::index);
    return found == rows.end() ? nullptr : &*found;
}

namespace {

// A content-file page as a row of the screen's table: its k-th rectangle,
// moved from picture to client-area pixels, goes to the screen's k-th
// hotspot, and the screen's other hotspots go out of the way.
class FileRow {
public:
    FileRow(const ContentTable& table, ContentPage page)
        : page_(std::move(page))
    {
        const std::size_t used = page_.spots.size();
        for (std::size_t k = 0; k < table.hotspots.size(); ++k) {
            if (k < used) {
                cells_.push_back({table.hotspots[k], onScreen(page_.spots[k].rect), page_.spots[k].clip.c_str()});
            } else {
                cells_.push_back({table.hotspots[k], Rect{0, 0, 0, 0}});
            }
        }
        row_ = {page_.index, page_.picture.c_str(), cells_};
    }
    FileRow(const FileRow&) = delete;
    FileRow& operator=(const FileRow&) = delete;

    const ContentRow& row() const { return row_; }

private:
    ContentPage page_;
    std::vector<HotspotCell> cells_;
    ContentRow row_{};
};

// The row for an index: the built-in one, else the content file's, read now.
struct FoundRow {
    const ContentRow* row = nullptr;
    std::unique_ptr<FileRow> fromFile;
};

FoundRow findRow(const ContentTable& table, int index)
{
    if (const ContentRow* builtIn = table.row(index))
        return {builtIn, nullptr};
    if (index < 0)
        return {};
    // By its bare name, so that a pack in use gives its own content file.
    const auto file = readContentFile(QString::fromLatin1(contentFileName));
    const ContentPage* page = file ? file->page(table.screen, index) : nullptr;
    if (!page)
        return {};
    auto fromFile = std::make_unique<FileRow>(table, *page);
    return {&fromFile->row(), std::move(fromFile)};
}

} // namespace

void selectPage(const ContentTable& table, PageView& view)
{
    const FoundRow found = findRow(table, view.selectedIndex());
    if (!found.row)
        return;
    view.showPicture(loadPicture(QString::fromUtf8(found.row->picture)));
    for (const HotspotCell& cell : found.row->cells)
        if (cell.place)
            view.placeHotspot(cell.hotspot, *cell.place);
}

void clickHotspot(const ContentTable& table, const PageView& view, int hotspot, MediaPlayer& player)
{
    const FoundRow found = findRow(table, view.selectedIndex());
    if (!found.row)
        return;
    auto cell = std::ranges::find(found.row->cells, hotspot, &HotspotCell::hotspot);
    if (cell == found.row->cells.end() || !cell->clip)
        return;
    player.setFileName(QString::fromUtf8(cell->clip));
    player.Open();
    player.Play();
}

std::vector<PageClip> pageClips(const ContentTable& table, const PageView& view)
{
    const FoundRow found = findRow(table, view.selectedIndex());
    std::vector<PageClip> clips;
    if (!found.row)
        return clips;
    for (const HotspotCell& cell : found.row->cells) {
        if (!cell.clip)
            continue;
        const QString clip = QString::fromUtf8(cell.clip);
        auto known = std::ranges::find(clips, clip, &PageClip::clip);
        if (known == clips.end())
            clips.push_back({clip, {cell.hotspot}});
        else
            known->hotspots.push_back(cell.hotspot);
    }
    return clips;
}
