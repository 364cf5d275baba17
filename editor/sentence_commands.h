#pragma once

// The window's sentence commands on the page of an entry: the current
// piece's sentence split in two there, and the chosen sentences joined into
// one. Each is one step of the document, which undo takes back, and leaves
// the sentence it made chosen. A recording of the page keeps its clips: its
// strip shows each segment under the sentence that names its clip.

#include "editor/content_document.h"
#include "editor/spot_selection.h"

// The page each would make of this page with these hotspots chosen; none
// where it cannot act. A split needs one sentence chosen, its current piece
// not its first; a join, two sentences or more that follow each other.
std::optional<ContentPage> splitOf(const ContentPage* page, const SpotSelection& chosen);
std::optional<ContentPage> joinOf(const ContentPage* page, const SpotSelection& chosen);

void splitChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen);
void joinChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen);
