#include "editor/editor_window.h"

#include "editor/import_dialog.h"
#include "editor/recording_strip.h"
#include "editor/sentences.h"
#include "platform/files/error.h"
#include "platform/voice/microphone.h"
#include "platform/voice/speech.h"
#include "textbook/textbook.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

// The page's recording: imported and cut into the hotspots' clips, shown as a
// strip under the page, its dividers moved by ear.

namespace {

// The wait cursor while a recording is read or encoded on the spot.
struct Busy {
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

} // namespace

RecordingPtr EditorWindow::shownRecording() const
{
    return recordingOf(shownEntry());
}

// As every step does, a change of a recording shows the entry it changed.
void EditorWindow::showRecordingOf(EntryKey entry)
{
    if (entry != shownEntry()) {
        showEntry(entry.first, entry.second);
        return;
    }
    showStrip();
    refreshSpots();
}

void EditorWindow::showStrip()
{
    const RecordingPtr recording = shownRecording();
    strip_->setRecording(recording, recording ? segmentSentences(*recording, shownSpots()) : std::vector<int>{});
    strip_->setVisible(recording != nullptr);
}

// Writes the clips, then makes one step of the recording's change and the
// page's, if it changes it.
bool EditorWindow::changeRecording(const QString& what, EntryKey entry, RecordingPtr after, const NamedFiles& clips,
                                   std::optional<ContentPage> page, const QStringList& removed)
{
    const QString folder = document_.folder();
    std::vector<ClipChange> changes;
    try {
        changes = clipChanges(folder, clips, removed);
        applyClipChanges(folder, changes, true);
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
        // Whatever was written or removed before the failure goes back.
        try {
            applyClipChanges(folder, changes, false);
        } catch (const Error&) {
            // Said already: the folder cannot take the clips.
        }
        return false;
    }
    rescanFolder();
    QUndoStack* undo = document_.undoStack();
    undo->beginMacro(what);
    undo->push(new RecordingEdit(what, folder, entry, recordingOf(entry), std::move(after), std::move(changes),
                                 recordings_, [this](const QString& message) { report_(message); }));
    const ContentPage* current = document_.page(entry.first, entry.second);
    if (page && !(current && samePage(*page, *current)))
        document_.setPage(entry.first, entry.second, std::move(*page), what);
    undo->endMacro();
    return true;
}

void EditorWindow::chooseRecording()
{
    const QString path = QFileDialog::getOpenFileName(this,
        QStringLiteral("导入录音：选择这一页的录音 (Import a recording of this page)"), document_.folder(),
        QString::fromUtf8(ImportDialog::recordingFilter));
    if (!path.isEmpty())
        importRecording(path);
}

// Whether the dividers a hand placed in the page's recording are put back
// after a new cut of it; none: the recording is not imported. Dividers placed
// in another recording cannot be kept in this one.
std::optional<bool> EditorWindow::keepHandDividers(const QString& path)
{
    const RecordingPtr shown = shownRecording();
    const int placed = shown ? handPlacedCount(*shown) : 0;
    if (placed == 0)
        return false;
    if (QFileInfo(shown->source) != QFileInfo(path)) {
        const auto answer = ask_(QStringLiteral("这一页的录音有 %1 个分界是手动放好的，新录音的切分会替换它们。继续导入吗？\n"
                                                "(%1 dividers of this page's recording were placed by hand; the new "
                                                "recording's cut replaces them. Import it?)").arg(placed),
                                 QMessageBox::Yes | QMessageBox::Cancel);
        return answer == QMessageBox::Yes ? std::optional(false) : std::nullopt;
    }
    const auto answer = ask_(QStringLiteral("这一页的录音有 %1 个分界是手动放好的。用新的切分替换它们吗？\n"
                                            "是：全部重新切分；否：保留手动的分界，其余重新切分。\n"
                                            "(%1 dividers were placed by hand. Replace them with the new cut? "
                                            "Yes: cut it all anew; No: keep those placed by hand, cut the rest anew.)")
                                 .arg(placed),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes || answer == QMessageBox::No)
        return answer == QMessageBox::No;
    return std::nullopt;
}

bool EditorWindow::importRecording(const QString& path)
{
    const ContentPage* page = currentPage();
    if (!page || page->spots.empty()) {
        report_(QStringLiteral("这一页还没有热点，录音无从切分 (the page has no hotspots to cut the recording for)"));
        return false;
    }
    const std::optional<bool> keep = keepHandDividers(path);
    if (!keep)
        return false;
    const Busy busy;
    try {
        auto track = std::make_shared<const Track>(decodeTrack(path));
        SentenceCuts cuts;
        try {
            cuts = cutForPage(*track, page->spots);
        } catch (const Error& e) {
            throw Error("\"" + path.toStdString() + "\": " + e.what());
        }
        // One clip per sentence, named after the page, for all of its hotspots;
        // a sentence the track does not say keeps its name, still to be recorded.
        const Sentences sentences = sentencesOf(page->spots);
        ContentPage named = *page;
        std::vector<QString> names;
        const QString picture = QString::fromStdString(page->picture);
        for (std::size_t k = 0; k < cuts.spans.size(); ++k) {
            const QString name = pageClipName(picture, int(k) + 1);
            for (const int spot : sentences.spots[k])
                named.spots[std::size_t(spot)].clip = name.toStdString();
            names.push_back(name);
        }
        PageRecording recording = cutRecording(path, std::move(track), std::move(cuts), std::move(names));
        if (*keep && sameTrack(*shownRecording(), recording))
            recording = withHandDividers(std::move(recording), *shownRecording());
        NamedFiles clips;
        for (std::size_t k = 0; k < recording.spans.size(); ++k)
            if (hasSound(recording.spans[k]))
                clips.emplace_back(recording.clips[k],
                                   encodeMp3(*recording.track, recording.spans[k].begin, recording.spans[k].end));
        const QStringList stale = shownRecording() ? unsaidCuts(recording, *shownRecording()) : QStringList();
        const QString doubts = doubtsLine(recording);
        if (!changeRecording(QStringLiteral("导入录音 (import a recording)"), shownEntry(),
                             std::make_shared<const PageRecording>(std::move(recording)), clips, std::move(named),
                             stale))
            return false;
        if (!doubts.isEmpty())
            say(QStringLiteral("⚠ ") + doubts);
        return true;
    } catch (const Error& e) {
        report_(QStringLiteral("无法导入录音 (recording not imported)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// The next or previous sentence whose clip wants the teacher's ear is chosen.
void EditorWindow::stepDoubt(int by)
{
    const RecordingPtr recording = shownRecording();
    const std::vector<ContentSpot> spots = shownSpots();
    const Sentences sentences = sentencesOf(spots);
    const std::vector<Doubt> doubts = recording ? sentenceDoubts(*recording, spots) : std::vector<Doubt>{};
    const int current = selection_.current();
    const int from = current >= 0 && current < int(spots.size()) ? sentences.of[std::size_t(current)] : -1;
    const int next = nextDoubtful(doubts, from, by);
    if (next < 0) {
        say(QStringLiteral("这一页没有要检查的录音 (no clip on this page to check)"));
        return;
    }
    const std::vector<int>& pieces = sentences.spots[std::size_t(next)];
    selection_.choose(pieces, pieces.front());
    say(QStringLiteral("第 %1 句 (sentence %1)：%2").arg(next + 1).arg(doubtLabel(doubts[std::size_t(next)])));
}

void EditorWindow::playSegment(int segment)
{
    if (const RecordingPtr recording = shownRecording())
        playStretch(*recording->track, recording->spans.at(std::size_t(segment)), recording->source);
}

// Plays the stretch from memory at once: the teacher hears a divider's new
// place before its clips are encoded.
void EditorWindow::playStretch(const Track& track, Span span, const QString& name)
{
    try {
        player_.openData(encodeWav(track, span.begin, span.end), name);
        player_.Play();
    } catch (const std::exception& e) {
        report_(QString::fromUtf8(e.what()));
    }
}

// The clip after the divider plays its first second; then the two clips that
// meet there are encoded again and written, as one step.
void EditorWindow::dropDivider(int divider, qint64 at)
{
    const RecordingPtr recording = shownRecording();
    if (!recording || !currentPage())
        return;
    const Track& track = *recording->track;
    PageRecording placed = withDividerPlaced(*recording, divider, at);
    const std::size_t next = segmentAfter(placed.spans, divider);
    const Span after = placed.spans.at(next);
    const auto listen = qint64(std::lround(dividerListenSeconds * track.rate));
    playStretch(track, {after.begin, std::min(after.end, after.begin + listen)}, recording->source);
    if (placed.spans == recording->spans)
        return;
    NamedFiles clips;
    try {
        const Busy busy;
        for (const auto k : {std::size_t(divider), next})
            if (!placed.clips.at(k).isEmpty())
                clips.emplace_back(placed.clips[k], encodeMp3(track, placed.spans[k].begin, placed.spans[k].end));
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
        return;
    }
    changeRecording(QStringLiteral("移动分界 (move a divider)"), shownEntry(),
                    std::make_shared<const PageRecording>(std::move(placed)), clips, std::nullopt);
}

void EditorWindow::toggleRecording()
{
    if (microphone_) {
        finishRecording();
        updateActions();
        return;
    }
    const ContentPage* page = currentPage();
    const int spot = selection_.current();
    if (!page || spot < 0 || spot >= int(page->spots.size()))
        return;
    auto microphone = std::make_unique<Microphone>();
    try {
        microphone->start();
    } catch (const Error& e) {
        report_(QStringLiteral("没有麦克风，不能录音 (no microphone to record from)\n%1").arg(QString::fromUtf8(e.what())));
        updateActions();
        return;
    }
    microphone_ = std::move(microphone);
    recordedEntry_ = shownEntry();
    recordedSpot_ = spot;
    statusBar()->showMessage(
        QStringLiteral("● 正在为热点 %1 录音，说完再按“录音” (recording hotspot %1: press 录音 again when done)").arg(spot + 1));
    updateActions();
}

// The take trimmed to its speech becomes the hotspot's clip, and plays back.
void EditorWindow::finishRecording()
{
    const std::unique_ptr<Microphone> microphone = std::move(microphone_);
    statusBar()->clearMessage();
    const ContentPage* page = document_.page(recordedEntry_.first, recordedEntry_.second);
    if (!page || recordedSpot_ >= int(page->spots.size())) {
        report_(QStringLiteral("录音的热点已经不在了 (the hotspot recorded for is gone)"));
        return;
    }
    try {
        const Track take = microphone->stop();
        const Span speech = speechSpan(take);
        const QString name = ownClipName(*page, recordedSpot_);
        // The take is the clip of the hotspot's whole sentence.
        ContentPage named = *page;
        for (const int spot : wholeSentences(sentencesOf(page->spots), {recordedSpot_}))
            named.spots[std::size_t(spot)].clip = name.toStdString();
        // The take stands in for the clip the page's recording cut for it.
        RecordingPtr recording = recordingOf(recordedEntry_);
        if (recording)
            recording = std::make_shared<const PageRecording>(withoutClip(*recording, name));
        if (changeRecording(QStringLiteral("录音 (record a clip)"), recordedEntry_, std::move(recording),
                            {{name, encodeMp3(take, speech.begin, speech.end)}}, std::move(named)))
            playStretch(take, speech, name);
    } catch (const Error& e) {
        report_(QStringLiteral("录音没有保存 (the recording was not kept)\n%1").arg(QString::fromUtf8(e.what())));
    }
}

// The hotspot's own clip name: the one it has if that is named after its
// picture, or else the first of the picture's names from its sentence's place
// on that no hotspot of the page uses.
QString EditorWindow::ownClipName(const ContentPage& page, int spot) const
{
    const QString picture = QString::fromStdString(page.picture);
    const QString current = QString::fromStdString(page.spots[std::size_t(spot)].clip);
    if (isPageClip(picture, current))
        return current;
    return QString::fromStdString(freeClipName(page, sentencesOf(page.spots).of[std::size_t(spot)]));
}
