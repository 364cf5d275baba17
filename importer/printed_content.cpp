#include "importer/printed_content.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The page is looked at in square cells, this many along its longer side: at
// 300 dpi a cell is some 0.7 mm, and a thumbnail gives nearly the same grid.
constexpr int cellsAlong = 440;
// A mark smaller than this many cells both ways is a speck, not print.
constexpr int minMarkCells = 3;
// How far in any channel a pixel of print is from the paper: beyond grain and
// the tint of a scanned sheet, below the faintest panel a book prints.
constexpr int printContrast = 36;
// The paper is light and greyish: a page whose commonest such colour covers
// less than this share has no margins of paper to trim.
constexpr int paperLight = 150;
constexpr int paperTint = 60;
constexpr double minPaperShare = 0.2;
// A scanner's bed, seen past the sheet: dark and grey.
constexpr int bedDark = 100;
constexpr int bedTint = 50;
constexpr double minBedShare = 1.0 / 3;
// No edge runs further in than this share of the page.
constexpr double maxBedShare = 0.25;
// Print nearer than this share of the page's longer side is one block; a
// block smaller than strayMark both ways, with no English word, lying within
// marginBand of an edge, is a page number or the like, not the page's print.
constexpr double blockGap = 0.04;
constexpr double strayMark = 0.05;
constexpr double marginBand = 0.15;
// The halves of a page are cut within this share of its print's middle.
constexpr double cutReach = 0.25;

int grey(QRgb pixel)
{
    return qGray(pixel);
}

int tint(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::max({r, g, b}) - std::min({r, g, b});
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool isBed(QRgb pixel)
{
    return grey(pixel) < bedDark && tint(pixel) < bedTint;
}

// The paper's colour: the commonest light, greyish colour on the page
// (averaged within its bin, so grain does not shift it), if there is enough
// of it to be paper.
std::optional<QRgb> paperColour(const QImage& page, int step)
{
    // Colours binned by their top four bits a channel.
    std::vector<int> counts(4096, 0);
    std::vector<std::array<long, 3>> sums(4096, {0, 0, 0});
    long samples = 0;
    for (int y = step / 2; y < page.height(); y += step) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = step / 2; x < page.width(); x += step) {
            ++samples;
            const QRgb pixel = row[x];
            if (grey(pixel) < paperLight || tint(pixel) > paperTint)
                continue;
            const int bin = (qRed(pixel) >> 4) << 8 | (qGreen(pixel) >> 4) << 4 | qBlue(pixel) >> 4;
            ++counts[std::size_t(bin)];
            sums[std::size_t(bin)][0] += qRed(pixel);
            sums[std::size_t(bin)][1] += qGreen(pixel);
            sums[std::size_t(bin)][2] += qBlue(pixel);
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    const std::size_t bin = std::size_t(most - counts.begin());
    // Grain spreads a sheet over neighbouring bins: its share counts them too.
    long near = 0;
    for (std::size_t other = 0; other < counts.size(); ++other) {
        const QRgb centre = qRgb(int(other >> 8) << 4, int(other >> 4 & 15) << 4, int(other & 15) << 4);
        const QRgb mode = qRgb(int(bin >> 8) << 4, int(bin >> 4 & 15) << 4, int(bin & 15) << 4);
        if (distance(centre, mode) <= 16)
            near += counts[other];
    }
    if (samples == 0 || *most == 0 || near < minPaperShare * double(samples))
        return std::nullopt;
    const auto& sum = sums[bin];
    return qRgb(int(sum[0] / *most), int(sum[1] / *most), int(sum[2] / *most));
}

// How far the scanner's bed reaches in from each side, line by line: for the
// left side, per row; for the top, per column; and so on. A side has a bed
// only when it starts a third of its lines or more; there, a line's bed runs
// from the border across anything that is not paper: the sheet's shadow, and
// the thin end of a tilted sheet's wedge, which blurs to grey.
struct Bed {
    std::vector<int> left, right, top, bottom;

    bool covers(int x, int y, int width, int height) const
    {
        return x < left[std::size_t(y)] || x >= width - right[std::size_t(y)] || y < top[std::size_t(x)]
               || y >= height - bottom[std::size_t(x)];
    }
};

// The bed along one side: LINES lines, each read inward by PIXEL(line, depth).
template <typename Pixel>
std::vector<int> bedAlong(int lines, int depth, QRgb paper, int pad, Pixel pixel)
{
    std::vector<int> reach(std::size_t(lines), 0);
    int started = 0;
    const int deepest = int(depth * maxBedShare);
    for (int line = 0; line < lines; ++line) {
        started += isBed(pixel(line, 0));
        int d = 0;
        while (d < deepest && distance(pixel(line, d), paper) > printContrast)
            ++d;
        reach[std::size_t(line)] = d > 0 ? d + pad : 0;
    }
    if (started < minBedShare * lines)
        std::fill(reach.begin(), reach.end(), 0);
    return reach;
}

Bed scannerBed(const QImage& page, QRgb paper, int pad)
{
    const int w = page.width(), h = page.height();
    const auto at = [&page](int x, int y) { return reinterpret_cast<const QRgb*>(page.constScanLine(y))[x]; };
    return {bedAlong(h, w, paper, pad, [&](int y, int d) { return at(d, y); }),
            bedAlong(h, w, paper, pad, [&](int y, int d) { return at(w - 1 - d, y); }),
            bedAlong(w, h, paper, pad, [&](int x, int d) { return at(x, d); }),
            bedAlong(w, h, paper, pad, [&](int x, int d) { return at(x, h - 1 - d); })};
}

// The cells, row by row, that hold print: a cell's worth of its width in
// pixels away from the paper, outside the bed.
struct Cells {
    int size, columns, rows;
    std::vector<char> print;

    bool at(int column, int row) const { return print[std::size_t(row * columns + column)] != 0; }
};

Cells printCells(const QImage& page, QRgb paper, const Bed& bed, int size)
{
    const int w = page.width(), h = page.height();
    Cells cells{size, (w + size - 1) / size, (h + size - 1) / size, {}};
    std::vector<int> counts(std::size_t(cells.columns * cells.rows), 0);
    // Rows clear of the bed above and below need no look at it, pixel by pixel.
    const int clearFrom = *std::max_element(bed.top.begin(), bed.top.end());
    const int clearTo = h - *std::max_element(bed.bottom.begin(), bed.bottom.end());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        int* counted = counts.data() + std::size_t(y / size * cells.columns);
        const int from = bed.left[std::size_t(y)], to = w - bed.right[std::size_t(y)];
        const bool clear = y >= clearFrom && y < clearTo;
        for (int cell = from / size; cell * size < to; ++cell) {
            const int end = std::min(to, (cell + 1) * size);
            int n = 0;
            for (int x = std::max(from, cell * size); x < end; ++x)
                n += distance(row[x], paper) > printContrast
                     && (clear || (y >= bed.top[std::size_t(x)] && y < h - bed.bottom[std::size_t(x)]));
            counted[cell] += n;
        }
    }
    cells.print.resize(counts.size());
    std::transform(counts.begin(), counts.end(), cells.print.begin(), [size](int n) { return char(n >= size); });
    return cells;
}

