// A page's sentences as plain values: a split and a join made of a page,
// where pieces of sentences come in any order (a sentence's last piece after
// the next one's first, as two columns give), and copies that must not join
// the sentences they were copied from.
#include "editor/sentences.h"
#include "tests/support/test_main.h"

#include <gtest/gtest.h>

namespace {

// A page of the picture p.jpg whose hotspots name these clips.
ContentPage pageOf(const std::vector<std::string>& clips)
{
    // Each hotspot lies 30 below the one before, so their rectangles differ. New clip names
    // expected in the tests start with the picture's p.
    ContentPage page{ReadingScreen::Lessons, 0, "p.jpg"};
    for (std::size_t k = 0; k < clips.size(); ++k)
        page.spots.push_back({Rect{10, 10 + 30 * int(k), 100, 20}, clips[k]});
    return page;
}

std::vector<std::string> clipsOf(const std::optional<ContentPage>& page)
{
    // No page gives an empty list, which is how a refused split or join matches a case whose
    // expected list is empty.
    std::vector<std::string> clips;
    if (page)
        for (const ContentSpot& spot : page->spots)
            clips.push_back(spot.clip);
    return clips;
}

using Clips = std::vector<std::string>;

TEST(Sentences, ASplitGivesThePiecesFromTheOneChosenOnAClipOfTheirOwn)
{
    // The index in at counts hotspots, not sentences.
    struct Case {
        const char* what;
        Clips page;
        int at;
        Clips after;  // none: no split
    };
    // A piece belongs to its sentence by clip, wherever it stands: in the interleaved case hotspot
    // 2 is the second piece of p-1.mp3 and takes p-3.mp3, while hotspot 3 keeps p-2.mp3. The new
    // name need not be the lowest free one: a page naming only a.mp3 gets p-2.mp3.
    const Case cases[] = {
        {"the second of two pieces", {"p-1.mp3", "p-1.mp3", "p-2.mp3"}, 1, {"p-1.mp3", "p-3.mp3", "p-2.mp3"}},
        {"the middle of three: the last goes with it", {"p-1.mp3", "p-1.mp3", "p-1.mp3"}, 1,
         {"p-1.mp3", "p-2.mp3", "p-2.mp3"}},
        {"interleaved with the next sentence", {"p-1.mp3", "p-2.mp3", "p-1.mp3", "p-2.mp3"}, 2,
         {"p-1.mp3", "p-2.mp3", "p-3.mp3", "p-2.mp3"}},
        {"clips not named after the picture", {"a.mp3", "a.mp3"}, 1, {"a.mp3", "p-2.mp3"}},
        {"a first piece splits nothing", {"p-1.mp3", "p-1.mp3"}, 0, {}},
        {"a sentence of one piece", {"p-1.mp3", "p-2.mp3"}, 1, {}},
        {"a hotspot without a clip is a sentence of one", {"", ""}, 1, {}},
        {"no hotspot there", {"p-1.mp3"}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ContentPage> split = splitSentence(pageOf(c.page), c.at);
        EXPECT_EQ(clipsOf(split), c.after);
        // A split adds exactly one sentence, from two to three in the first case; a refused one
        // has no page to count.
        if (split) {
            EXPECT_EQ(sentencesOf(split->spots).spots.size(), sentencesOf(pageOf(c.page).spots).spots.size() + 1);
        }
    }
}

TEST(Sentences, AJoinNamesTheFirstsClipForSentencesThatFollowEachOther)
{
    // Here the indexes count sentences, not hotspots.
    struct Case {
        const char* what;
        Clips page;
        std::vector<int> sentences;
        Clips after;  // none: no join
    };
    // In the second case sentence 0 is hotspots 0 and 2, sentence 1 is 1 and 4, and sentence 2 is
    // 3. Joined hotspots without clips need a name, since each empty clip counts as a sentence of
    // its own.
    const Case cases[] = {
        {"two", {"p-1.mp3", "p-2.mp3", "p-3.mp3"}, {1, 2}, {"p-1.mp3", "p-2.mp3", "p-2.mp3"}},
        {"three, of several pieces, in any order given", {"p-1.mp3", "p-2.mp3", "p-1.mp3", "p-3.mp3", "p-2.mp3"},
         {2, 0, 1}, {"p-1.mp3", "p-1.mp3", "p-1.mp3", "p-1.mp3", "p-1.mp3"}},
        {"the first without a clip takes the next one's", {"p-1.mp3", "", "p-3.mp3"}, {1, 2},
         {"p-1.mp3", "p-3.mp3", "p-3.mp3"}},
        {"none with a clip: a free name", {"p-1.mp3", "", ""}, {1, 2}, {"p-1.mp3", "p-2.mp3", "p-2.mp3"}},
        {"not following each other", {"p-1.mp3", "p-2.mp3", "p-3.mp3"}, {0, 2}, {}},
        {"one sentence", {"p-1.mp3", "p-1.mp3"}, {0}, {}},
        {"no such sentence", {"p-1.mp3", "p-2.mp3"}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clipsOf(joinSentences(pageOf(c.page), c.sentences)), c.after);
    }
}

// Split and join undo each other, but for the name a split gives.
TEST(Sentences, AJoinOfASplitIsThePageAgain)
{
    const ContentPage page = pageOf({"p-1.mp3", "p-1.mp3", "p-1.mp3", "p-2.mp3"});
    // Hotspot 2 leaves the first sentence and becomes sentence 1, ahead of the one on p-2.mp3, so
    // joining {0, 1} puts the halves back under p-1.mp3.
    const std::optional<ContentPage> split = splitSentence(page, 2);
    ASSERT_TRUE(split);
    EXPECT_EQ(clipsOf(joinSentences(*split, {0, 1})), clipsOf(page));
    // The clip lists say nothing of places; this checks that the split piece kept its rectangle.
    EXPECT_EQ(split->spots[2].rect, page.spots[2].rect);
}

TEST(Sentences, CopiesOfSentencesNameClipsOfTheirOwn)
{
    const ContentPage page = pageOf({"p-1.mp3", "p-1.mp3", "b.mp3"});
    struct Case {
        const char* what;
        Renamed which;
        Clips copies;
        Clips after;
    };
    // Taken renames just the copies whose clip the page already names, All every copy that has a
    // clip; copies that shared a clip share the new one. With Taken, b.mp3 passes over p-3.mp3
    // because another copy keeps it. With All, p-3.mp3 is given up and so is free for the first
    // copy.
    const Case cases[] = {
        {"a sentence of two pieces stays one", Renamed::Taken, {"p-1.mp3", "p-1.mp3"}, {"p-3.mp3", "p-3.mp3"}},
        {"each sentence its own", Renamed::Taken, {"p-1.mp3", "b.mp3", "p-1.mp3"}, {"p-3.mp3", "p-4.mp3", "p-3.mp3"}},
        {"not a name another copy keeps", Renamed::Taken, {"b.mp3", "p-3.mp3"}, {"p-4.mp3", "p-3.mp3"}},
        {"clips the page does not name are kept, none stays none", Renamed::Taken, {"c.mp3", ""}, {"c.mp3", ""}},
        {"from another page, every sentence a new name", Renamed::All, {"2-1-1.mp3", "2-1-1.mp3", "2-1-2.mp3", ""},
         {"p-3.mp3", "p-3.mp3", "p-4.mp3", ""}},
        {"its old names given up", Renamed::All, {"p-5.mp3", "p-3.mp3"}, {"p-3.mp3", "p-4.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clips after;
        for (const ContentSpot& spot : asNewSentences(page, pageOf(c.copies).spots, c.which))
            after.push_back(spot.clip);
        EXPECT_EQ(after, c.after);
    }
}

const TestMain testMain({});

} // namespace
