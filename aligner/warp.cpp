/*
 * Finds the cheapest way through a grid whose rows are recording frames and whose columns are
 * pattern frames. A large pair of tracks is halved again and again until the grid is small enough
 * to search whole; each coarse path then sets the window searched at the next finer resolution.
 * Grid fills its window row by row, and changes sentence only through the boundaries, where
 * left-out frames and skipped sentences are priced. It keeps just two rows of costs but one Came
 * per cell and per boundary row, and the path is read back from those.
 */
#include "aligner/warp.h"

#include "platform/files/error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The cost of a place no path reaches. Adding a price leaves it infinite, and it never wins a
// strict comparison, so unreachable neighbours need no case of their own.
constexpr float none = std::numeric_limits<float>::infinity();
// Below this many cells the whole grid is searched.
constexpr std::size_t wholeGridCells = 4'000'000;
// How far, in frames, the window reaches around the path projected from half
// the resolution: room for that path's error of a frame or two and then some;
// wider when a narrow window holds no way through.
constexpr int windowRadii[] = {8, 32, 128};
// Two pauses, as far apart as two frames of the same sound in two voices.
constexpr float pauseDistance = 0.5f;

// The pattern frames each recording frame may match: [low, high], inclusive.
struct Window {
    // One entry per recording frame; a row whose high is below its low holds no cell.
    std::vector<int> low;
    std::vector<int> high;
    bool holds(int row, int column) const
    {
        return column >= low[std::size_t(row)] && column <= high[std::size_t(row)];
    }
};

// The step by which the best path reached a place. A cell holds one of diagonal, down, along or
// entered; a boundary holds one of fromStart, exited, leftOut or skipped.
enum class Came : std::uint8_t { diagonal, down, along, entered, fromStart, exited, leftOut, skipped };

// The boundary before sentence s (after the last when s is the count): the
// best cost of having said rows [0, i) and sentences [0, s), kept for the
// rows where the window reaches the boundary.
struct Boundary {
    // Rows here count the frames already used, so they run from 0 to the recording's length
    // inclusive, one more than the grid has rows of cells.
    int firstRow = 0;
    std::vector<float> cost;
    std::vector<Came> came;
    bool holds(int row) const { return row >= firstRow && row < firstRow + int(cost.size()); }
    float at(int row) const { return holds(row) ? cost[std::size_t(row - firstRow)] : none; }
};

// Keeps references to the tracks, the window and the absent list, so all must outlive it. A window
// passed as a temporary lasts just to the end of the expression that also calls solve().
class Grid {
public:
    Grid(const Features& recording, const Features& pattern, const std::vector<int>& starts, const Window& window,
         const WarpCosts& costs, const std::vector<bool>& absent)
        : recording_(recording), pattern_(pattern), window_(window), costs_(costs), absent_(absent),
          rows_(int(recording.frames())), columns_(int(pattern.frames()))
    {
        columnOf_ = starts;
        // The pattern's length closes the list as the boundary after the last sentence: starts 0
        // and 40 in a pattern of 100 frames give 0, 40, 100.
        columnOf_.push_back(columns_);
        offsets_.reserve(std::size_t(rows_) + 1);
        // Running totals of the row widths, so that windowed rows lie packed in came_. Rows [0, 3]
        // and [2, 5] give offsets 0, 4, 8, and the cell at row 1, column 4 is number 4 + (4 - 2) =
        // 6.
        offsets_.push_back(0);
        for (int i = 0; i < rows_; ++i)
            offsets_.push_back(offsets_.back() + std::size_t(std::max(0, window.high[std::size_t(i)] - window.low[std::size_t(i)] + 1)));
        came_.resize(offsets_.back());
        boundaries_.resize(columnOf_.size());
        placeBoundaries();
    }

    // Nothing when the window holds no way through.
    std::optional<Warp> solve()
    {
        std::vector<float> previous, current;
        for (int i = 0; i <= rows_; ++i) {
            // Boundaries go in ascending order because skipping a sentence reads the boundary
            // before it on the same row. They are settled before the row is filled, since its
            // cells enter sentences from them; the extra pass at rows_ settles the end, with no
            // cells after it.
            for (std::size_t s = 0; s < boundaries_.size(); ++s)
                if (boundaries_[s].holds(i))
                    settleBoundary(s, i, previous);
            if (i == rows_)
                break;
            fillRow(i, previous, current);
            std::swap(previous, current);
        }
        if (boundaries_.back().at(rows_) == none)
            return std::nullopt;
        return Warp{tracePath(), boundaries_.back().at(rows_)};
    }

private:
    int low(int row) const { return window_.low[std::size_t(row)]; }
    std::size_t cell(int row, int column) const { return offsets_[std::size_t(row)] + std::size_t(column - low(row)); }

