#include "editor/page_recording.h"

#include "editor/sentences.h"
#include "platform/files/error.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

qint64 dividerPosition(const std::vector<Span>& spans, int divider)
{
    const Span& before = spans.at(std::size_t(divider));
    const Span& after = spans.at(std::size_t(divider) + 1);
    return (before.end + after.begin) / 2;
}

std::vector<Span> withDivider(std::vector<Span> spans, int divider, qint64 at, int rate)
{
    Span& before = spans.at(std::size_t(divider));
    Span& after = spans.at(std::size_t(divider) + 1);
    const qint64 shortest = qint64(std::lround(shortestClipSeconds * rate));
    // A clip too short to part keeps its ends.
    if (after.end - before.begin < 2 * shortest)
        return spans;
    at = std::clamp(at, before.begin + shortest, after.end - shortest);
    before.end = at;
    after.begin = at;
    return spans;
}

std::vector<int> segmentSentences(const PageRecording& recording, const std::vector<ContentSpot>& spots)
{
    const Sentences sentences = sentencesOf(spots);
    std::vector<int> owners;
    for (const QString& clip : recording.clips) {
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

std::vector<ClipChange> clipChanges(const QString& folder, const NamedFiles& after)
{
    std::vector<ClipChange> changes;
    for (const auto& [name, bytes] : after) {
        QFile file(QDir(folder).filePath(name));
        std::optional<QByteArray> before;
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw Error("Cannot read \"" + file.fileName().toStdString() + "\": " + file.errorString().toStdString());
            before = file.readAll();
        }
        changes.push_back({name, std::move(before), bytes});
    }
    return changes;
}

RecordingEdit::RecordingEdit(const QString& what, QString folder, EntryKey entry, RecordingPtr before,
                             RecordingPtr after, std::vector<ClipChange> clips, Show show, Report report)
    : QUndoCommand(what)
    , folder_(std::move(folder))
    , entry_(entry)
    , before_(std::move(before))
    , after_(std::move(after))
    , clips_(std::move(clips))
    , show_(std::move(show))
    , report_(std::move(report))
{
}

void RecordingEdit::undo()
{
    write(false);
    show_(entry_, before_);
}

void RecordingEdit::redo()
{
    if (!std::exchange(written_, false))
        write(true);
    show_(entry_, after_);
}

void RecordingEdit::write(bool forward)
{
    NamedFiles files;
    try {
        for (const ClipChange& clip : clips_) {
            const std::optional<QByteArray>& bytes = forward ? std::optional(clip.after) : clip.before;
            if (bytes)
                files.emplace_back(clip.name, *bytes);
            else if (!QFile::remove(QDir(folder_).filePath(clip.name)))
                throw Error("Cannot remove \"" + QDir(folder_).filePath(clip.name).toStdString() + "\".");
        }
        writeFiles(folder_, files);
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
    }
}
