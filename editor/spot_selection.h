#pragma once

#include <QObject>
#include <vector>

// Which hotspots of the page on show are chosen, by their place in the page's
// list. Every view of the page's hotspots (the page, the hotspot list) shows
// this one set and changes it. One of the chosen is the current hotspot: the
// one whose clip the chooser shows and Space plays, and from which Tab goes on.
class SpotSelection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<int>& spots() const { return spots_; }  // ascending
    int current() const { return current_; }                  // -1: none
    bool contains(int spot) const;
    bool isEmpty() const { return spots_.empty(); }

    // Each of these returns whether the choice changed (and `changed` was sent).

    // This hotspot alone; -1 chooses none.
    bool choose(int spot);
    // These hotspots, with `current` as the current one when it is among them
    // (otherwise the last of them).
    bool choose(std::vector<int> spots, int current);
    // In or out of the set, as Shift+click does; a hotspot taken in becomes current.
    bool toggle(int spot);
    // The page now has `count` hotspots: those beyond it are no longer chosen.
    bool keepBelow(int count);

signals:
    void changed();

private:
    std::vector<int> spots_;
    int current_ = -1;
};
