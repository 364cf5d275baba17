#pragma once

// The recordings of a book's pages as the window keeps them while it runs:
// each entry's recording, with its doubts and the dividers a hand placed. The
// views follow it through `changed`; the undo steps change it.

#include "editor/page_recording.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

class PageRecordings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The entry's recording; none: it has none.
    RecordingPtr of(EntryKey entry) const;
    // Gives the entry this recording (none: takes its recording away).
    void set(EntryKey entry, RecordingPtr recording);
    // Forgets every recording, as another folder is opened.
    void clear();

signals:
    void changed(ReadingScreen screen, int entry);

private:
    std::map<EntryKey, RecordingPtr> recordings_;
};

// Each sentence's doubt (see sentences.h), by its clip's name: Doubt::none
// for a sentence whose clip the recording does not cut.
std::vector<Doubt> sentenceDoubts(const PageRecording& recording, const std::vector<ContentSpot>& spots);

// The next sentence after FROM (-1: before the first) with a doubt, going BY
// (1 or -1) around the page; -1 when none has one.
int nextDoubtful(const std::vector<Doubt>& doubts, int from, int by);

// A doubt as the window names it, "⚠ 中文 (English)"; empty for none.
QString doubtLabel(Doubt doubt);

// How many of the recording's clips want the teacher's ear, and the key that
// goes to them; empty when none does.
QString doubtsLine(const PageRecording& recording);
