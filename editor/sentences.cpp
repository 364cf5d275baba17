/*
 * Reads sentences off the hotspots' clip names and makes changed copies of a page by renaming
 * clips. sentencesOf does the grouping that the other functions build on, so giving hotspots the
 * same clip joins them and giving them a new one parts them. Pages passed in are left as they are;
 * the functions that edit return a new page or none. freeClipName supplies each new name and looks
 * only at the page it is given, so names already handed out must be on that page.
 */
#include "editor/sentences.h"

#include "textbook/textbook.h"

#include <algorithm>
#include <cmath>
#include <map>

Sentences sentencesOf(const std::vector<ContentSpot>& spots)
{
    Sentences sentences;
    std::map<std::string, int> byClip;
    for (std::size_t k = 0; k < spots.size(); ++k) {
        const std::string& clip = spots[k].clip;
        int sentence = int(sentences.spots.size());
        // try_emplace keeps the number a clip already has, and otherwise stores the next one.
        // Clips a, b, a and none give the sentences 0, 1, 0, 2, with the pieces {0, 2}, {1} and
        // {3}. A sentence is made only as a piece joins it, so none is empty.
        if (!clip.empty())
            sentence = byClip.try_emplace(clip, sentence).first->second;
        if (sentence == int(sentences.spots.size()))
            sentences.spots.emplace_back();
        sentences.spots[std::size_t(sentence)].push_back(int(k));
        sentences.of.push_back(sentence);
    }
    return sentences;
}

std::vector<int> wholeSentences(const Sentences& sentences, const std::vector<int>& spots)
{
    std::vector<int> whole;
    for (const int spot : spots) {
        // Numbers that are not on the page are passed over, so a list from before the page changed
        // does no harm here.
        if (spot < 0 || spot >= int(sentences.of.size()))
            continue;
        const std::vector<int>& pieces = sentences.spots[std::size_t(sentences.of[std::size_t(spot)])];
        whole.insert(whole.end(), pieces.begin(), pieces.end());
    }
    // Two pieces of one sentence each bring all its pieces, so repeats are removed; unique needs
    // them sorted first.
    std::ranges::sort(whole);
    whole.erase(std::ranges::unique(whole).begin(), whole.end());
    return whole;
}

std::vector<int> sentenceWeights(const std::vector<ContentSpot>& spots)
{
    const Sentences sentences = sentencesOf(spots);
    // One hotspot without text switches the whole page to areas, so that lengths and areas are
    // never weighed against each other.
    const bool texts = std::ranges::none_of(spots, [](const ContentSpot& spot) { return spot.text.empty(); });
    int lowest = 0;
    for (const ContentSpot& spot : spots)
        lowest = lowest == 0 ? spot.rect.height : std::min(lowest, spot.rect.height);
    std::vector<int> weights;
    for (const std::vector<int>& pieces : sentences.spots) {
        double weight = 0;
        for (const int piece : pieces) {
            const ContentSpot& spot = spots[std::size_t(piece)];
            // The text is counted as a QString, in UTF-16 units rather than UTF-8 bytes, so a
            // common Chinese character counts 1 and not 3. By area, with a lowest box of 20, a box
            // of 200 by 20 weighs 100 and one of 200 by 40 weighs 200.
            weight += texts ? double(QString::fromStdString(spot.text).size())
                            : 10.0 * spot.rect.width * spot.rect.height / (double(lowest) * lowest);
        }
        // Even a tiny sentence keeps a share of at least 1.
        weights.push_back(std::max(1, int(std::lround(weight))));
    }
    return weights;
}

std::string freeClipName(const ContentPage& page, int sentence)
{
    const QString picture = QString::fromStdString(page.picture);
    // SENTENCE counts from 0 and the names from 1: for sentence 2 the number 3 is tried, then 4
    // and so on while the name is taken.
    for (int number = sentence + 1;; ++number) {
        const std::string name = pageClipName(picture, number).toStdString();
        if (std::ranges::none_of(page.spots, [&](const ContentSpot& other) { return other.clip == name; }))
            return name;
    }
}

