#include "aligner/quiet.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double frameSeconds = 0.01;
constexpr double reachSeconds = 0.3;
constexpr double paddingSeconds = 0.07;
constexpr double shortestSoundSeconds = 0.05;
// The floor is the level the quietest twentieth of the track stays under:
// its pauses, whatever the room sounds like.
constexpr double floorFraction = 0.05;
constexpr double quietAboveFloorDb = 6;
// The aligned point is right to a few frames; a quiet frame further from it
// must be deeper by this much a frame to be chosen: a pause 50 ms wide next to
// the point wins over the closure of a "t" 0.2 s away.
constexpr double dbPerFrameAway = 0.5;

} // namespace

Quietness::Quietness(const std::vector<float>& samples, int rate)
    : frame_(std::max<std::int64_t>(1, std::llround(rate * frameSeconds)))
{
    const std::size_t frames = samples.size() / std::size_t(frame_);
    std::vector<double> power(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* first = samples.data() + i * std::size_t(frame_);
        power[i] = std::inner_product(first, first + frame_, first, 0.0) / double(frame_);
    }
    db_.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t from = i == 0 ? 0 : i - 1, to = std::min(frames, i + 2);
        const double mean = std::accumulate(power.begin() + std::ptrdiff_t(from), power.begin() + std::ptrdiff_t(to), 0.0)
                            / double(to - from);
        db_[i] = 10 * std::log10(std::max(mean, 1e-12));
    }
    if (frames == 0)
        return;
    std::vector<double> sorted = db_;
    const auto nth = sorted.begin() + std::ptrdiff_t(floorFraction * double(frames - 1));
    std::nth_element(sorted.begin(), nth, sorted.end());
    quietBelow_ = *nth + quietAboveFloorDb;
}

bool Quietness::quiet(std::int64_t frame) const
{
    return frame >= 0 && frame < std::int64_t(db_.size()) && db_[std::size_t(frame)] <= quietBelow_;
}

std::optional<std::int64_t> Quietness::cutNear(std::int64_t near, std::int64_t earliest, std::int64_t latest) const
{
    const std::int64_t reach = std::llround(reachSeconds / frameSeconds);
    const std::int64_t centre = near / frame_;
    const std::int64_t from = std::max(centre - reach, (earliest + frame_ - 1) / frame_);
    const std::int64_t to = std::min({centre + reach, latest / frame_ - 1, std::int64_t(db_.size()) - 1});
    std::optional<std::int64_t> best;
    const auto score = [&](std::int64_t f) { return db_[std::size_t(f)] + dbPerFrameAway * double(std::llabs(f - centre)); };
    for (std::int64_t f = from; f <= to; ++f)
        if (quiet(f) && (!best || score(f) < score(*best)))
            best = f;
    if (!best)
        return std::nullopt;
    return std::clamp(*best * frame_ + frame_ / 2, earliest, latest);
}

std::int64_t Quietness::padded(std::int64_t cut, int direction, std::int64_t earliest, std::int64_t latest) const
{
    const std::int64_t steps = std::llround(paddingSeconds / frameSeconds);
    std::int64_t moved = cut;
    for (std::int64_t k = 1; k <= steps; ++k) {
        const std::int64_t next = cut + direction * k * frame_;
        if (next < earliest || next > latest || !quiet(next / frame_))
            break;
        moved = next;
    }
    return moved;
}

std::int64_t Quietness::tightened(std::int64_t cut, int direction, std::int64_t earliest, std::int64_t latest) const
{
    // A room's noise rises above the quiet line now and then for a frame or
    // two: only a sound (shortestSoundSeconds) stops the cut.
    const std::int64_t shortest = std::llround(shortestSoundSeconds / frameSeconds);
    if (!quiet(cut / frame_))
        return cut;
    std::int64_t moved = cut;
    std::int64_t run = 0;
    for (std::int64_t next = cut + direction * frame_; next >= earliest && next <= latest; next += direction * frame_) {
        if (quiet(next / frame_)) {
            moved = next;
            run = 0;
        } else if (++run >= shortest) {
            break;
        }
    }
    return moved;
}

bool Quietness::soundIn(std::int64_t from, std::int64_t to) const
{
    const std::int64_t shortest = std::llround(shortestSoundSeconds / frameSeconds);
    std::int64_t run = 0;
    for (std::int64_t f = std::max<std::int64_t>(0, from / frame_); f < to / frame_; ++f) {
        run = quiet(f) ? 0 : run + 1;
        if (run >= shortest)
            return true;
    }
    return false;
}
