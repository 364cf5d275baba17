// A page imported as its print: the picture shows the print with a margin of
// no more than 3 % of the page beyond it on each side, the margins and the
// scanner's dark edges left out, a page whose print fills the paper kept
// whole, and the hotspots where their words are in the picture.
#include "importer/layout.h"
#include "importer/page_import.h"
#include "importer/page_source.h"
#include "importer/printed_content.h"
#include "platform/media/picture.h"
#include "tests/fixtures/import/book_truth.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

QString inBook(const QString& name)
{
    // IMPORT_DIR is joined to "/" by the compiler, so the build must define it as a string
    // literal.
    return QStringLiteral(IMPORT_DIR "/") + name;
}

// Each side of PART lies outside the true box of the print, by no more than
// 3 % of the page, or at the page's edge.
void expectAroundPrint(const QRect& part, const QRect& truth, QSize page, const std::string& what)
{
    // The true box is clipped to the page first, because a part cut from the page cannot reach a
    // print edge lying beyond the paper.
    const QRect print = truth & QRect(QPoint(), page);
    const double dx = 0.03 * page.width(), dy = 0.03 * page.height();
    EXPECT_LE(part.left(), print.left()) << what;
    // The margin stops at the paper: on a page 1240 wide dx is 37.2, so print starting at 300
    // allows a left edge of 263 to 300, while print starting at 20 allows 0 to 20.
    EXPECT_GE(part.left(), std::max(0.0, print.left() - dx)) << what;
    EXPECT_LE(part.top(), print.top()) << what;
    EXPECT_GE(part.top(), std::max(0.0, print.top() - dy)) << what;
    EXPECT_GE(part.right(), print.right()) << what;
    // QRect::right() is the last column inside the box, not one past it, so the page's own limit
    // is its width less one.
    EXPECT_LE(part.right(), std::min(page.width() - 1.0, print.right() + dx)) << what;
    EXPECT_GE(part.bottom(), print.bottom()) << what;
    EXPECT_LE(part.bottom(), std::min(page.height() - 1.0, print.bottom() + dy)) << what;
}

ImportRequest lessonPage(const QString& source)
{
    ImportRequest request;
    request.source = inBook(source);
    request.screen = ReadingScreen::Lessons;
    request.entry = 4;
    return request;
}

TEST(PrintedContent, ThePictureIsThePrintWithItsMargin)
{
    struct Case {
        const char* source;
        const char* truth;
        // Picks the check: the exact page rectangle when true, the band around the true print box
        // when false.
        bool fillsThePaper;
    };
    const Case cases[] = {
        {"portrait.pdf", "portrait.print", false},
        {"edges-scan.jpg", "edges-scan.print", false},
        {"landscape.pdf", "landscape.print", true},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromLatin1(c.source);
        const ImportedPage imported = importPage(lessonPage(source));
        const QSize page = sourcePageSize(inBook(source));
        const QRect truth = readTruth(inBook(QString::fromLatin1(c.truth))).front().box;
        if (c.fillsThePaper)
            EXPECT_EQ(imported.part, QRect(QPoint(), page)) << c.source;
        else
            expectAroundPrint(imported.part, truth, page, c.source);
        const QImage picture = decodeJpeg(imported.files.front().second);
        // The picture is scaled from the part that was kept, not from the whole page, so its size
        // must follow from the part's.
        EXPECT_EQ(picture.size(), fittedSize(imported.part.size())) << c.source;
        EXPECT_FALSE(imported.page.spots.empty()) << c.source;
    }
}

TEST(PrintedContent, TheHotspotsAreWhereTheirWordsAreInThePicture)
{
    const QString source = inBook(QStringLiteral("portrait.pdf"));
    const ImportedPage imported = importPage(lessonPage(QStringLiteral("portrait.pdf")));
    const SourcePage whole = readSourcePage(source);
    // These proposals are made from the uncut page, so their boxes are in whole-page pixels and
    // serve as the reference for the imported spots.
    const std::vector<Proposal> proposals = proposeHotspots(whole.words, ReadingScreen::Lessons, whole.image.size());
    // The pieces are flattened in proposal order, because a page has one spot per piece but one
    // text per proposal.
    std::vector<ProposedPiece> pieces;
    for (const Proposal& proposal : proposals)
        pieces.insert(pieces.end(), proposal.pieces.begin(), proposal.pieces.end());
    // Both counts are asserted, not just expected, since the loops below index the imported lists
    // by the reference's length.
    ASSERT_EQ(imported.page.spots.size(), pieces.size());
    ASSERT_EQ(imported.texts.size(), proposals.size());
    const double scale = double(fittedSize(imported.part.size()).width()) / imported.part.width();
    for (std::size_t k = 0; k < proposals.size(); ++k)
        EXPECT_EQ(imported.texts[k], proposals[k].text()) << k;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const QRect& box = pieces[k].box;
        const Rect& spot = imported.page.spots[k].rect;
        EXPECT_EQ(imported.page.spots[k].text, pieces[k].text.toStdString()) << k;
        // The part's corner is taken off before scaling: at a scale of 0.5, a box at 300 in a part
        // starting at 100 belongs at 100. The tolerances are in picture pixels.
        EXPECT_NEAR(spot.left, (box.left() - imported.part.left()) * scale, 2) << k;
        EXPECT_NEAR(spot.top, (box.top() - imported.part.top()) * scale, 2) << k;
        EXPECT_NEAR(spot.width, box.width() * scale, 3) << k;
        EXPECT_NEAR(spot.height, box.height() * scale, 3) << k;
    }
}

