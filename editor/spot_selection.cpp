#include "editor/spot_selection.h"

#include <algorithm>

bool SpotSelection::contains(int spot) const
{
    return std::ranges::binary_search(spots_, spot);
}

bool SpotSelection::choose(int spot)
{
    return choose(spot < 0 ? std::vector<int>{} : std::vector<int>{spot}, spot);
}

bool SpotSelection::choose(std::vector<int> spots, int current)
{
    std::ranges::sort(spots);
    spots.erase(std::ranges::unique(spots).begin(), spots.end());
    if (!std::ranges::binary_search(spots, current))
        current = spots.empty() ? -1 : spots.back();
    if (spots == spots_ && current == current_)
        return false;
    spots_ = std::move(spots);
    current_ = current;
    emit changed();
    return true;
}

bool SpotSelection::toggle(int spot)
{
    std::vector<int> spots = spots_;
    if (contains(spot)) {
        std::erase(spots, spot);
        return choose(std::move(spots), current_);
    }
    spots.push_back(spot);
    return choose(std::move(spots), spot);
}

bool SpotSelection::keepBelow(int count)
{
    std::vector<int> spots = spots_;
    std::erase_if(spots, [count](int spot) { return spot >= count; });
    return choose(std::move(spots), current_);
}
