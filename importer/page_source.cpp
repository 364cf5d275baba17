#include "importer/page_source.h"

#include "platform/files/error.h"
#include "platform/files/whole_file.h"
#include "platform/media/picture.h"

#include <QFileInfo>

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// Poppler gives a page's text in points.
constexpr double pointsPerInch = 72;
// Below this Tesseract is guessing: on a textbook page such words are mostly
// the edges of pictures and Chinese characters read as Latin letters.
constexpr float minConfidence = 60;
// How far in grey a pixel of ink is from the paper around the word.
constexpr int inkContrast = 48;

[[noreturn]] void refuse(const QString& message)
{
    throw Error(message.toStdString());
}

enum class SourceKind { Pdf, Jpeg, Png };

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
    refuse(QStringLiteral("\"%1\" is neither a PDF nor a JPEG or PNG picture.").arg(file.path));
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

// Tesseract's words on the picture, taken as a page at pageDpi.
std::vector<PrintedWord> recognise(const QImage& picture)
{
    tesseract::TessBaseAPI ocr;
    if (ocr.Init(nullptr, "eng") != 0)
        refuse(QStringLiteral("Tesseract's English data cannot be loaded (Debian's tesseract-ocr-eng holds it)."));
    // Textbook pages are not printed white on black; looking for such text doubles the work.
    ocr.SetVariable("tessedit_do_invert", "0");
    ocr.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ocr.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    ocr.SetSourceResolution(int(pageDpi));
    std::vector<PrintedWord> words;
    if (ocr.Recognize(nullptr) != 0)
        return words;
    std::unique_ptr<tesseract::ResultIterator> word(ocr.GetIterator());
    if (!word)
        return words;
    do {
        const std::unique_ptr<char[]> text(word->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || word->Confidence(tesseract::RIL_WORD) < minConfidence ||
            !word->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        const QString trimmed = QString::fromUtf8(text.get()).trimmed();
        if (!trimmed.isEmpty())
            words.push_back({trimmed, QRectF(left, top, right - left, bottom - top)});
    } while (word->Next(tesseract::RIL_WORD));
    return words;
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
    for (const PrintedWord& word : words) {
        if (QRectF(region).contains(word.box))
            inside.push_back({word.text, word.box.translated(-region.topLeft())});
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
        return {image, std::move(words), false};
    std::vector<PrintedWord> recognised = recognise(image);
    return {image, std::move(recognised), true};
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
    return file.kind == SourceKind::Pdf ? openPdf(file)->numPages() : 1;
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