TEST(PrintedContent, WholePageAndRegionAreTakenAsAsked)
{
    ImportRequest request = lessonPage(QStringLiteral("portrait.pdf"));
    request.wholePage = true;
    const QSize page = sourcePageSize(request.source);
    EXPECT_EQ(importPage(request).part, QRect(QPoint(), page));
    // wholePage is still set here, so this checks that a region wins over it; the last check gives
    // the region alone.
    request.region = QRect(100, 200, 1500, 900);
    EXPECT_EQ(importPage(request).part, request.region);
    request.wholePage = false;
    EXPECT_EQ(importPage(request).part, request.region);
}

// Pages drawn here for what the book lacks: a blank sheet, a speck of dust in
// a margin, a photograph to the paper's edges, grey paper under grain.
TEST(PrintedContent, SpecksBlankSheetsAndPhotographsAreNotTrimmedAway)
{
    const QSize size(1240, 1754);  // A4 at 150 dpi
    // Two points make a QRect with both corners inside it, so the lines at 400, 450 and on to 700
    // end exactly on its bottom row.
    const QRect text(QPoint(300, 400), QPoint(800, 700));
    const auto sheet = [&](QColor paper, bool printed, bool speck, bool grain) {
        QImage page(size, QImage::Format_RGB32);
        page.fill(paper);
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 3));
        for (int y = text.top(); printed && y <= text.bottom(); y += 50)
            painter.drawLine(text.left(), y, text.right(), y);
        if (speck)
            painter.fillRect(QRect(1100, 1500, 3, 3), Qt::black);
        // Painting must end before the pixels are written directly and the image is returned.
        painter.end();
        if (grain) {
            // The fixed seed gives the same random sequence on every run, so a failure can be
            // repeated.
            std::mt19937 random(7);
            std::normal_distribution<double> noise(0, 9);
            for (int y = 0; y < page.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
                for (int x = 0; x < page.width(); ++x) {
                    // The clamp keeps black ink from going below 0 when the noise is negative.
                    // Paper of 200, 200, 195 has a grey of 199, and the grain spreads it mostly
                    // between 172 and 226.
                    const int g = std::clamp(int(qGray(row[x]) + noise(random)), 0, 255);
                    row[x] = qRgb(g, g, g);
                }
            }
        }
        return page;
    };
    const QRect whole(QPoint(), size);
    EXPECT_EQ(printedContent(sheet(Qt::white, false, false, false)), whole) << "nothing printed";
    expectAroundPrint(printedContent(sheet(Qt::white, true, true, false)), text, size, "a speck");
    expectAroundPrint(printedContent(sheet(QColor(200, 200, 195), true, true, true)), text, size, "grey, grainy paper");

    QImage photograph(size, QImage::Format_RGB32);
    // Red runs from 40 to 189 and green from 90 to 209, over a constant blue, so no pixel is white
    // and no edge has a blank border.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            photograph.setPixel(x, y, qRgb(40 + x % 150, 90 + y % 120, 160));
    EXPECT_EQ(printedContent(photograph), whole) << "no paper";
}

TEST(PrintedContent, LettersAreMeasuredOnWordsThatStayOnTheLine)
{
    const auto word = [](const char* text, double height) { return PrintedWord{QString::fromUtf8(text), {0, 0, 90, height}}; };
    // x-height 20, cap height 28; words reaching below the line, and Chinese, are left out.
    EXPECT_EQ(letterHeight({word("sun", 20), word("The", 28), word("is", 28), word("happy", 38), word("jog,", 38),
                            word("cat.", 20), word("你好", 40)}),
              28);
    EXPECT_EQ(letterHeight({word("run", 20), word("over", 20), word("Tim", 28)}), 20);
    // The only word has a y reaching below the line, so nothing is left to measure and the result
    // is 0.
    EXPECT_EQ(letterHeight({word("yes", 30)}), 0);
}

}  // namespace
