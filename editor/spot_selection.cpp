/*
 * Keeps the chosen hotspots as whole sentences, with one of them current. Every change goes
 * through the two-argument choose(), which keeps spots_ ascending and without repeats, and
 * current_ one of them or -1. The signal goes out only when one of the two differs.
 */
#include "editor/spot_selection.h"

#include <algorithm>

bool SpotSelection::contains(int spot) const
{
    return std::ranges::binary_search(spots_, spot);
}

std::vector<int> SpotSelection::chosenSentences() const
{
    std::vector<int> chosen;
    for (const int spot : spots_)
        chosen.push_back(sentences_.of[std::size_t(spot)]);
    std::ranges::sort(chosen);
    chosen.erase(std::ranges::unique(chosen).begin(), chosen.end());
    return chosen;
}

bool SpotSelection::setSentences(Sentences sentences)
{
    // The old choice is widened again by the new sentences, and hotspots no longer on the page
    // drop out.
    sentences_ = std::move(sentences);
    return choose(spots_, current_);
}

bool SpotSelection::choose(int spot)
{
    return choose(spot < 0 ? std::vector<int>{} : std::vector<int>{spot}, spot);
}

bool SpotSelection::choose(std::vector<int> spots, int current)
{
    spots = wholeSentences(sentences_, spots);
    // A current piece that is not chosen gives way to the last chosen one.
    if (!std::ranges::binary_search(spots, current))
        current = spots.empty() ? -1 : spots.back();
    if (spots == spots_ && current == current_)
        return false;
    spots_ = std::move(spots);
    current_ = current;
    emit changed();
    return true;
}

bool SpotSelection::chooseListed(std::vector<int> rows, int current)
{
    // The current row was just taken out of the list, so its whole sentence must go: with pieces 0
    // and 2, a row 2 left behind would bring 0 back in choose().
    if (current >= 0 && std::ranges::find(rows, current) == rows.end())
        for (const int piece : wholeSentences(sentences_, {current}))
            std::erase(rows, piece);
    return choose(std::move(rows), current);
}

bool SpotSelection::toggle(int spot)
{
    std::vector<int> spots = spots_;
    if (!contains(spot)) {
        spots.push_back(spot);
        return choose(std::move(spots), spot);
    }
    for (const int piece : wholeSentences(sentences_, {spot}))
        std::erase(spots, piece);
    return choose(std::move(spots), current_);
}
