#include "editor/editor_window.h"

#include "editor/import_dialog.h"
#include "editor/recording_strip.h"
#include "editor/sentences.h"
#include "importer/pauses.h"
#include "platform/files/error.h"
#include "platform/voice/microphone.h"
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

RecordingPtr EditorWindow::recordingOf(EntryKey entry) const
{
    const auto found = recordings_.find(entry);
    return found == recordings_.end() ? nullptr : found->second;
}

RecordingPtr EditorWindow::shownRecording() const
{
    return recordingOf(shownEntry());
}

void EditorWindow::showRecording(EntryKey entry, RecordingPtr recording)
{
    if (recording)
        recordings_[entry] = std::move(recording);
    else
        recordings_.erase(entry);
    // As every step does, it shows the entry it changed.
    if (entry == shownEntry())
        showStrip();
    else
        showEntry(entry.first, entry.second);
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
                                   std::optional<ContentPage> page)
{
    const QString folder = document_.folder();
    std::vector<ClipChange> changes;
    try {
        changes = clipChanges(folder, clips);
        writeFiles(folder, clips);
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
        return false;
    }
    rescanFolder();
    QUndoStack* undo = document_.undoStack();
    undo->beginMacro(what);
    undo->push(new RecordingEdit(what, folder, entry, recordingOf(entry), std::move(after), std::move(changes),
        [this](EntryKey changed, RecordingPtr recording) { showRecording(changed, std::move(recording)); },
        [this](const QString& message) { report_(message); }));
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

bool EditorWindow::importRecording(const QString& path)
{
    const ContentPage* page = currentPage();
    if (!page || page->spots.empty()) {
        report_(QStringLiteral("这一页还没有热点，录音无从切分 (the page has no hotspots to cut the recording for)"));
        return false;
    }
    const Busy busy;
    try {
        auto track = std::make_shared<const Track>(decodeTrack(path));
        std::vector<Span> spans;
        try {
            spans = splitTrack(*track, sentenceWeights(page->spots));
        } catch (const Error& e) {
            throw Error("\"" + path.toStdString() + "\": " + e.what());
        }
        // One clip per sentence, named after the page, for all of its hotspots.
        const Sentences sentences = sentencesOf(page->spots);
        ContentPage named = *page;
        NamedFiles clips;
        std::vector<QString> names;
        const QString picture = QString::fromStdString(page->picture);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const QString name = pageClipName(picture, int(k) + 1);
            for (const int spot : sentences.spots[k])
                named.spots[std::size_t(spot)].clip = name.toStdString();
            names.push_back(name);
            clips.emplace_back(name, encodeMp3(*track, spans[k].begin, spans[k].end));
        }
        auto recording = std::make_shared<const PageRecording>(
            PageRecording{path, std::move(track), std::move(spans), std::move(names)});
        return changeRecording(QStringLiteral("导入录音 (import a recording)"), shownEntry(), std::move(recording),
                               clips, std::move(named));
    } catch (const Error& e) {
        report_(QStringLiteral("无法导入录音 (recording not imported)\n%1").arg(QString::fromUtf8(e.what())));
        return false;
    }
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
    std::vector<Span> spans = withDivider(recording->spans, divider, at, track.rate);
    const Span after = spans.at(std::size_t(divider) + 1);
    const auto listen = qint64(std::lround(dividerListenSeconds * track.rate));
    playStretch(track, {after.begin, std::min(after.end, after.begin + listen)}, recording->source);
    if (spans == recording->spans)
        return;
    NamedFiles clips;
    try {
        const Busy busy;
        for (const auto k : {std::size_t(divider), std::size_t(divider) + 1})
            if (!recording->clips.at(k).isEmpty())
                clips.emplace_back(recording->clips[k], encodeMp3(track, spans[k].begin, spans[k].end));
    } catch (const Error& e) {
        report_(clipsNotWritten(QString::fromUtf8(e.what())));
        return;
    }
    changeRecording(QStringLiteral("移动分界 (move a divider)"), shownEntry(),
                    std::make_shared<const PageRecording>(
                        PageRecording{recording->source, recording->track, std::move(spans), recording->clips}),
                    clips, std::nullopt);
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
        if (changeRecording(QStringLiteral("录音 (record a clip)"), recordedEntry_, recordingOf(recordedEntry_),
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
