#pragma once

// A page's recording as the window keeps it beside the page: the track a
// teacher imported, the stretch of it that is each sentence's clip, why a
// clip wants the teacher's ear, and which dividers a hand placed. The content
// file knows only the clips; the rest lives as long as the window.

#include "importer/page_import.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct PageRecording {
    QString source;                      // the file the track was read from
    std::shared_ptr<const Track> track;
    std::vector<Span> spans;             // each sentence's clip, in the page's order when cut (empty: not said)...
    std::vector<QString> clips;          // ...the clip file each is written as (empty: a take stands in for it)...
    std::vector<Doubt> doubts;           // ...why a teacher should hear it...
    std::vector<bool> handPlaced;        // ...and whether the divider after it was placed by hand
};
// A recording never changes once made: each step makes a new one, and the
// undo stack keeps the old.
using RecordingPtr = std::shared_ptr<const PageRecording>;

// A recording as it is cut, CLIPS naming each sentence's clip file; no
// divider placed by hand yet.
PageRecording cutRecording(QString source, std::shared_ptr<const Track> track, SentenceCuts cuts,
                           std::vector<QString> clips);

// The page's recording cut into its sentences (see sentences.h), as every
// import cuts it (cutSentences): by what is said where every hotspot knows
// its printed text and it can be voiced; otherwise at the track's pauses, the
// sentences' lengths told by their texts or, for hotspots drawn by hand, by
// their boxes (sentenceWeights). Throws Error as cutSentences does.
SentenceCuts cutForPage(const Track& track, const std::vector<ContentSpot>& spots);

// Which entry's page a recording belongs to.
using EntryKey = std::pair<ReadingScreen, int>;

// How much of a clip a divider leaves on either side of it, at least.
constexpr double shortestClipSeconds = 0.2;
// How much of the clip after a divider plays when the divider is dropped.
constexpr double dividerListenSeconds = 1;

// Whether a segment holds sound: one for a sentence the track does not say is empty.
bool hasSound(const Span& span);
// The dividers between clips, each named by the segment before it: one after
// each segment with sound that has another with sound after it. A sentence
// the track does not say has no divider: nothing can give it a neighbour's
// sound.
std::vector<int> dividersOf(const std::vector<Span>& spans);
// The segment after divider D: the next one with sound.
std::size_t segmentAfter(const std::vector<Span>& spans, int divider);
// Where the strip shows divider D: in the middle of the pause that parts its
// two clips.
qint64 dividerPosition(const std::vector<Span>& spans, int divider);
// The spans with divider D put at AT: the clip before it ends there and the
// one after it begins there, each keeping at least shortestClipSeconds at the
// track's rate.
std::vector<Span> withDivider(std::vector<Span> spans, int divider, qint64 at, int rate);

// The recording with divider D placed by a hand at AT (see withDivider): the
// divider is the teacher's from now on, and its two clips, whose meeting the
// teacher has heard, lose their doubts.
PageRecording withDividerPlaced(PageRecording recording, int divider, qint64 at);
// How many of its dividers a hand placed.
int handPlacedCount(const PageRecording& recording);
// Whether two recordings are cut from one track: the same file, as long.
bool sameTrack(const PageRecording& one, const PageRecording& other);
// FRESH, a new cut of OLD's track, with OLD's hand-placed dividers put back
// where the teacher put them: each between the two clips it parted, by their
// names, where those two still meet and hold the words they held (a split or
// a join of sentences before them gives their names to others).
PageRecording withHandDividers(PageRecording fresh, const PageRecording& old);
// The clips FRESH does not cut (sentences not said) that OLD, an earlier cut
// of the page's recording, did: their files hold sound the track no longer
// gives them, maybe a neighbour's, and go.
QStringList unsaidCuts(const PageRecording& fresh, const PageRecording& old);
// The recording with clip NAME no longer its own: a take recorded for that
// sentence stands in for it, with no doubt, and no divider writes it again.
PageRecording withoutClip(PageRecording recording, const QString& name);

// The sentence of the page (see sentences.h) whose hotspots play each
// segment's clip (-1: none does), by the clips' names: hotspots drawn,
// removed or moved in the list since the recording was cut do not give a
// segment to another sentence.
std::vector<int> segmentSentences(const PageRecording& recording, const std::vector<ContentSpot>& spots);

// The message when clip files cannot be written, and why.
QString clipsNotWritten(const QString& why);

// A clip file a step writes or removes: its bytes before and after (none: no file).
struct ClipChange {
    QString name;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
};

// The changes that write these clip files and remove these others (those
// that are there), with the files' present bytes.
std::vector<ClipChange> clipChanges(const QString& folder, const NamedFiles& written, const QStringList& removed = {});
// Leaves the clip files as the changes do (FORWARD) or as they found them.
// Throws Error naming the file.
void applyClipChanges(const QString& folder, const std::vector<ClipChange>& changes, bool forward);

class PageRecordings;

// One change to a page's recording as an undo step: which recording its entry
// has among the recordings kept, and the clip files written for it. The files are written before the
// step is pushed, so that a failure is reported while nothing has changed;
// undo puts back what they held (or removes them), and redo writes them again.
class RecordingEdit : public QUndoCommand {
public:
    using Report = std::function<void(const QString& message)>;

    RecordingEdit(const QString& what, QString folder, EntryKey entry, RecordingPtr before, RecordingPtr after,
                  std::vector<ClipChange> clips, PageRecordings& kept, Report report);
    void undo() override;
    void redo() override;

private:
    void write(bool forward);

    QString folder_;
    EntryKey entry_;
    RecordingPtr before_, after_;
    std::vector<ClipChange> clips_;
    PageRecordings& kept_;
    Report report_;
    bool written_ = true;  // by whoever pushed the step
};
