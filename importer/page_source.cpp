#include "importer/page_source.h"

#include "platform/files/error.h"
#include "platform/files/whole_file.h"
#include "platform/media/picture.h"

#include <QFileInfo>

#include <QPainter>
#include <QTransform>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <poppler-qt6.h>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>

namespace {

// Poppler gives a page's text in points.
constexpr double pointsPerInch = 72;
// Below this Tesseract is guessing: on a textbook page such words are mostly
// the edges of pictures and Chinese characters read as Latin letters.
constexpr float minConfidence = 60;
// Chinese characters and bits of pictures are mostly taken for two or three
// letters ("RZ", "pel"); a short word printed in English is read surely.
constexpr float minShortConfidence = 80;
constexpr int shortWord = 3;
// How far in grey a pixel of ink is from the paper around the word.
constexpr int inkContrast = 48;

[[noreturn]] void refuse(const QString& message)
{
    throw Error(message.toStdString());
}

// Fewer letters than this and Tesseract's orientation detection has too
// little to go on (it wants some 25 characters at the least).
constexpr int minLettersForOrientation = 25;
// Leptonica's skew search: below this confidence there are no lines of text
// to go by; below this angle a turn would only blur the page.
constexpr float minSkewConfidence = 3;
constexpr float minSkewDegrees = 0.1F;
constexpr float maxSkewDegrees = 5.5F;

enum class SourceKind { Pdf, Jpeg, Png, Tiff };

struct SourceFile {
    QString path;  // absolute, as the messages name it
    QByteArray data;
    SourceKind kind;
};

// The kind goes by the file's first bytes: a page saved under the wrong
// extension still reads, and a file that is neither is told so plainly.
SourceFile readSource(const QString& source)
{
    // Absolute, so that a bare name is never taken from a textbook pack in use.
    WholeFile file = readWholeFile(QFileInfo(source).absoluteFilePath());
    if (!file.data)
        refuse(cannotOpenFile(file.path, file.failure));
    const QByteArray& data = *file.data;
    // A PDF's header may follow other bytes, within its first kilobyte.
    if (data.left(1024).contains("%PDF-"))
        return {file.path, data, SourceKind::Pdf};
    if (data.startsWith("\xFF\xD8\xFF"))
        return {file.path, data, SourceKind::Jpeg};
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return {file.path, data, SourceKind::Png};
    if (data.startsWith(QByteArrayLiteral("II*\0")) || data.startsWith(QByteArrayLiteral("MM\0*")))
        return {file.path, data, SourceKind::Tiff};
    refuse(QStringLiteral("\"%1\" is neither a PDF nor a TIFF, JPEG or PNG picture.").arg(file.path));
}

struct PixFree {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using Pix = std::unique_ptr<PIX, PixFree>;

// Leptonica tells the terminal what it finds wrong in a damaged file; the
// teacher is told once, in the error's one line.
void quietLeptonica()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

const l_uint8* bytesOf(const SourceFile& file)
{
    return reinterpret_cast<const l_uint8*>(file.data.constData());
}

[[noreturn]] void refuseDamagedTiff(const SourceFile& file)
{
    refuse(QStringLiteral("The TIFF \"%1\" cannot be read: it is damaged.").arg(file.path));
}

int tiffPageCount(const SourceFile& file)
{
    quietLeptonica();
    FILE* stream = fopenReadFromMemory(bytesOf(file), size_t(file.data.size()));
    l_int32 count = 0;
    const bool counted = stream && tiffGetCount(stream, &count) == 0;
    if (stream)
        std::fclose(stream);
    if (!counted || count < 1)
        refuseDamagedTiff(file);
    return count;
}

// Any depth Leptonica reads (1-bit, grey, palette, colour) as Qt's 32-bit colour.
QImage toImage(PIX* pix)
{
    const Pix colour(pixConvertTo32(pix));
    if (!colour)
        return {};
    const int width = int(pixGetWidth(colour.get()));
    const int height = int(pixGetHeight(colour.get()));
    const int wordsPerLine = int(pixGetWpl(colour.get()));
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const l_uint32* from = pixGetData(colour.get()) + std::ptrdiff_t(y) * wordsPerLine;
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Leptonica keeps a pixel as 0xRRGGBBAA.
        for (int x = 0; x < width; ++x)
            to[x] = 0xFF000000U | (from[x] >> 8);
    }
    return image;
}

QImage readTiff(const SourceFile& file, int page)
{
    const int count = tiffPageCount(file);
    if (page < 1 || page > count)
        refuse(QStringLiteral("The TIFF \"%1\" has no page %2: its pages are 1 to %3.").arg(file.path).arg(page).arg(count));
    const Pix pix(pixReadMemTiff(bytesOf(file), size_t(file.data.size()), page - 1));
    const QImage image = pix ? toImage(pix.get()) : QImage();
    if (image.isNull())
        refuseDamagedTiff(file);
    return image;
}

// Poppler tells the terminal what it finds wrong in a damaged file; the
// teacher is told once, in the error's one line.
void ignorePopplersComplaint(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> openPdf(const SourceFile& file)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction(ignorePopplersComplaint, QVariant()); });
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(file.data);
    if (!document)
        refuse(QStringLiteral("The PDF \"%1\" cannot be read: it is damaged.").arg(file.path));
    if (document->isLocked() || document->isEncrypted())
        refuse(QStringLiteral("The PDF \"%1\" is encrypted: save it without a password first.").arg(file.path));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

