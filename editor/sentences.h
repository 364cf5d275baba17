#pragma once

// The sentences of a page, which a lesson page is made of: the hotspots that
// name one clip are one sentence, printed over several lines, one hotspot per
// line piece. A hotspot without a clip is a sentence of its own. The content
// file knows only hotspots; these helpers read the sentences off them, as
// plain values.

#include "textbook/content_file.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

struct Sentences {
    std::vector<int> of;                  // each hotspot's sentence
    std::vector<std::vector<int>> spots;  // each sentence's hotspots, in the page's order
};

// Sentences are numbered in the order their first hotspots come on the page.
Sentences sentencesOf(const std::vector<ContentSpot>& spots);

// The hotspots of the sentences that these hotspots belong to, ascending.
std::vector<int> wholeSentences(const Sentences& sentences, const std::vector<int>& spots);

// Each sentence's share of a recording of the page. Where every hotspot
// knows its printed text, the sentence's text length; otherwise (hotspots
// drawn by hand) its pieces' sizes stand in: a sentence's box grows with its
// text, line by line, so its area over the square of the page's lowest box
// height stands in for its length.
std::vector<int> sentenceWeights(const std::vector<ContentSpot>& spots);

// The clip name, after the page's picture, for a new sentence: the first of
// the picture's names from the sentence's place on (2-1-3.mp3 for the third)
// that no hotspot of the page names.
std::string freeClipName(const ContentPage& page, int sentence);

// The page with SPOT's sentence split before it: its pieces from SPOT on, in
// the page's order, become a sentence of their own, naming a clip of its own
// (freeClipName). None when SPOT is its sentence's first piece.
std::optional<ContentPage> splitSentence(const ContentPage& page, int spot);

// The page with these sentences made one, when there are two or more and they
// follow each other in the page's order (none otherwise). All their pieces
// name the first's clip: that is, the first clip among them, or a free name
// when none has one.
std::optional<ContentPage> joinSentences(const ContentPage& page, const std::vector<int>& sentences);

// Copies of hotspots as they are to be added to the page, each copied
// sentence one of its own. A copy naming a clip that the page names already
// would join that clip's sentence, so its sentence names a new clip of the
// page instead; copies from another page, whose clips are that page's own,
// name new clips of this page all (clips none: they stay none).
enum class Renamed { Taken, All };
std::vector<ContentSpot> asNewSentences(const ContentPage& page, std::vector<ContentSpot> copies, Renamed which);
