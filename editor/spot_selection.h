#pragma once

#include "editor/sentences.h"

#include <QObject>
#include <vector>

// Which hotspots of the page on show are chosen, by their place in the page's
// list. Every view of the page's hotspots (the page, the hotspot list) shows
// this one set and changes it. Hotspots are chosen by whole sentences: a
// sentence's pieces come and go together. One of the chosen is the current
// hotspot: the piece clicked or listed, whose clip the chooser shows and
// Space plays, and where a sentence is split.
class SpotSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<int>& spots() const { return spots_; }  // ascending
    int current() const { return current_; }                  // -1: none
    bool contains(int spot) const;
    bool isEmpty() const { return spots_.empty(); }
    const Sentences& sentences() const { return sentences_; }
    // The sentences of the chosen hotspots, ascending.
    std::vector<int> chosenSentences() const;

    // Each of these returns whether the choice changed (and `changed` was sent).

    // The page shown now has these sentences: the chosen widen to whole ones
    // and those past the page's last hotspot are no longer chosen.
    bool setSentences(Sentences sentences);
    // This hotspot's sentence alone, with it as the current; -1 chooses none.
    bool choose(int spot);
    // The sentences of these hotspots, with `current` as the current one when
    // it is among them (otherwise the last of them).
    bool choose(std::vector<int> spots, int current);
    // As a list's rows are chosen: the current row, taken out of the rows,
    // takes its sentence out with it; any other row brings its sentence in.
    bool chooseListed(std::vector<int> rows, int current);
    // Its sentence in or out of the set, as Shift+click does; a hotspot taken
    // in becomes current.
    bool toggle(int spot);

signals:
    void changed();

private:
    std::vector<int> spots_;
    int current_ = -1;
    Sentences sentences_;
};
