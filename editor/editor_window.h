#pragma once

#include "editor/content_document.h"
#include "platform/media/clip_player.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <functional>

class PageCanvas;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;

// The content editor: a content folder's pages, one screen entry at a time.
// Entries that the program knows by heart are shown and cannot be changed.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // audioSink: where clips sound (a GStreamer bin; empty: the desktop's output).
    explicit EditorWindow(const QString& audioSink = {});

    // Opens a content folder; a damaged content file is reported and the
    // folder is not opened.
    bool openFolder(const QString& folder);
    bool save();
    // Writes the open folder, as saved, as a textbook pack (see textbook_pack.h).
    bool exportPack(const QString& target);
    // Unpacks a textbook pack into an empty folder and opens that folder.
    bool openPack(const QString& pack, const QString& folder);
    ContentDocument& document() { return document_; }
    const MediaPlayer& player() const { return player_; }

    // Messages for the user; tests record them instead of showing a box.
    using Reporter = std::function<void(const QString& message)>;
    void setReporter(Reporter reporter) { report_ = std::move(reporter); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ReadingScreen screen() const;
    int entry() const;
    const ContentPage* currentPage() const;
    const ContentRow* builtInRow() const;
    void changePage(const QString& what, const std::function<void(ContentPage&)>& change);
    void refresh();
    void refreshEntries();
    void refreshSpots();
    QImage picture(const QString& name);
    void choosePicture(const QString& name);
    void chooseClip(const QString& name);
    void playClip();
    void chooseFolder();
    void chooseExport();
    void choosePack();
    bool mayDiscard();

    ContentDocument document_;
    MediaPlayer player_;
    Reporter report_;
    QHash<QString, QImage> pictures_;

    QComboBox* screenBox_;
    QListWidget* entryList_;
    PageCanvas* canvas_;
    QComboBox* pictureBox_;
    QListWidget* spotList_;
    QComboBox* clipBox_;
    QLabel* pageState_;
    QAction* saveAction_;
    QAction* deleteSpotAction_;
    QAction* removePageAction_;
};
