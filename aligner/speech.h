#pragma once

// The page's sentences as a synthetic voice says them, one after another in
// one track: the pattern a recording of the page is aligned against.

#include <cstddef>
#include <string>
#include <vector>

struct SpokenSentence {
    std::size_t begin = 0;        // its first sample, where the one before ends
    std::size_t speechBegin = 0;  // its first audible sample
    std::size_t speechEnd = 0;    // one past its last audible sample
};

struct Speech {
    std::vector<float> samples;  // mono, -1..1
    int rate = 0;
    std::vector<SpokenSentence> sentences;
};

// Whether the synthetic English voice says the text as a reader of the page
// would: most of its letters are Latin ones. A Chinese line is not, and
// neither is a line of digits and signs alone.
bool speakable(const std::string& text);

// What a reader says of a printed sentence: a speaker's name printed before
// a dialogue's turn ("Lily: Where is my kite?", "Mr Green: Yes.") is not
// read aloud, so the sentence is said without it.
std::string readAloud(const std::string& text);

// Each text spoken by espeak-ng's English voice as it is read aloud, in
// order. Throws Error when espeak-ng cannot start (its data missing) or
// cannot say a text.
Speech speak(const std::vector<std::string>& texts);