std::unique_ptr<Poppler::Page> pdfPage(const Poppler::Document& document, int page, const SourceFile& file)
{
    const int count = document.numPages();
    std::unique_ptr<Poppler::Page> found = page >= 1 && page <= count ? document.page(page - 1) : nullptr;
    if (!found)
        refuse(QStringLiteral("The PDF \"%1\" has no page %2: its pages are 1 to %3.").arg(file.path).arg(page).arg(count));
    return found;
}

QImage render(const Poppler::Page& page, double dpi, const SourceFile& file)
{
    const QImage image = page.renderToImage(dpi, dpi);
    if (image.isNull())
        refuse(QStringLiteral("The PDF \"%1\" cannot be drawn: it is damaged.").arg(file.path));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The page's own words, in pixels at pageDpi.
std::vector<PrintedWord> textLayer(const Poppler::Page& page)
{
    const double scale = pageDpi / pointsPerInch;
    std::vector<PrintedWord> words;
    for (const std::unique_ptr<Poppler::TextBox>& box : page.textList()) {
        const QString text = box->text().trimmed();
        if (text.isEmpty())
            continue;
        const QRectF points = box->boundingBox();
        words.push_back({text, QRectF(points.topLeft() * scale, points.size() * scale)});
    }
    return words;
}

// The grey of what lies behind a word: the middle grey of its box's edge.
int paperGrey(const QImage& page, const QRect& area)
{
    std::vector<int> edge;
    for (int x = area.left(); x <= area.right(); ++x)
        edge.insert(edge.end(), {qGray(page.pixel(x, area.top())), qGray(page.pixel(x, area.bottom()))});
    for (int y = area.top(); y <= area.bottom(); ++y)
        edge.insert(edge.end(), {qGray(page.pixel(area.left(), y)), qGray(page.pixel(area.right(), y))});
    const auto middle = edge.begin() + qsizetype(edge.size() / 2);
    std::nth_element(edge.begin(), middle, edge.end());
    return *middle;
}

// A word's box as poppler gives it runs from the font's ascent to its descent;
// the box of its ink is what a scan's words have, and what a hotspot should hug.
// Ink is what stands out from the paper or picture behind the word.
QRectF inkBox(const QImage& page, const QRectF& box)
{
    const QRect area = box.toAlignedRect() & page.rect();
    if (area.isEmpty())
        return box;
    const int paper = paperGrey(page, area);
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(qGray(row[x]) - paper) > inkContrast)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.isEmpty() ? box : QRectF(ink);
}

void hugInk(std::vector<PrintedWord>& words, const QImage& page)
{
    for (PrintedWord& word : words)
        word.box = inkBox(page, word.box);
}

QImage readPicture(const SourceFile& file, int page)
{
    if (file.kind == SourceKind::Tiff)
        return readTiff(file, page);
    if (page != 1)
        refuse(QStringLiteral("\"%1\" is a picture of one page: it has no page %2.").arg(file.path).arg(page));
    if (file.kind == SourceKind::Jpeg) {
        try {
            return decodeJpeg(file.data);
        } catch (const Error& error) {
            refuse(QStringLiteral("The picture \"%1\" cannot be read: %2.").arg(file.path, QString::fromUtf8(error.what())));
        }
    }
    const QImage image = QImage::fromData(file.data, "PNG");
    if (image.isNull())
        refuse(QStringLiteral("The picture \"%1\" cannot be read: it is damaged.").arg(file.path));
    return image.convertToFormat(QImage::Format_RGB32);
}

