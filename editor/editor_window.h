#pragma once

#include "editor/content_document.h"
#include "editor/page_recordings.h"
#include "editor/spot_selection.h"
#include "importer/page_import.h"
#include "platform/media/clip_player.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class ClipChooser;
class Microphone;
class PageCanvas;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class RecordingStrip;

// The content editor: a content folder's pages, one screen entry at a time.
// Entries that the program knows by heart are shown and cannot be changed.
// Every command is in a menu with its keys (the table in editor_commands.cpp);
// those that the lists and choosers use for themselves act only while the
// page has the keyboard.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // audioSink: where clips sound (a GStreamer bin; empty: the desktop's output).
    explicit EditorWindow(const QString& audioSink = {});
    ~EditorWindow() override;

    // Opens a content folder; a damaged content file is reported and the
    // folder is not opened.
    bool openFolder(const QString& folder);
    // Saves the content file; a book still lacking clips is saved, and the
    // status bar names the clips. A page that cannot be saved is reported.
    bool save();
    // Writes the open folder, as saved, as a textbook pack (see textbook_pack.h).
    bool exportPack(const QString& target);
    // Unpacks a textbook pack into an empty folder and opens that folder.
    bool openPack(const QString& pack, const QString& folder);
    // Imports a page into the open folder as the request says (see
    // importer/page_import.h), in a worker thread while a progress dialog
    // shows how far it has come; cancelling drops the result when it comes.
    // The page's files are written, then the page takes the entry's place
    // (a tall page's halves, the entry's and the next one's) as one step,
    // which undo takes back (the files stay). A refusal is reported
    // and changes nothing. WATCH is told each step too, in this thread.
    bool runImport(const ImportRequest& request, const ImportProgress& watch = {});
    // Reads a recording of the page shown and cuts it into a clip per
    // sentence, in the page's order, as every import cuts it (cutForPage:
    // by what is said where the hotspots know their printed text, or else at
    // its pauses). The clips are named after the page and written, and the
    // recording is shown as a strip under the page with its doubts marked,
    // all as one step; undo puts back the clips' names and files as they
    // were. Where a hand placed dividers in the page's recording, the teacher
    // is asked first whether the new cut replaces them.
    bool importRecording(const QString& path);
    // The recording shown under the page shown, if it has one.
    RecordingPtr shownRecording() const;
    // Starts recording the current hotspot's clip from the microphone, or
    // stops the recording running. Stopped, the take is trimmed to its speech
    // and written as the hotspot's clip (the page's own name for it), which
    // plays back; one step, which undo takes back with the file.
    void toggleRecording();
    bool isRecording() const { return microphone_ != nullptr; }
    ContentDocument& document() { return document_; }
    const MediaPlayer& player() const { return player_; }
    // The hotspots chosen on the page shown.
    SpotSelection& selection() { return selection_; }

    // Messages for the user; tests record them instead of showing a box.
    using Reporter = std::function<void(const QString& message)>;
    void setReporter(Reporter reporter) { report_ = std::move(reporter); }
    // Questions for the user, answered with one of BUTTONS; tests answer them.
    using Asker = std::function<QMessageBox::StandardButton(const QString& question,
                                                            QMessageBox::StandardButtons buttons)>;
    void setAsker(Asker asker) { ask_ = std::move(asker); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Command;
    static std::span<const Command> commands();
    void makeMenus();
    bool isEnabled(const Command& command);
    void updateActions();

    ReadingScreen screen() const;
    int entry() const;
    const ContentPage* currentPage() const;
    const ContentRow* builtInRow() const;
    // The page's hotspots as shown: a built-in row's too.
    std::vector<ContentSpot> shownSpots() const;
    QString shownPicture() const;
    bool changePage(const QString& what, const std::function<void(ContentPage&)>& change, bool continues = false);
    void showEntry(ReadingScreen screen, int index);
    void refresh();
    void refreshEntries();
    QString entryText(int index) const;
    void refreshSpots();
    void showSelection();
    void rescanFolder();
    QImage picture(const QString& name);
    void choosePicture(const QString& name);
    void chooseClip(const QString& name);
    void playClip();
    void chooseFolder();
    void chooseExport();
    void choosePack();
    void chooseImport();
    void putImported(const ImportRequest& request, const std::vector<ImportedPage>& pages);
    void chooseRecording();
    bool mayDiscard();
    void say(const QString& message);

    // What the commands do (editor_commands.cpp).
    void stepSentence(int by);
    void moveChosen(QPoint by, bool continues);
    void nudge(QPoint by);
    void moveEdges(QPoint by);
    void deleteChosen();
    void duplicateChosen();
    void newSpot();
    void copyChosen();
    void paste();
    bool addSpots(const QString& what, std::vector<ContentSpot> spots);
    void stepEntry(int by);
    void zoomAround(double zoom, QPoint at);
    void zoomTo(double zoom);
    void wheelZoom(double steps, QPoint at);
    void fitPage();

    // The page's recording (editor_recording.cpp).
    EntryKey shownEntry() const { return {screen(), entry()}; }
    RecordingPtr recordingOf(EntryKey entry) const { return recordings_.of(entry); }
    void showRecordingOf(EntryKey entry);
    void showStrip();
    std::optional<bool> keepHandDividers(const QString& path);
    void stepDoubt(int by);
    bool changeRecording(const QString& what, EntryKey entry, RecordingPtr after, const NamedFiles& clips,
                         std::optional<ContentPage> page, const QStringList& removed = {});
    void playSegment(int segment);
    void dropDivider(int divider, qint64 at);
    void playStretch(const Track& track, Span span, const QString& name);
    void finishRecording();
    QString ownClipName(const ContentPage& page, int spot) const;

    ContentDocument document_;
    SpotSelection selection_;
    MediaPlayer player_;
    Reporter report_;
    Asker ask_;
    struct LoadedPicture {
        std::optional<QDateTime> modified;  // of the file when it was loaded; none: never loaded
        QImage image;
    };
    QHash<QString, LoadedPicture> pictures_;
    QStringList pictureNames_, clipNames_;
    QFileSystemWatcher folderWatch_;
    // The size of the hotspot last drawn or resized, which N repeats.
    std::optional<QSize> lastSize_;
    std::vector<std::pair<const Command*, QAction*>> actions_;
    PageRecordings recordings_;
    // Recording from the microphone, for this hotspot.
    std::unique_ptr<Microphone> microphone_;
    EntryKey recordedEntry_;
    int recordedSpot_ = -1;

    QComboBox* screenBox_;
    QListWidget* entryList_;
    QScrollArea* scroll_;
    PageCanvas* canvas_;
    RecordingStrip* strip_;
    QComboBox* pictureBox_;
    QListWidget* spotList_;
    ClipChooser* clipChooser_;
    QLabel* pageState_;
    QLabel* zoomLabel_;
};