    // The rows where each boundary is reached: it is left from its last
    // frame on the row before, or entered at its first frame on the row.
    void placeBoundaries()
    {
        const int last = int(boundaries_.size()) - 1;
        // Starting values that leave end below first for a boundary the window never touches; it
        // then gets no rows and at() answers none for it.
        std::vector<int> first(boundaries_.size(), rows_ + 1), end(boundaries_.size(), -1);
        const auto reach = [&](std::size_t s, int row) {
            first[s] = std::min(first[s], row);
            end[s] = std::max(end[s], row + 1);
        };
        // The path's start and its end need a place whatever the window covers.
        reach(0, 0);
        reach(std::size_t(last), rows_);
        for (int i = 0; i < rows_; ++i) {
            if (window_.high[std::size_t(i)] < low(i))
                continue;
            // Boundaries whose first frame or last frame before lies in the row.
            const auto from = std::lower_bound(columnOf_.begin(), columnOf_.end(), low(i));
            // One past the window's last column, to catch a boundary that can be left there though
            // its next sentence is outside. With row 5 covering [30, 39], boundary 30 is reached
            // on row 5 and boundary 40 on row 6.
            const auto to = std::upper_bound(columnOf_.begin(), columnOf_.end(), window_.high[std::size_t(i)] + 1);
            for (auto it = from; it != to; ++it) {
                const std::size_t s = std::size_t(it - columnOf_.begin());
                if (*it <= window_.high[std::size_t(i)])
                    reach(s, i);
                if (*it - 1 >= low(i))
                    reach(s, i + 1);
            }
        }
        for (std::size_t s = 0; s < boundaries_.size(); ++s) {
            if (end[s] < first[s])
                continue;
            // The whole span from first to last reach is kept, gaps included, so a run of left-out
            // frames can cross rows where the window does not touch the boundary.
            boundaries_[s].firstRow = first[s];
            boundaries_[s].cost.assign(std::size_t(end[s] - first[s]), none);
            boundaries_[s].came.assign(std::size_t(end[s] - first[s]), Came::leftOut);
        }
    }

    bool isAbsent(std::size_t sentence) const { return sentence < absent_.size() && absent_[sentence]; }

    float leftOutCost(std::size_t s) const
    {
        return s == 0 ? costs_.leading : s + 1 == boundaries_.size() ? costs_.trailing : costs_.unexplained;
    }

    void settleBoundary(std::size_t s, int i, const std::vector<float>& previous)
    {
        Boundary& boundary = boundaries_[s];
        float best = none;
        Came came = Came::leftOut;
        const auto consider = [&](float cost, Came how) {
            // Strictly less, so on a tie the option considered first stays.
            if (cost < best) {
                best = cost;
                came = how;
            }
        };
        if (s == 0 && i == 0)
            consider(0, Came::fromStart);
        // The last frame of the sentence before. Leaving it is free, because its cell on row i - 1
        // has already paid for that recording frame.
        const int exit = columnOf_[s] - 1;
        if (s > 0 && i > 0 && exit >= 0 && window_.holds(i - 1, exit))
            consider(previous[std::size_t(exit - low(i - 1))], Came::exited);
        if (i > 0)
            consider(boundary.at(i - 1) + leftOutCost(s), Came::leftOut);
        // Skipping stays on the same row and uses up no recording frame, so several sentences can
        // be skipped in succession. One of 30 frames costs 30 times the unread price, or nothing
        // if it is known to be absent.
        if (s > 0)
            consider(boundaries_[s - 1].at(i) + (isAbsent(s - 1) ? 0 : costs_.unread * float(columnOf_[s] - columnOf_[s - 1])),
                     Came::skipped);
        boundary.cost[std::size_t(i - boundary.firstRow)] = best;
        boundary.came[std::size_t(i - boundary.firstRow)] = came;
    }