std::optional<ContentPage> splitSentence(const ContentPage& page, int spot)
{
    const Sentences sentences = sentencesOf(page.spots);
    if (spot < 0 || spot >= int(sentences.of.size()))
        return std::nullopt;
    const std::vector<int>& pieces = sentences.spots[std::size_t(sentences.of[std::size_t(spot)])];
    // Nothing would stay before the split. A hotspot without a clip always ends here, being its
    // sentence's only piece.
    if (pieces.front() == spot)
        return std::nullopt;
    ContentPage split = page;
    const auto moved = std::ranges::find(pieces, spot);
    // Cleared first, so that the new sentence's place and a free name are
    // those of the page as it will be.
    for (auto piece = moved; piece != pieces.end(); ++piece)
        split.spots[std::size_t(*piece)].clip.clear();
    // With clips a, a, a split at hotspot 1, hotspots 1 and 2 are cleared and hotspot 1 counts as
    // sentence 1, so the search starts at number 2. Hotspot 0 keeps a.
    const std::string name = freeClipName(split, sentencesOf(split.spots).of[std::size_t(spot)]);
    for (auto piece = moved; piece != pieces.end(); ++piece)
        split.spots[std::size_t(*piece)].clip = name;
    return split;
}

std::optional<ContentPage> joinSentences(const ContentPage& page, const std::vector<int>& chosen)
{
    const Sentences sentences = sentencesOf(page.spots);
    std::vector<int> joined = chosen;
    std::ranges::sort(joined);
    joined.erase(std::ranges::unique(joined).begin(), joined.end());
    // Without repeats, sentences in a row span exactly their count less one: 2, 3, 4 span 2 and
    // pass, while 1, 3 also span 2 but are only two, and fail.
    if (joined.size() < 2 || joined.front() < 0 || joined.back() >= int(sentences.spots.size())
        || joined.back() - joined.front() != int(joined.size()) - 1)
        return std::nullopt;
    std::string clip;
    for (const int sentence : joined) {
        clip = page.spots[std::size_t(sentences.spots[std::size_t(sentence)].front())].clip;
        if (!clip.empty())
            break;
    }
    // The joined pieces need a real name, since hotspots with an empty clip each count as a
    // sentence of their own.
    if (clip.empty())
        clip = freeClipName(page, joined.front());
    ContentPage result = page;
    for (const int sentence : joined)
        for (const int piece : sentences.spots[std::size_t(sentence)])
            result.spots[std::size_t(piece)].clip = clip;
    return result;
}

std::vector<ContentSpot> asNewSentences(const ContentPage& page, std::vector<ContentSpot> copies, Renamed which)
{
    const auto renames = [&](const std::string& clip) {
        return !clip.empty()
               && (which == Renamed::All
                   || std::ranges::any_of(page.spots, [&](const ContentSpot& spot) { return spot.clip == clip; }));
    };
    // The clips kept are counted in, so that a new name is none of theirs.
    ContentPage added = page;
    // Each copy is taken by value, so COPIES still holds the old names, which the second loop
    // needs to tell which pieces belong together.
    for (ContentSpot copy : copies) {
        if (renames(copy.clip))
            copy.clip.clear();
        added.spots.push_back(std::move(copy));
    }
    std::map<std::string, std::string> renamed;
    // New names start after the page's own sentences: with 3 of them, the first number tried is 4.
    int next = int(sentencesOf(page.spots).spots.size());
    for (std::size_t k = 0; k < copies.size(); ++k) {
        if (!renames(copies[k].clip))
            continue;
        const auto [name, fresh] = renamed.try_emplace(copies[k].clip);
        // Only the first piece of a copied sentence looks for a name; its other pieces reuse it.
        // The name is written into ADDED at once, so the next search sees it as taken.
        if (fresh)
            name->second = freeClipName(added, next++);
        added.spots[page.spots.size() + k].clip = name->second;
    }
    return {added.spots.begin() + std::ptrdiff_t(page.spots.size()), added.spots.end()};
}
