/*
 * Keeps a page's track cut into one span for each sentence, and carries that cut through dividers
 * placed by hand, new cuts and clips replaced by takes. Spans, clips, doubts and hand marks run in
 * parallel, one entry for each segment, and a divider goes by the index of the segment before it.
 * The functions that change a recording take it by value and return the new one, so recordings
 * already on the undo stack stay as they were. clipChanges() reads the files' old bytes and so
 * must run before the new ones are written; RecordingEdit then replays those changes in either
 * direction and swaps the recording kept for the page.
 */
#include "editor/page_recording.h"

#include "editor/page_recordings.h"
#include "editor/sentences.h"
#include "platform/files/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

PageRecording cutRecording(QString source, std::shared_ptr<const Track> track, SentenceCuts cuts,
                           std::vector<QString> clips)
{
    // Counted before the spans are moved out below, which would leave nothing to count.
    const std::size_t count = cuts.spans.size();
    return {std::move(source), std::move(track), std::move(cuts.spans), std::move(clips), std::move(cuts.doubts),
            std::vector<bool>(count, false)};
}

namespace {

// Each sentence's printed text, its pieces' in the page's order; none when a
// hotspot has no text, which leaves the page nothing to align by.
std::vector<std::string> sentenceTexts(const std::vector<ContentSpot>& spots)
{
    if (std::ranges::any_of(spots, [](const ContentSpot& spot) { return spot.text.empty(); }))
        return {};
    std::vector<std::string> texts;
    for (const std::vector<int>& pieces : sentencesOf(spots).spots) {
        std::string text;
        for (const int piece : pieces)
            text += (text.empty() ? "" : " ") + spots[std::size_t(piece)].text;
        texts.push_back(std::move(text));
    }
    return texts;
}

// Whether two cuts of one track give a clip the same words: they share more
// than half of the shorter. Clips are named by their sentences' places, so a
// name passes to the next sentence when sentences are split or joined.
bool sameWords(Span one, Span other)
{
    // Negative when the spans lie apart, which fails the test below. With 0 to 100 and 50 to 130,
    // 50 are shared and the shorter has 80, so 100 > 80 holds; with 60 to 140, 40 are shared and
    // 80 > 80 does not. An empty span matches nothing.
    const qint64 shared = std::min(one.end, other.end) - std::max(one.begin, other.begin);
    return 2 * shared > std::min(one.end - one.begin, other.end - other.begin);
}

} // namespace

bool hasSound(const Span& span)
{
    return span.end > span.begin;
}

SentenceCuts cutForPage(const Track& track, const std::vector<ContentSpot>& spots)
{
    return cutSentences(track, sentenceTexts(spots), sentenceWeights(spots));
}

// For segments with sound, empty, with sound, the only divider is 0: segment 1 is empty and
// segment 2 has nothing after it.
std::vector<int> dividersOf(const std::vector<Span>& spans)
{
    std::vector<int> dividers;
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (hasSound(spans[k]) && segmentAfter(spans, int(k)) < spans.size())
            dividers.push_back(int(k));
    return dividers;
}

std::size_t segmentAfter(const std::vector<Span>& spans, int divider)
{
    // Gives spans.size() when no later segment has sound. Callers that index with it must check,
    // as dividersOf() does, or use at(), which throws.
    std::size_t after = std::size_t(divider) + 1;
    while (after < spans.size() && !hasSound(spans[after]))
        ++after;
    return after;
}

qint64 dividerPosition(const std::vector<Span>& spans, int divider)
{
    const Span& before = spans.at(std::size_t(divider));
    const Span& after = spans.at(segmentAfter(spans, divider));
    return (before.end + after.begin) / 2;
}

std::vector<Span> withDivider(std::vector<Span> spans, int divider, qint64 at, int rate)
{
    Span& before = spans.at(std::size_t(divider));
    Span& after = spans.at(segmentAfter(spans, divider));
    const qint64 shortest = qint64(std::lround(shortestClipSeconds * rate));
    // A clip too short to part keeps its ends.
    if (after.end - before.begin < 2 * shortest)
        return spans;
    // The test above keeps the lower limit from passing the upper, which std::clamp requires. At a
    // rate of 16000 the shortest clip is 3200 samples, so between 0 and 10000 a divider dropped at
    // 500 lands on 3200.
    at = std::clamp(at, before.begin + shortest, after.end - shortest);
    // Both clips now meet at one point, so the pause between them is shared out and
    // dividerPosition() gives exactly this place afterwards.
    before.end = at;
    after.begin = at;
    return spans;
}

PageRecording withDividerPlaced(PageRecording recording, int divider, qint64 at)
{
    recording.spans = withDivider(std::move(recording.spans), divider, at, recording.track->rate);
    recording.handPlaced.at(std::size_t(divider)) = true;
    recording.doubts.at(std::size_t(divider)) = Doubt::none;
    // The clip on the other side need not be the next index: empty segments between the two are
    // passed over and keep their doubts.
    recording.doubts.at(segmentAfter(recording.spans, divider)) = Doubt::none;
    return recording;
}

int handPlacedCount(const PageRecording& recording)
{
    return int(std::ranges::count(recording.handPlaced, true));
}

bool sameTrack(const PageRecording& one, const PageRecording& other)
{
    // QFileInfo compares the files meant, not the spelling of their paths. Of the sound only the
    // rate and the number of samples are compared.
    return QFileInfo(one.source) == QFileInfo(other.source) && one.track->rate == other.track->rate
           && one.track->samples.size() == other.track->samples.size();
}

