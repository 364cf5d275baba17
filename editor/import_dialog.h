#pragma once

#include "importer/page_import.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QSize>

class QLabel;
class QListWidget;
class QPushButton;
class RegionView;

// Asks a teacher what to import into an entry (see importer/page_import.h):
// which page of the source, chosen by its thumbnail when the source is a PDF;
// the part of it to import, a band on the page shown large: at first the
// page's print (printedContent), or a band dragged, or a tall page's top
// and bottom halves into this entry and the next, or the whole page; and
// optionally the page's recording. The import itself is the window's.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // The width the chosen page is shown at, and its thumbnails' width.
    static constexpr int shownWidth = 600;
    static constexpr int thumbnailWidth = 110;
    // The files a recording is chosen among.
    static constexpr const char* recordingFilter = "录音 (Recordings) (*.mp3 *.MP3 *.ogg *.OGG *.oga *.wav *.WAV)";

    ImportDialog(ReadingScreen screen, int entry, QWidget* parent = nullptr);
    ~ImportDialog() override;

    // Opens the source and shows its first page. A PDF's pages are listed,
    // their thumbnails drawn in worker threads as the list fills, so that a
    // textbook of a hundred pages opens at once. Throws Error with one line
    // for a source that cannot be read; the dialog is then left as it was.
    void setSource(const QString& source);
    // The page's recording; empty: none, and no clips are cut.
    void setTrack(const QString& track);

    // The page, the region in its pixels (empty: the whole page) and the track.
    ImportRequest request() const;

private:
    void showPage(int page);
    void setBand(const QRect& band);
    void showBand(const QRect& band);
    QRect printBand() const;
    void takeHalves();
    QRect inPage(const QRect& band) const;
    void chooseTrack();
    void showRegion();

    ImportRequest request_;
    QSize pageSize_;  // in readSourcePage's pixels
    QImage shown_;    // the page as the view shows it
    QFutureWatcher<QImage> thumbnails_;

    QLabel* sourceLabel_;
    QListWidget* pageList_;
    RegionView* view_;
    QLabel* regionLabel_;
    QPushButton* halves_;
    QLabel* trackLabel_;
};