// The box, in pixels, of each mark of touching cells that is not a speck.
std::vector<QRect> marks(const Cells& cells)
{
    std::vector<char> seen(cells.print.size(), 0);
    std::vector<std::pair<int, int>> stack;
    std::vector<QRect> boxes;
    for (int row = 0; row < cells.rows; ++row) {
        for (int column = 0; column < cells.columns; ++column) {
            if (!cells.at(column, row) || seen[std::size_t(row * cells.columns + column)])
                continue;
            QRect mark(column, row, 1, 1);
            stack.assign(1, {column, row});
            seen[std::size_t(row * cells.columns + column)] = 1;
            while (!stack.empty()) {
                const auto [c, r] = stack.back();
                stack.pop_back();
                mark |= QRect(c, r, 1, 1);
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nc = c + dc, nr = r + dr;
                        if (nc < 0 || nr < 0 || nc >= cells.columns || nr >= cells.rows || !cells.at(nc, nr)
                            || seen[std::size_t(nr * cells.columns + nc)])
                            continue;
                        seen[std::size_t(nr * cells.columns + nc)] = 1;
                        stack.emplace_back(nc, nr);
                    }
                }
            }
            if (std::max(mark.width(), mark.height()) >= minMarkCells)
                boxes.emplace_back(mark.x() * cells.size, mark.y() * cells.size, mark.width() * cells.size,
                                   mark.height() * cells.size);
        }
    }
    return boxes;
}

// A mark of the print, or a word read from the page.
struct Piece {
    QRect box;
    bool letters = false;  // a word with a Latin letter
};

int root(std::vector<int>& parent, int k)
{
    while (parent[std::size_t(k)] != k)
        k = parent[std::size_t(k)] = parent[std::size_t(parent[std::size_t(k)])];
    return k;
}