// Places are carried over as sample positions, so both recordings must be cut from the same track;
// sameTrack() tells.
PageRecording withHandDividers(PageRecording fresh, const PageRecording& old)
{
    for (const int divider : dividersOf(old.spans)) {
        if (!old.handPlaced[std::size_t(divider)])
            continue;
        // Looked up by name, since a split or join shifts the indexes. An empty name, left where a
        // take stands in for the clip, could match another empty one, so it is turned away below.
        const auto before = std::ranges::find(fresh.clips, old.clips[std::size_t(divider)]);
        if (before == fresh.clips.end() || before->isEmpty())
            continue;
        const int kept = int(before - fresh.clips.begin());
        const std::size_t after = segmentAfter(fresh.spans, kept);
        const std::size_t oldAfter = segmentAfter(old.spans, divider);
        // The bound is tested first because the later conditions index with it. A divider that
        // fails any of them is dropped, and the fresh cut's own place stands.
        if (after < fresh.spans.size() && hasSound(fresh.spans[std::size_t(kept)])
            && fresh.clips[after] == old.clips[oldAfter]
            && sameWords(fresh.spans[std::size_t(kept)], old.spans[std::size_t(divider)])
            && sameWords(fresh.spans[after], old.spans[oldAfter]))
            fresh = withDividerPlaced(std::move(fresh), kept, dividerPosition(old.spans, divider));
    }
    return fresh;
}

QStringList unsaidCuts(const PageRecording& fresh, const PageRecording& old)
{
    QStringList stale;
    for (std::size_t k = 0; k < fresh.spans.size(); ++k) {
        const auto cut = std::ranges::find(old.clips, fresh.clips[k]);
        // A clip is listed when its sentence has no sound now, its name is not empty and the old
        // cut gave that name sound. A clip silent in both cuts is left out, as its file does not
        // come from the old cut.
        if (!hasSound(fresh.spans[k]) && !fresh.clips[k].isEmpty() && cut != old.clips.end()
            && hasSound(old.spans[std::size_t(cut - old.clips.begin())]))
            stale << fresh.clips[k];
    }
    return stale;
}

PageRecording withoutClip(PageRecording recording, const QString& name)
{
    for (std::size_t k = 0; k < recording.clips.size(); ++k) {
        if (recording.clips[k] == name) {
            // Only the name and the doubt go; the span stays, so the segment keeps its sound and
            // its dividers.
            recording.clips[k].clear();
            recording.doubts[k] = Doubt::none;
        }
    }
    return recording;
}

std::vector<int> segmentSentences(const PageRecording& recording, const std::vector<ContentSpot>& spots)
{
    const Sentences sentences = sentencesOf(spots);
    std::vector<int> owners;
    for (const QString& clip : recording.clips) {
        // The first hotspot with the clip's name decides, and its sentence's index is taken from
        // the page as it is now.
        const auto owner = std::find_if(spots.begin(), spots.end(),
                                        [&](const ContentSpot& spot) { return QString::fromStdString(spot.clip) == clip; });
        owners.push_back(owner == spots.end() ? -1 : sentences.of[std::size_t(owner - spots.begin())]);
    }
    return owners;
}

QString clipsNotWritten(const QString& why)
{
    return QStringLiteral("无法写入录音 (cannot write the clips)\n%1").arg(why);
}

std::vector<ClipChange> clipChanges(const QString& folder, const NamedFiles& written, const QStringList& removed)
{
    // No file and an empty file are told apart: undo removes the first and writes the second back.
    // A file that is there but cannot be read throws, since its bytes could not be put back.
    const auto present = [&](const QString& name) -> std::optional<QByteArray> {
        QFile file(QDir(folder).filePath(name));
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw Error("Cannot read \"" + file.fileName().toStdString() + "\": " + file.errorString().toStdString());
        return file.readAll();
    };
    std::vector<ClipChange> changes;
    // Files to be written are listed even when they do not exist yet, so that undo knows to remove
    // them; files to be removed are listed only if present.
    for (const auto& [name, bytes] : written)
        changes.push_back({name, present(name), bytes});
    for (const QString& name : removed)
        if (std::optional<QByteArray> before = present(name))
            changes.push_back({name, std::move(before), std::nullopt});
    return changes;
}

void applyClipChanges(const QString& folder, const std::vector<ClipChange>& changes, bool forward)
{
    NamedFiles files;
    for (const ClipChange& clip : changes) {
        const std::optional<QByteArray>& bytes = forward ? clip.after : clip.before;
        const QString path = QDir(folder).filePath(clip.name);
        // Files to remove go at once, while those to write are gathered for the end, so a removal
        // that fails throws before any file is written. A file already gone is no failure.
        if (bytes)
            files.emplace_back(clip.name, *bytes);
        else if (QFile::exists(path) && !QFile::remove(path))
            throw Error("Cannot remove \"" + path.toStdString() + "\".");
    }
    writeFiles(folder, files);
}

RecordingEdit::RecordingEdit(const QString& what, QString folder, EntryKey entry, RecordingPtr before,
                             RecordingPtr after, std::vector<ClipChange> clips, PageRecordings& kept, Report report)
    : QUndoCommand(what)
    , folder_(std::move(folder))
    , entry_(entry)
    , before_(std::move(before))
    , after_(std::move(after))
    , clips_(std::move(clips))
    , kept_(kept)
    , report_(std::move(report))
{
}

void RecordingEdit::undo()
{
    // write() reports an Error instead of passing it on, so the recording is swapped whether or
    // not the files could be written.
    write(false);
    kept_.set(entry_, before_);
}

void RecordingEdit::redo()
{
    // QUndoStack calls redo() as soon as a step is pushed, when the files are already written. The
    // flag skips that first write and is cleared by it, so later redos do write.
    if (!std::exchange(written_, false))
        write(true);
    kept_.set(entry_, after_);
}

void RecordingEdit::write(bool forward)
{
    try {
        applyClipChanges(folder_, clips_, forward);
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
    }
}