    void fillRow(int i, const std::vector<float>& previous, std::vector<float>& current)
    {
        const int from = low(i), to = window_.high[std::size_t(i)];
        current.assign(std::size_t(std::max(0, to - from + 1)), none);
        const auto above = [&](int column) {
            return i > 0 && window_.holds(i - 1, column) ? previous[std::size_t(column - low(i - 1))] : none;
        };
        // The sentence of the first column: the last whose first frame is not after it.
        std::size_t s = std::size_t(std::upper_bound(columnOf_.begin(), columnOf_.end() - 1, from) - columnOf_.begin());
        for (int j = from; j <= to; ++j) {
            // A loop rather than a single step, as sentences can share a start after halving. The
            // first start must be 0, or s could still be 0 here and the index below would wrap
            // round.
            while (s < columnOf_.size() - 1 && columnOf_[s] <= j)
                ++s;
            const std::size_t sentence = s - 1;  // columnOf_[sentence] <= j
            const bool first = columnOf_[sentence] == j;
            float best = above(j) + costs_.uneven;
            Came came = Came::down;
            const auto consider = [&](float cost, Came how) {
                if (cost < best) {
                    best = cost;
                    came = how;
                }
            };
            // A sentence's first frame is never reached from the frame to its left, which belongs
            // to another sentence: a change of sentence has to pass through the boundary. An
            // absent sentence is not entered at all, so the rest of its cells stay unreachable
            // too.
            if (first) {
                if (!isAbsent(sentence))
                    consider(boundaries_[sentence].at(i), Came::entered);
            } else {
                consider(above(j - 1), Came::diagonal);
                if (j > from)
                    consider(current[std::size_t(j - 1 - from)] + costs_.uneven, Came::along);
            }
            came_[cell(i, j)] = came;
            if (best < none)
                current[std::size_t(j - from)] = best + frameDistance(recording_, std::size_t(i), pattern_, std::size_t(j));
        }
    }

