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
        if (spot < 0 || spot >= int(sentences.of.size()))
            continue;
        const std::vector<int>& pieces = sentences.spots[std::size_t(sentences.of[std::size_t(spot)])];
        whole.insert(whole.end(), pieces.begin(), pieces.end());
    }
    std::ranges::sort(whole);
    whole.erase(std::ranges::unique(whole).begin(), whole.end());
    return whole;
}

std::vector<int> sentenceWeights(const std::vector<ContentSpot>& spots)
{
    const Sentences sentences = sentencesOf(spots);
    const bool texts = std::ranges::none_of(spots, [](const ContentSpot& spot) { return spot.text.empty(); });
    int lowest = 0;
    for (const ContentSpot& spot : spots)
        lowest = lowest == 0 ? spot.rect.height : std::min(lowest, spot.rect.height);
    std::vector<int> weights;
    for (const std::vector<int>& pieces : sentences.spots) {
        double weight = 0;
        for (const int piece : pieces) {
            const ContentSpot& spot = spots[std::size_t(piece)];
            weight += texts ? double(QString::fromStdString(spot.text).size())
                            : 10.0 * spot.rect.width * spot.rect.height / (double(lowest) * lowest);
        }
        weights.push_back(std::max(1, int(std::lround(weight))));
    }
    return weights;
}

std::string freeClipName(const ContentPage& page, int sentence)
{
    const QString picture = QString::fromStdString(page.picture);
    for (int number = sentence + 1;; ++number) {
        const std::string name = pageClipName(picture, number).toStdString();
        if (std::ranges::none_of(page.spots, [&](const ContentSpot& other) { return other.clip == name; }))
            return name;
    }
}