// The pieces gathered into blocks, any two nearer than GAP pixels in one.
std::vector<Piece> blocks(std::vector<Piece> pieces, int gap)
{
    std::ranges::sort(pieces, {}, [](const Piece& p) { return p.box.left(); });
    std::vector<int> parent(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
        parent[k] = int(k);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const QRect near = pieces[i].box.adjusted(-gap, -gap, gap, gap);
        for (std::size_t j = i + 1; j < pieces.size() && pieces[j].box.left() <= near.right(); ++j) {
            if (near.intersects(pieces[j].box))
                parent[std::size_t(root(parent, int(j)))] = root(parent, int(i));
        }
    }
    std::vector<Piece> gathered(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& block = gathered[std::size_t(root(parent, int(k)))];
        block.box |= pieces[k].box;
        block.letters = block.letters || pieces[k].letters;
    }
    std::erase_if(gathered, [](const Piece& block) { return block.box.isEmpty(); });
    return gathered;
}

// A page number, a running head's folio, a printer's mark: a small block with
// no English word, alone out in a margin.
bool isStray(const Piece& block, QSize page)
{
    const QRect& b = block.box;
    const bool small = std::max(b.width(), b.height()) < strayMark * std::max(page.width(), page.height());
    const bool outside = b.bottom() < marginBand * page.height() || b.top() > (1 - marginBand) * page.height()
                         || b.right() < marginBand * page.width() || b.left() > (1 - marginBand) * page.width();
    return small && outside && !block.letters;
}

int cellSize(const QImage& page)
{
    return std::max(1, int(std::lround(double(std::max(page.width(), page.height())) / cellsAlong)));
}

}  // namespace

QRect printedContent(const QImage& source, const std::vector<PrintedWord>& words)
{
    const QImage page = source.convertToFormat(QImage::Format_RGB32);
    const QRect whole = page.rect();
    const int size = cellSize(page);
    const std::optional<QRgb> paper = paperColour(page, size);
    if (!paper)
        return whole;
    const Bed bed = scannerBed(page, *paper, 2 * size);
    std::vector<Piece> pieces;
    for (const QRect& mark : marks(printCells(page, *paper, bed, size)))
        pieces.push_back({mark});
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const PrintedWord& word : words) {
        const QPoint centre = word.box.center().toPoint();
        if (whole.contains(centre) && !bed.covers(centre.x(), centre.y(), page.width(), page.height()))
            pieces.push_back({word.box.toAlignedRect(), word.text.contains(latin)});
    }
    const std::vector<Piece> found = blocks(std::move(pieces), int(blockGap * std::max(page.width(), page.height())));
    QRect print;
    for (const Piece& block : found) {
        if (!isStray(block, page.size()))
            print |= block.box;
    }
    // A page of nothing but small marks in its margins keeps them all.
    if (print.isEmpty()) {
        for (const Piece& block : found)
            print |= block.box;
    }
    if (print.isEmpty())
        return whole;
    const int dx = int(std::lround(printMargin * page.width()));
    const int dy = int(std::lround(printMargin * page.height()));
    return print.adjusted(-dx, -dy, dx, dy) & whole;
}

double letterHeight(const std::vector<PrintedWord>& words)
{
    // Latin letters, digits and the marks that stay between the line and a
    // capital's height.
    static const QRegularExpression level(QStringLiteral("^[A-PR-Za-fhik-or-xz0-9.!?'\"’:&-]+$"));
    std::vector<double> heights;
    for (const PrintedWord& word : words) {
        if (level.match(word.text).hasMatch())
            heights.push_back(word.box.height());
    }
    if (heights.empty())
        return 0;
    const auto middle = heights.begin() + qsizetype(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

int quietestRowNearMiddle(const QImage& source, const QRect& content)
{
    const QImage page = source.convertToFormat(QImage::Format_RGB32);
    const QRect area = content & page.rect();
    const int middle = area.top() + area.height() / 2;
    const std::optional<QRgb> paper = paperColour(page, cellSize(page));
    if (!paper || area.isEmpty())
        return middle;
    const int reach = int(area.height() * cutReach);
    std::vector<long> ink;
    for (int y = middle - reach; y <= middle + reach; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        long n = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            n += distance(row[x], *paper) > printContrast;
        ink.push_back(n);
    }
    // Of the quietest rows, the middle of the widest run of them: the gap
    // between paragraphs rather than between a sentence's two lines; of
    // equal runs, the nearest the middle.
    const long fewest = *std::min_element(ink.begin(), ink.end());
    int best = middle, widest = 0;
    for (int from = 0; from < int(ink.size());) {
        int to = from;
        while (to < int(ink.size()) && ink[std::size_t(to)] == fewest)
            ++to;
        const int centre = middle - reach + (from + to - 1) / 2;
        if (to > from
            && (to - from > widest || (to - from == widest && std::abs(centre - middle) < std::abs(best - middle)))) {
            widest = to - from;
            best = centre;
        }
        from = std::max(to, from + 1);
    }
    return best;
}
