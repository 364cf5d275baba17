#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <vector>

// One word printed on a page, as read from it; its box in the page's pixels.
// OCR also tells the page's structure: which line, paragraph and block
// (a column, a caption, a heading) the word belongs to, each numbered over
// the page; a page's own text (a PDF's) tells none, and they stay -1.
struct PrintedWord {
    QString text;
    QRectF box;
    int line = -1;
    int paragraph = -1;
    int block = -1;
};

// A textbook page to import: its picture and the words printed on it.
struct SourcePage {
    QImage image;                    // the page at 300 dpi (a PDF) or in the scan's own pixels, upright
    std::vector<PrintedWord> words;  // in the same pixels
    bool recognised = false;         // the words came from OCR
    QString warning;                 // one line the teacher should hear of (a page whose way up cannot be told)
};

// The resolution pages of a PDF are drawn and read at: fine enough for OCR,
// and what the page's boxes are given in.
inline constexpr double pageDpi = 300;

// Reads page PAGE (counted from 1) of SOURCE: a PDF, a TIFF scan (1-, 8- or
// 24-bit, of one page or many, read by Leptonica), or a JPEG or PNG picture
// of a scanned page (PAGE must then be 1); which it is goes by the file's
// first bytes, not its name.
// A PDF page with text of its own is read from that text (poppler's word
// boxes, no OCR). A scan, or a PDF page that is only a picture, is read by
// Tesseract (English) as a 300 dpi page, in one pass that finds which way up
// the page is, its blocks, paragraphs, lines and words; words it is unsure
// of are left out, as they are mostly pictures and Chinese text taken for
// letters. Before that, a scan laid a little askew (up to some 5 degrees) is
// straightened (Leptonica finds the skew); a page lying on its side or upside
// down is then turned upright. The picture given is the straightened, upright
// page and the words are in its pixels. When there is too little text to
// tell which way up the page is, the page is read as it lies and the warning
// says so.
// A non-empty REGION (in the page's pixels as the file holds them, before
// any turn) crops the page to it: only the words wholly inside it are kept,
// moved with it; a scan's part is read alone.
// Throws Error, one line naming the file: it cannot be read, is neither a PDF
// nor a picture, is a damaged or encrypted PDF, a damaged TIFF, has no such
// page, or the region is not inside the page.
SourcePage readSourcePage(const QString& source, int page = 1, const QRect& region = {});

// The words wholly inside REGION, moved with it: a crop's words.
std::vector<PrintedWord> wordsInside(const std::vector<PrintedWord>& words, const QRect& region);

// How many pages the PDF holds. Throws Error as readSourcePage does.
int pdfPageCount(const QString& pdf);

// How many pages SOURCE holds: a PDF's or a TIFF's, or 1 for a picture of a
// scanned page.
// Throws Error as readSourcePage does.
int sourcePageCount(const QString& source);

// The size of page PAGE of SOURCE in readSourcePage's pixels (before any
// region), the pixels a region is given in; a PDF page is measured, not drawn.
// Throws Error as readSourcePage does.
QSize sourcePageSize(const QString& source, int page = 1);

// Page PAGE of SOURCE drawn WIDTH pixels wide, keeping its proportions, for a
// page chooser: no words are read. Throws Error as readSourcePage does.
QImage pageThumbnail(const QString& source, int page, int width);
