#pragma once

// A page's recording as the window keeps it beside the page: the track a
// teacher imported and the stretch of it that is each hotspot's clip. The
// content file knows only the clips; the track lives as long as the window.

#include "importer/page_import.h"

#include <QByteArray>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct PageRecording {
    QString source;                      // the file the track was read from
    std::shared_ptr<const Track> track;
    std::vector<Span> spans;             // each sentence's clip, in the page's order when cut...
    std::vector<QString> clips;          // ...and the clip file each is written as
};
// A recording never changes once made: each step makes a new one, and the
// undo stack keeps the old.
using RecordingPtr = std::shared_ptr<const PageRecording>;

// Which entry's page a recording belongs to.
using EntryKey = std::pair<ReadingScreen, int>;

// How much of a clip a divider leaves on either side of it, at least.
constexpr double shortestClipSeconds = 0.2;
// How much of the clip after a divider plays when the divider is dropped.
constexpr double dividerListenSeconds = 1;

// Where the strip shows divider D, between spans D and D + 1: in the middle
// of the pause that parts them.
qint64 dividerPosition(const std::vector<Span>& spans, int divider);
// The spans with divider D put at AT: span D ends there and span D + 1 begins
// there, each keeping at least shortestClipSeconds at the track's rate.
std::vector<Span> withDivider(std::vector<Span> spans, int divider, qint64 at, int rate);
// The sentence of the page (see sentences.h) whose hotspots play each
// segment's clip (-1: none does), by the clips' names: hotspots drawn,
// removed or moved in the list since the recording was cut do not give a
// segment to another sentence.
std::vector<int> segmentSentences(const PageRecording& recording, const std::vector<ContentSpot>& spots);

// The message when clip files cannot be written, and why.
QString clipsNotWritten(const QString& why);

// A clip file a step writes: its bytes before (none: it was not there) and after.
struct ClipChange {
    QString name;
    std::optional<QByteArray> before;
    QByteArray after;
};

// The clip files' present bytes, for the changes that will replace them.
std::vector<ClipChange> clipChanges(const QString& folder, const NamedFiles& after);

// One change to a page's recording as an undo step: which recording its entry
// shows, and the clip files written for it. The files are written before the
// step is pushed, so that a failure is reported while nothing has changed;
// undo puts back what they held (or removes them), and redo writes them again.
class RecordingEdit : public QUndoCommand {
public:
    using Show = std::function<void(EntryKey entry, RecordingPtr recording)>;
    using Report = std::function<void(const QString& message)>;

    RecordingEdit(const QString& what, QString folder, EntryKey entry, RecordingPtr before, RecordingPtr after,
                  std::vector<ClipChange> clips, Show show, Report report);
    void undo() override;
    void redo() override;

private:
    void write(bool forward);

    QString folder_;
    EntryKey entry_;
    RecordingPtr before_, after_;
    std::vector<ClipChange> clips_;
    Show show_;
    Report report_;
    bool written_ = true;  // by whoever pushed the step
};