Pix greyPix(const QImage& grey)
{
    Pix pix(pixCreate(grey.width(), grey.height(), 8));
    const int wordsPerLine = int(pixGetWpl(pix.get()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* from = grey.constScanLine(y);
        l_uint32* to = pixGetData(pix.get()) + std::ptrdiff_t(y) * wordsPerLine;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(to, x, from[x]);
    }
    return pix;
}

// How far the page's lines of text lean, in degrees clockwise, as Leptonica
// finds it: along the page, or across it for a page lying on its side
// (a turn by a quarter leaves the lean as it was). 0 when no lines are found.
float skewOf(const QImage& grey)
{
    quietLeptonica();
    const Pix greyed = greyPix(grey);
    const Pix ink(pixConvertTo1(greyed.get(), 160));
    const Pix across(pixRotate90(ink.get(), 1));
    float best = 0;
    float bestConfidence = minSkewConfidence;
    for (PIX* pix : {ink.get(), across.get()}) {
        l_float32 angle = 0;
        l_float32 confidence = 0;
        if (pix && pixFindSkew(pix, &angle, &confidence) == 0 && confidence >= bestConfidence) {
            best = angle;
            bestConfidence = confidence;
        }
    }
    return std::abs(best) >= minSkewDegrees && std::abs(best) <= maxSkewDegrees ? best : 0;
}

// The picture turned by DEGREES clockwise about its centre, keeping its size;
// what comes in at the corners is white, as the paper's edge is.
QImage turnedAboutCentre(const QImage& picture, double degrees)
{
    QImage turned(picture.size(), QImage::Format_RGB32);
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(picture.width() / 2.0, picture.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-picture.width() / 2.0, -picture.height() / 2.0);
    painter.drawImage(0, 0, picture);
    return turned;
}

// Tesseract starts threads of its own for every line; on a desktop that is
// also drawing the window (and a machine whose few cores are shared) they
// spin more than they work: one page is read fastest on one thread.
void readOnOneThread()
{
    static std::once_flag once;
    std::call_once(once, [] { omp_set_max_active_levels(0); });
}

// What OCR read: the words, where each belongs, and which way up the text is
// in quarter turns clockwise from upright (what turns it upright is the
// opposite turn).
struct Recognised {
    std::vector<PrintedWord> words;
    int quarterTurns = 0;
    int letters = 0;
};

int lettersIn(const QString& text)
{
    return int(std::ranges::count_if(text, [](QChar c) { return c.isLetterOrNumber(); }));
}

// Tesseract's words on the page taken as 300 dpi, with its layout analysis:
// which way up the text is, blocks (pictures are left out), paragraphs and
// lines, all in one pass.
Recognised recognise(const QImage& grey)
{
    readOnOneThread();
    tesseract::TessBaseAPI ocr;
    if (ocr.Init(nullptr, "eng") != 0)
        refuse(QStringLiteral("Tesseract's English data cannot be loaded (Debian's tesseract-ocr-eng holds it)."));
    // Textbook pages are not printed white on black; looking for such text doubles the work.
    ocr.SetVariable("tessedit_do_invert", "0");
    // What it finds doubtful about a page is for its own developers.
    ocr.SetVariable("debug_file", "/dev/null");
    ocr.SetPageSegMode(tesseract::PSM_AUTO_OSD);
    ocr.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    ocr.SetSourceResolution(int(pageDpi));
    Recognised read;
    if (ocr.Recognize(nullptr) != 0)
        return read;
    std::unique_ptr<tesseract::ResultIterator> word(ocr.GetIterator());
    if (!word)
        return read;
    std::array<int, 4> lettersByTurn{};
    PrintedWord at{{}, {}, -1, -1, -1};
    do {
        at.block += word->IsAtBeginningOf(tesseract::RIL_BLOCK);
        at.paragraph += word->IsAtBeginningOf(tesseract::RIL_PARA);
        at.line += word->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
        const std::unique_ptr<char[]> text(word->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!PTIsTextType(word->BlockType()) || !text ||
            !word->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        const QString trimmed = QString::fromUtf8(text.get()).trimmed();
        const float confidence = word->Confidence(tesseract::RIL_WORD);
        if (trimmed.isEmpty() || confidence < (trimmed.size() <= shortWord ? minShortConfidence : minConfidence))
            continue;
        at.text = trimmed;
        at.box = QRectF(left, top, right - left, bottom - top);
        read.words.push_back(at);
        tesseract::Orientation orientation{};
        tesseract::WritingDirection direction{};
        tesseract::TextlineOrder order{};
        float deskew = 0;
        word->Orientation(&orientation, &direction, &order, &deskew);
        lettersByTurn[std::size_t(orientation) % 4] += lettersIn(trimmed);
    } while (word->Next(tesseract::RIL_WORD));
    read.quarterTurns = int(std::ranges::max_element(lettersByTurn) - lettersByTurn.begin());
    read.letters = std::accumulate(lettersByTurn.begin(), lettersByTurn.end(), 0);
    return read;
}

// Turns the page upright, and its words with it.
void turnUpright(QImage& picture, std::vector<PrintedWord>& words, int quarterTurns)
{
    // Tesseract's orientation names where the text's top points: right means
    // the page lies turned a quarter clockwise.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(-90.0 * quarterTurns), picture.width(), picture.height());
    picture = picture.transformed(turn);
    for (PrintedWord& word : words)
        word.box = turn.mapRect(word.box);
}

// A scan read by OCR: straightened, read, and turned upright.
SourcePage readScan(QImage picture)
{
    if (const float skew = skewOf(picture.convertToFormat(QImage::Format_Grayscale8)); skew != 0)
        picture = turnedAboutCentre(picture, skew);
    Recognised read = recognise(picture.convertToFormat(QImage::Format_Grayscale8));
    SourcePage page{std::move(picture), std::move(read.words), true, {}};
    if (read.letters < minLettersForOrientation)
        page.warning = QStringLiteral("Which way up the page is cannot be told: it holds too little text; it is read as it lies.");
    else if (read.quarterTurns != 0)
        turnUpright(page.image, page.words, read.quarterTurns);
    return page;
}

void checkRegion(const QRect& region, const QSize& page, const QString& path)
{
    if (!QRect(QPoint(0, 0), page).contains(region))
        refuse(QStringLiteral("The region %1,%2 %3x%4 is not inside the page of \"%5\", which is %6x%7 pixels.")
                   .arg(region.left()).arg(region.top()).arg(region.width()).arg(region.height())
                   .arg(path).arg(page.width()).arg(page.height()));
}

}  // namespace

std::vector<PrintedWord> wordsInside(const std::vector<PrintedWord>& words, const QRect& region)
{
    std::vector<PrintedWord> inside;
    for (PrintedWord word : words) {
        if (QRectF(region).contains(word.box)) {
            word.box.translate(-region.topLeft());
            inside.push_back(std::move(word));
        }
    }
    return inside;
}

namespace {

// A page to be read whole or in part: the region is checked against the
// picture, and OCR reads only the part that is kept.
SourcePage cropped(QImage image, std::vector<PrintedWord> words, bool hasText, const QRect& region, const QString& path)
{
    if (!region.isEmpty()) {
        checkRegion(region, image.size(), path);
        image = image.copy(region);
        words = wordsInside(words, region);
    }
    if (hasText)
        return {image, std::move(words), false, {}};
    return readScan(std::move(image));
}

}  // namespace

SourcePage readSourcePage(const QString& source, int page, const QRect& region)
{
    const SourceFile file = readSource(source);
    if (file.kind != SourceKind::Pdf)
        return cropped(readPicture(file, page), {}, false, region, file.path);
    const std::unique_ptr<Poppler::Document> document = openPdf(file);
    const std::unique_ptr<Poppler::Page> pdf = pdfPage(*document, page, file);
    const QImage image = render(*pdf, pageDpi, file);
    std::vector<PrintedWord> words = textLayer(*pdf);
    hugInk(words, image);
    const bool hasText = !words.empty();
    return cropped(image, std::move(words), hasText, region, file.path);
}

int pdfPageCount(const QString& pdf)
{
    const SourceFile file = readSource(pdf);
    if (file.kind != SourceKind::Pdf)
        refuse(QStringLiteral("\"%1\" is not a PDF.").arg(file.path));
    return openPdf(file)->numPages();
}

int sourcePageCount(const QString& source)
{
    const SourceFile file = readSource(source);
    switch (file.kind) {
    case SourceKind::Pdf:
        return openPdf(file)->numPages();
    case SourceKind::Tiff:
        return tiffPageCount(file);
    case SourceKind::Jpeg:
    case SourceKind::Png:
        break;
    }
    return 1;
}

QSize sourcePageSize(const QString& source, int page)
{
    const SourceFile file = readSource(source);
    if (file.kind != SourceKind::Pdf)
        return readPicture(file, page).size();
    const std::unique_ptr<Poppler::Document> document = openPdf(file);
    const QSizeF points = pdfPage(*document, page, file)->pageSizeF();
    // As poppler draws it: to the nearest whole pixel.
    const double scale = pageDpi / pointsPerInch;
    return {int(std::lround(points.width() * scale)), int(std::lround(points.height() * scale))};
}

QImage pageThumbnail(const QString& source, int page, int width)
{
    const SourceFile file = readSource(source);
    if (file.kind != SourceKind::Pdf)
        return readPicture(file, page).scaledToWidth(width, Qt::SmoothTransformation);
    const std::unique_ptr<Poppler::Document> document = openPdf(file);
    const std::unique_ptr<Poppler::Page> pdf = pdfPage(*document, page, file);
    const double inches = pdf->pageSizeF().width() / pointsPerInch;
    return render(*pdf, width / inches, file).scaledToWidth(width, Qt::SmoothTransformation);
}