    // Walks back from the last boundary, alternating between boundaries and cells, until the
    // start. Valid only once solve() has found the end reachable, since an unreachable place holds
    // a meaningless Came.
    WarpPath tracePath() const
    {
        WarpPath path;
        std::size_t s = boundaries_.size() - 1;
        int i = rows_, j = -1;  // at a boundary while j < 0
        while (true) {
            if (j < 0) {
                const Boundary& boundary = boundaries_[s];
                const Came came = boundary.came[std::size_t(i - boundary.firstRow)];
                if (came == Came::fromStart)
                    break;
                if (came == Came::exited) {
                    --i;
                    j = columnOf_[s] - 1;
                } else if (came == Came::leftOut) {
                    --i;
                    path.push_back({i, columnOf_[s], false});
                } else {
                    // Skipped: no recording frame was used, so no step is recorded.
                    --s;
                }
                continue;
            }
            path.push_back({i, j, true});
            switch (came_[cell(i, j)]) {
            case Came::diagonal: --i; --j; break;
            case Came::down: --i; break;
            case Came::along: --j; break;
            default:  // entered
                // Back to the boundary before the sentence that holds j, on the same row: entering
                // did not use up the frame.
                s = std::size_t(std::upper_bound(columnOf_.begin(), columnOf_.end() - 1, j) - columnOf_.begin()) - 1;
                j = -1;
                break;
            }
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

    const Features& recording_;
    const Features& pattern_;
    const Window& window_;
    WarpCosts costs_;
    const std::vector<bool>& absent_;
    int rows_;
    int columns_;
    std::vector<int> columnOf_;  // each boundary's first frame after it
    std::vector<std::size_t> offsets_;
    std::vector<Came> came_;
    std::vector<Boundary> boundaries_;
};

// Neighbouring frames averaged in pairs, normalized again so that distances
// keep the scale the prices are set in; a pair is a pause when both are.
Features halved(const Features& features)
{
    Features half;
    const std::size_t frames = features.frames();
    half.values.reserve((frames + 1) / 2 * cepstralCoefficients);
    for (std::size_t i = 0; i < frames; i += 2) {
        // With an odd count the last frame is paired with itself: 5 frames become 3.
        const std::size_t next = std::min(i + 1, frames - 1);
        half.quiet.push_back(features.quiet[i] && features.quiet[next]);
        for (int k = 0; k < cepstralCoefficients; ++k)
            half.values.push_back((features.frame(i)[k] + features.frame(next)[k]) / 2);
    }
    normalize(half);
    return half;
}

Window wholeGrid(int rows, int columns)
{
    return {std::vector<int>(std::size_t(rows), 0), std::vector<int>(std::size_t(rows), columns - 1)};
}

// The coarse path at full resolution, widened by the radius every way.
Window around(const WarpPath& coarse, int rows, int columns, int radius)
{
    // Empty ranges, so that the first mark on a row sets both ends.
    std::vector<int> low(std::size_t(rows), columns), high(std::size_t(rows), -1);
    const auto mark = [&](int row, int column) {
        // A left-out step can name the column past the last one, and the mark beside it column -1;
        // both are brought back to a real coarse column.
        column = std::clamp(column, 0, (columns - 1) / 2);
        // One coarse cell covers two by two fine ones: row 3, column 7 marks rows 6 and 7, columns
        // 14 and 15, cut off at the track's end when its length is odd.
        for (int r = 2 * row; r <= std::min(2 * row + 1, rows - 1); ++r) {
            low[std::size_t(r)] = std::min(low[std::size_t(r)], 2 * column);
            high[std::size_t(r)] = std::max(high[std::size_t(r)], std::min(2 * column + 1, columns - 1));
        }
    };
    for (const WarpStep& step : coarse) {
        mark(step.frame, step.pattern);
        // A left-out frame lies between two sentences, so the frames on both sides of the boundary
        // are marked, to let the finer path leave the one and enter the other there.
        if (!step.matched)
            mark(step.frame, step.pattern - 1);
    }
    Window window{std::vector<int>(std::size_t(rows)), std::vector<int>(std::size_t(rows))};
    for (int i = 0; i < rows; ++i) {
        int from = columns, to = -1;
        for (int r = std::max(0, i - radius); r <= std::min(rows - 1, i + radius); ++r) {
            from = std::min(from, low[std::size_t(r)]);
            to = std::max(to, high[std::size_t(r)]);
        }
        window.low[std::size_t(i)] = std::max(0, from - radius);
        window.high[std::size_t(i)] = std::min(columns - 1, to + radius);
    }
    return window;
}

} // namespace

float frameDistance(const Features& first, std::size_t i, const Features& second, std::size_t j)
{
    // Holds only when both frames are quiet; a pause against a sound is still measured by the
    // coefficients.
    if (first.quiet[i] && second.quiet[j])
        return pauseDistance;
    const float* a = first.frame(i);
    const float* b = second.frame(j);
    float squares = 0;
    for (int k = 0; k < cepstralCoefficients; ++k)
        squares += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(squares / cepstralCoefficients);
}

Warp warp(const Features& recording, const Features& pattern, const std::vector<int>& sentenceStarts,
          const WarpCosts& costs, const std::vector<bool>& absent)
{
    const int rows = int(recording.frames()), columns = int(pattern.frames());
    // An empty track gives an empty path at cost 0, not an error.
    if (rows == 0 || columns == 0)
        return {};
    // Widened before multiplying, as 50,000 by 50,000 frames overflows an int. Two tracks of
    // 18,000 frames are halved four times, to 1,125 by 1,125 or some 1.3 million cells, before the
    // whole grid is searched.
    if (std::size_t(rows) * std::size_t(columns) <= wholeGridCells) {
        if (std::optional<Warp> found = Grid(recording, pattern, sentenceStarts, wholeGrid(rows, columns), costs, absent).solve())
            return *found;
    } else {
        std::vector<int> halfStarts;
        // Starts 10 and 11 both become 5; the earlier sentence then has no frames at this
        // resolution and is skipped at no cost.
        for (int start : sentenceStarts)
            halfStarts.push_back(start / 2);
        // Only the coarse path is used, not its cost. The absent list goes down unchanged because
        // it counts sentences, not frames.
        const WarpPath coarse = warp(halved(recording), halved(pattern), halfStarts, costs, absent).path;
        // The first window with a way through decides: its path is the cheapest inside that
        // window, and wider ones are not tried.
        for (int radius : windowRadii) {
            const Window window = around(coarse, rows, columns, radius);
            if (std::optional<Warp> found = Grid(recording, pattern, sentenceStarts, window, costs, absent).solve())
                return *found;
        }
    }
    throw Error("The track cannot be matched to the page's sentences.");
}
