#pragma once

// A page's recording cut by what is said: the page's sentences spoken by a
// synthetic voice, the recording matched to that speech frame by frame, and
// each sentence's clip cut in the quietest moment near where its match
// begins and ends. Sound that no sentence explains (a tune, an instruction
// the page does not print, a word read a second time) is left out of every
// clip; a sentence the recording does not read gets no clip at all.

#include <cstdint>
#include <string>
#include <vector>

// Why a clip wants a teacher's ear.
enum class Doubt {
    none,
    notInRecording,  // no clip: the recording does not read the sentence
    poorMatch,       // the clip sounds less like its sentence, or lasts longer or shorter, than the others do
    besideDoubt,     // its neighbour is a poor match or not found: a cut they share may be wrong too
    noPause,         // a cut is not in a quiet moment: it may clip a word
    soundLeftOut,    // sound right beside it is in no clip: it may be the sentence's own
    otherPage,       // the whole recording sounds little like the page: it may read another one
};

// "not in the recording", "poor match", "beside a doubtful sentence", "no
// pause at the boundary", "sound left out beside it", "the recording may be
// another page's"; empty for none.
const char* doubtText(Doubt doubt);

struct SentenceClip {
    bool found = false;
    std::int64_t begin = 0;  // samples, [begin, end)
    std::int64_t end = 0;
    // How far the clip's sound is from its sentence's, over how far the
    // track's clips typically are from theirs: 1 is typical, more is worse.
    double mismatch = 0;
    Doubt doubt = Doubt::none;
};

// Whether every text can be aligned by its sound (speakable): otherwise a
// page is cut by its pauses alone.
bool alignable(const std::vector<std::string>& texts);

// One clip for each text, in order; samples are mono, -1..1. Clips never
// overlap and follow the texts' order. Throws Error when the synthetic
// voice cannot start.
std::vector<SentenceClip> alignSentences(const std::vector<float>& samples, int rate,
                                         const std::vector<std::string>& texts);
