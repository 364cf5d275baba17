/*
 * Plans a split or a join as a new page, and carries it out as one undo step. splitOf and joinOf
 * change nothing and give none where the command cannot act, so they can also tell whether it is
 * possible. splitChosen and joinChosen make the same check before they touch the document.
 */
#include "editor/sentence_commands.h"

#include "editor/sentences.h"

#include <QUndoStack>

namespace {

void changeSentences(ContentDocument& document, ReadingScreen screen, int entry, ContentPage page,
                     const QString& what, const SentencesChanged& then)
{
    QUndoStack* steps = document.undoStack();
    steps->beginMacro(what);
    // The page is set before then() runs, so that then() finds the new sentences. Whatever either
    // pushes between beginMacro and endMacro is undone together.
    document.setPage(screen, entry, std::move(page), what);
    then();
    steps->endMacro();
}

} // namespace

std::optional<ContentPage> splitOf(const ContentPage* page, const SpotSelection& chosen)
{
    if (!page || chosen.chosenSentences().size() != 1)
        return std::nullopt;
    return splitSentence(*page, chosen.current());
}

std::optional<ContentPage> joinOf(const ContentPage* page, const SpotSelection& chosen)
{
    return page ? joinSentences(*page, chosen.chosenSentences()) : std::nullopt;
}

// The pieces from the current one on are chosen: the sentence split off.
void splitChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen,
                 const SentencesChanged& then)
{
    std::optional<ContentPage> split = splitOf(document.page(screen, entry), chosen);
    if (!split)
        return;
    const int at = chosen.current();
    changeSentences(document, screen, entry, std::move(*split), QStringLiteral("拆分句子 (split a sentence)"), then);
    // choose() widens the piece to its whole sentence by the sentences the selection holds, so
    // those must be the new page's by now.
    chosen.choose(at);
}

void joinChosen(ContentDocument& document, ReadingScreen screen, int entry, SpotSelection& chosen,
                const SentencesChanged& then)
{
    if (std::optional<ContentPage> joined = joinOf(document.page(screen, entry), chosen))
        changeSentences(document, screen, entry, std::move(*joined), QStringLiteral("合并句子 (join sentences)"), then);
}
