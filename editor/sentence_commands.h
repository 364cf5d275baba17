#pragma once

// The window's sentence commands on the page of an entry: the current
// piece's sentence split in two there, and the chosen sentences joined into
// one. Each is one step of the document, which undo takes back, and leaves
// the sentence it made chosen.

#include "editor/content_document.h"
#include "editor/spot_selection.h"

#include <functional>

// The page each would make of this page with these hotspots chosen; none
// where it cannot act. A split needs one sentence chosen, its current piece
// not its first; a join, two sentences or more that follow each other.
std::optional<ContentPage> splitOf(const ContentPage* page, const SpotSelection& chosen);
std::optional<ContentPage> joinOf(const ContentPage* page, const SpotSelection& chosen);

// What else a change of the page's sentences does within its step: the
// window cuts the page's recording again, a clip per sentence as they now
// stand, so that its strip has a segment per sentence again.
using SentencesChanged = std::function<void()>;

void splitChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen,
                 const SentencesChanged& then);
void joinChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen,
                const SentencesChanged& then);
