/*
 * Tests the way from a printed page to its proposed hotspots. readSourcePage turns a page of a PDF
 * or a scan into an image and words, proposeHotspots groups the words into proposals of one or
 * more rectangles, and the helpers of book_truth.h compare these with truth files. The ImportBook,
 * ImportScan and ImportLayout tests read files under IMPORT_DIR, while the ProposeHotspots tests
 * build their words by hand and so check the layout rules alone. The JpegWriter tests check the
 * encoder by decoding its output.
 */
#include "importer/layout.h"
#include "importer/page_source.h"
#include "platform/files/error.h"
#include "platform/media/jpeg_writer.h"
#include "platform/media/picture.h"
#include "tests/fixtures/import/book_truth.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace {

// IMPORT_DIR has to come from the build as a string literal, as QStringLiteral takes nothing else.
const QString bookDir = QStringLiteral(IMPORT_DIR);

QString inBook(const QString& name)
{
    return bookDir + QLatin1Char('/') + name;
}

// Each proposal's text, its pieces' apart by " | ".
QStringList textsOf(const std::vector<Proposal>& proposals)
{
    QStringList texts;
    for (const Proposal& proposal : proposals) {
        QStringList pieces;
        for (const ProposedPiece& piece : proposal.pieces)
            pieces.append(piece.text);
        // The bar tells a sentence cut into several rectangles from one rectangle over several
        // lines: "This is my | friend Tom." is two pieces, while a plain space there would mean
        // one.
        texts.append(pieces.join(QStringLiteral(" | ")));
    }
    return texts;
}

// Adds up the matches of all the pages before any share is taken, so a page with many boxes weighs
// more than one with few. The flag recognised says whether each page's words must have come from
// OCR or from the PDF's own text.
Matches matchPages(const std::vector<BookPage>& pages, bool recognised)
{
    Matches all;
    for (const BookPage& page : pages) {
        const SourcePage source = readSourcePage(inBook(page.source), page.page);
        EXPECT_EQ(source.recognised, recognised) << page.source.toStdString();
        const std::vector<TrueBox> truths = readTruth(inBook(page.truth));
        // The proposals are in pixels of the source's image, so the image's size goes with the
        // words. The screen decides whether words or sentences are looked for.
        const Matches matches = match(truths, proposeHotspots(source.words, page.screen, source.image.size()));
        // Read in the order the book's truth gives: column by column, top to bottom.
        EXPECT_TRUE(std::ranges::is_sorted(matches.foundInOrder)) << page.truth.toStdString();
        all += matches;
    }
    return all;
}

TEST(ImportBook, PdfPagesAreReadFromTheirTextAndProposalsFindTheTrueBoxes)
{
    const Matches matches = matchPages(pdfPages(), false);
    // The two limits hold each other in check: boxes strewn over the whole page could find every
    // truth, but would then exceed the share of unmatched proposals.
    EXPECT_GE(matches.foundShare(), 0.95) << matches.found << " of " << matches.truths;
    EXPECT_LE(matches.unmatchedShare(), 0.05) << matches.unmatched << " of " << matches.proposals;
}

TEST(ImportBook, ScannedPagesAreRecognisedAndProposalsFindTheTrueBoxes)
{
    const Matches matches = matchPages(scannedPages(), true);
    // Scans are held to a lower share than PDF pages, 0.90 against 0.95, but may have no more
    // unmatched proposals.
    EXPECT_GE(matches.foundShare(), 0.90) << matches.found << " of " << matches.truths;
    EXPECT_LE(matches.unmatchedShare(), 0.05) << matches.unmatched << " of " << matches.proposals;
}

// The goal on every lesson page of the book, as a PDF and as a scan: each
// true sentence is one clip over all its words, and no rectangle holds the
// words of two.
TEST(ImportBook, EachSentenceIsOneClipOverAllItsWordsAndNoRectangleHoldsTwo)
{
    // A copy, so that ten.pdf and the scans can be added for this test alone.
    std::vector<BookPage> pages = pdfPages();
    pages.insert(pages.end(), {{QStringLiteral("ten.pdf"), 1, ReadingScreen::Lessons, QStringLiteral("ten.truth")}});
    for (const BookPage& page : scannedPages())
        pages.push_back(page);
    for (const BookPage& page : pages) {
        // Word pages have no sentences to cover.
        if (page.screen != ReadingScreen::Lessons)
            continue;
        SCOPED_TRACE(page.source.toStdString());
        const SourcePage source = readSourcePage(inBook(page.source), page.page);
        const std::vector<TrueBox> truths = readTruth(inBook(page.truth));
        const std::vector<int> sentenceOf = sentencesByBox(source.words, truths);
        const SentenceCover cover =
            coverSentences(source.words, sentenceOf, proposeHotspots(source.words, page.screen, source.image.size()));
        // Without this, a sentence none of whose words were read could drop out of the count, and
        // the next check would still hold for the rest.
        EXPECT_EQ(cover.sentences, int(truths.size()));
        EXPECT_EQ(cover.whole, cover.sentences) << "broken: " << testing::PrintToString(cover.broken);
        EXPECT_EQ(cover.mixed, 0) << "of " << cover.rectangles;
    }
}

// The same goal on pages of running prose, as a PDF and scanned: sentences
// that start and end mid-line and wrap, and words broken at a line's end; in
// one column, and in two around a photograph, where OCR cuts a column into
// blocks beside it and sentences run on across them; and a dialogue's turns
// on ragged, loosely spaced lines, each OCR's paragraph of its own.
// Each sentence's text is its printed words, a broken word joined (and the
// PDF's ligatures as plain letters). The heading is left out: a banner's
// gets a proposal of its own, or none.
TEST(ImportBook, RunningProseIsOneClipASentenceOverAllItsWordsWithBrokenWordsJoined)
{
    // A PDF page and its scan share one words file, so a scan must come out in the PDF page's
    // pixels for the boxes to fit.
    struct Case {
        const char* source;
        int page;
        const char* words;
    };
    const Case cases[] = {
        {"real.pdf", 1, "prose.words"},
        {"prose-scan.jpg", 1, "prose.words"},
        {"real.pdf", 2, "columns.words"},
        {"columns-scan.jpg", 1, "columns.words"},
        {"dialogue.pdf", 1, "dialogue.words"},
        {"dialogue-scan.jpg", 1, "dialogue.words"},
    };
    for (const Case& c : cases) {
        // The std::string in the middle makes this a joining of strings; two plain literals or
        // pointers cannot be added.
        SCOPED_TRACE(c.source + std::string(" page ") + std::to_string(c.page));
        const SourcePage source = readSourcePage(inBook(QString::fromUtf8(c.source)), c.page);
        const std::vector<TrueWord> truths = readWords(inBook(QString::fromUtf8(c.words)));
        // Gets one entry for each word of source.words, in the same order, since coverSentences is
        // given the two side by side.
        std::vector<int> sentenceOf;
        for (const PrintedWord& word : source.words) {
            // A word belongs to the true word whose box holds its centre, so edges a few pixels
            // off do no harm. Words of column 0, such as the heading, are passed over.
            const auto truth = std::ranges::find_if(truths, [&](const TrueWord& t) {
                return t.column > 0 && QRectF(t.box).contains(word.box.center());
            });
            // -1 marks a word that belongs to no sentence under test.
            sentenceOf.push_back(truth == truths.end() ? -1 : truth->sentence);
        }
        const std::vector<Proposal> proposals = proposeHotspots(source.words, ReadingScreen::Lessons, source.image.size());
        const SentenceCover cover = coverSentences(source.words, sentenceOf, proposals);
        EXPECT_EQ(cover.whole, cover.sentences) << "broken: " << testing::PrintToString(cover.broken);
        EXPECT_EQ(cover.mixed, 0) << "of " << cover.rectangles;
        // More rectangles than proposals means that at least one sentence was cut into pieces.
        // Otherwise the page would not try that rule at all.
        EXPECT_GT(cover.rectangles, int(proposals.size())) << "no sentence of several pieces";
        // OCR may misread a letter, so the exact text is compared only for pages whose words come
        // from the PDF.
        if (source.recognised)
            continue;
        // As printed, each sentence's words, a word broken at a line's end joined.
        std::map<int, QString> printed;
        // Joins each sentence's words with single spaces, in the order of the words file. A word
        // broken at a line's end still has its hyphen and a space here, as in "yel- low".
        for (const TrueWord& word : truths)
            if (word.column > 0)
                printed[word.sentence] += (printed[word.sentence].isEmpty() ? QString() : QStringLiteral(" ")) + word.text;
        QStringList expected;
        // Takes out a hyphen and space between a word character and a small letter: "yel- low"
        // becomes "yellow". "T-shirt" stays as it is, having no space after its hyphen.
        for (auto& [sentence, text] : printed)
            expected << text.replace(QRegularExpression(QStringLiteral("(\\w)- (\\p{Ll})")), QStringLiteral("\\1\\2"));
        QStringList proposed;
        for (const Proposal& proposal : proposals)
            proposed << proposal.text();
        // Looks for each sentence instead of comparing the lists, because the heading may add a
        // proposal of its own.
        for (const QString& sentence : expected)
            EXPECT_TRUE(proposed.contains(sentence)) << sentence.toStdString();
    }
}

TEST(ImportBook, PdfPageIsDrawnAt300DpiAndCounted)
{
    const SourcePage page = readSourcePage(inBook(QStringLiteral("book.pdf")), 1);
    // 185 x 260 mm, as whole points
    EXPECT_NEAR(page.image.width(), 185 / 25.4 * 300, 3);
    // 260 mm is about 3071 pixels at 300 dpi. A point is 300 / 72, about 4.2 pixels, so rounding
    // the page to whole points moves an edge by about 2 pixels at most, within the 3 allowed.
    EXPECT_NEAR(page.image.height(), 260 / 25.4 * 300, 3);
    EXPECT_EQ(pdfPageCount(inBook(QStringLiteral("book.pdf"))), 2);
    // The last argument is the width in pixels. The height follows from the page's shape: 200 *
    // 260 / 185 is about 281.
    const QImage thumbnail = pageThumbnail(inBook(QStringLiteral("book.pdf")), 2, 200);
    EXPECT_EQ(thumbnail.width(), 200);
    EXPECT_NEAR(thumbnail.height(), 200 * 260 / 185.0, 2);
    EXPECT_EQ(pageThumbnail(inBook(QStringLiteral("words-scan.jpg")), 1, 300).width(), 300);
}

TEST(ImportBook, RegionCropsThePictureAndKeepsTheWordsInsideMoved)
{
    const QString pdf = inBook(QStringLiteral("book.pdf"));
    const SourcePage whole = readSourcePage(pdf, 2);
    // The column beside the picture.
    const QRect region(1350, 950, 800, 330);
    // The region is in pixels of the whole page at 300 dpi. It ends at x = 2150, inside the page's
    // width of about 2185.
    const SourcePage part = readSourcePage(pdf, 2, region);
    // The part must equal the cut-out pixel for pixel, so it may not be drawn again at another
    // scale or offset.
    EXPECT_EQ(part.image, whole.image.copy(region));
    QStringList inside;
    for (const PrintedWord& word : whole.words) {
        // A word that crosses the region's edge is left out, not cut.
        if (QRectF(region).contains(word.box))
            inside.append(word.text);
    }
    QStringList kept;
    for (const PrintedWord& word : part.words) {
        kept.append(word.text);
        // The words are moved with the picture: one at x = 1400 on the page stands at x = 50 in
        // the part. A word left in page coordinates would fall outside the small image.
        EXPECT_TRUE(QRectF(part.image.rect()).contains(word.box)) << word.text.toStdString();
    }
    // Compares the order as well as the words.
    EXPECT_EQ(kept, inside);
    const QStringList sentences = {QStringLiteral("Look at the sun."), QStringLiteral("It is big and yellow."),
                                   QStringLiteral("Can you see it?")};
    EXPECT_EQ(textsOf(proposeHotspots(part.words, ReadingScreen::Lessons, part.image.size())), sentences);

    // A scan's part is recognised alone.
    const SourcePage scanned = readSourcePage(inBook(QStringLiteral("lesson-scan.jpg")), 1, region);
    EXPECT_EQ(scanned.image.size(), region.size());
    // OCR sees only the cut-out here, yet must lead to the same three sentences as the PDF's text.
    EXPECT_EQ(textsOf(proposeHotspots(scanned.words, ReadingScreen::Lessons, scanned.image.size())), sentences);
}

TEST(ImportBook, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    // Named as a PDF but holding plain text, so the name alone must not decide what a file is.
    const QString text = dir.filePath(QStringLiteral("notes.pdf"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("Words for unit 1\n") > 0);
    // Closing writes out what QFile still buffers, so the reader finds the text on disk.
    file.close();
    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    QFile::copy(inBook(QStringLiteral("book.pdf")), damaged);
    // Keeps the start of the PDF but cuts off its end, where a reader looks for the
    // cross-reference table.
    ASSERT_TRUE(QFile::resize(damaged, 400));
    const QString pdf = inBook(QStringLiteral("book.pdf"));
    const QString scan = inBook(QStringLiteral("words-scan.jpg"));
    const QString tiff = inBook(QStringLiteral("scans-g4.tif"));
    // Cut short within its first page, as a copy broken off: no page's directory is left.
    const QString cutTiff = dir.filePath(QStringLiteral("cut.tif"));
    QFile::copy(tiff, cutTiff);
    ASSERT_TRUE(QFile::resize(cutTiff, 1000));
    // Where the first page's directory lies, overwritten.
    const QString damagedTiff = dir.filePath(QStringLiteral("damaged.tif"));
    QFile::copy(tiff, damagedTiff);
    QFile damaging(damagedTiff);
    // Bytes 4 to 7 of a TIFF hold the offset of its first directory. The new value is 0x7FFFFFF0
    // when read little-endian, and a large offset in the other byte order too, so it leads far
    // past the file's end.
    ASSERT_TRUE(damaging.open(QIODevice::ReadWrite) && damaging.seek(4) && damaging.write("\xF0\xFF\xFF\x7F", 4) == 4);
    damaging.close();
    // Each entry holds its call as a function, so that it runs, and throws, inside the try block
    // of the loop below. The message must contain both the file's path in named and the words in
    // says.
    struct Refusal {
        const char* what;
        std::function<void()> read;
        QString named;
        const char* says;
    };
    // The page numbers are the first ones outside each range: 4 of 3, 3 of 2, 2 of 1, and 0. The
    // first region reaches x = 2400 on a page about 2185 wide, and the second starts one pixel
    // before the left edge.
    const Refusal refusals[] = {
        {"not a PDF or picture", [&] { readSourcePage(text); }, text, "is neither a PDF nor a TIFF, JPEG or PNG picture"},
        {"TIFF cut short", [&] { readSourcePage(cutTiff); }, cutTiff, "The TIFF"},
        {"damaged TIFF", [&] { readSourcePage(damagedTiff); }, damagedTiff, "cannot be read: it is damaged"},
        {"damaged TIFF counted", [&] { sourcePageCount(damagedTiff); }, damagedTiff, "cannot be read: it is damaged"},
        {"TIFF's page after the last", [&] { readSourcePage(tiff, 4); }, tiff, "has no page 4: its pages are 1 to 3"},
        {"missing", [&] { readSourcePage(dir.filePath(QStringLiteral("gone.pdf"))); }, dir.filePath(QStringLiteral("gone.pdf")), "Cannot open file"},
        {"damaged PDF", [&] { readSourcePage(damaged); }, damaged, "cannot be read: it is damaged"},
        {"encrypted PDF", [&] { readSourcePage(inBook(QStringLiteral("locked.pdf"))); }, inBook(QStringLiteral("locked.pdf")), "is encrypted"},
        {"page after the last", [&] { readSourcePage(pdf, 3); }, pdf, "has no page 3: its pages are 1 to 2"},
        {"page 0", [&] { readSourcePage(pdf, 0); }, pdf, "has no page 0"},
        {"second page of a picture", [&] { readSourcePage(scan, 2); }, scan, "is a picture of one page: it has no page 2"},
        {"region past the edge", [&] { readSourcePage(pdf, 1, QRect(2000, 100, 400, 400)); }, pdf, "is not inside the page"},
        {"region before the edge", [&] { readSourcePage(scan, 1, QRect(-1, 0, 100, 100)); }, scan, "is not inside the page"},
        {"count of a picture", [&] { pdfPageCount(scan); }, scan, "is not a PDF"},
        {"thumbnail of a missing page", [&] { pageThumbnail(pdf, 5, 100); }, pdf, "has no page 5"},
    };
    for (const Refusal& refusal : refusals) {
        try {
            refusal.read();
            // Records the failure and goes on to the next refusal. An exception other than Error
            // is not caught here and ends the test.
            ADD_FAILURE() << refusal.what << ": read";
        } catch (const Error& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(refusal.named)) << refusal.what << ": " << error.what();
            EXPECT_TRUE(message.contains(QString::fromUtf8(refusal.says))) << refusal.what << ": " << error.what();
            // The message must be one line, whatever it quotes.
            EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << refusal.what;
        }
    }
}

// The share of the true words read where they are printed, as they are
// printed: the page was read upright and straight.
double shareReadInPlace(const SourcePage& page, const std::vector<TrueWord>& truths)
{
    // Reduces a word to its small letters and digits, so that "Look!" and "look" count as the same
    // reading.
    const auto plain = [](const QString& text) { return text.toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]"))); };
    const auto inPlace = [&](const TrueWord& truth) {
        return std::ranges::any_of(page.words, [&](const PrintedWord& word) {
            // Boxes that do not touch share an empty rectangle, which makes the area below 0 and
            // the comparison false.
            const QRectF shared = word.box & QRectF(truth.box);
            const double both = shared.width() * shared.height();
            const double either = word.box.width() * word.box.height() + double(truth.box.width()) * truth.box.height() - both;
            // The shared area must be more than half of the area the two boxes cover together. Two
            // boxes of 100 x 50 set 20 pixels apart share 4000 of 6000 and pass; set 40 apart they
            // share 3000 of 7000 and fail.
            return both > 0.5 * either && plain(word.text) == plain(truth.text);
        });
    };
    // truths must not be empty: 0 / 0 gives no number, and the caller's EXPECT_GE would fail on
    // it.
    return double(std::ranges::count_if(truths, inPlace)) / double(truths.size());
}

TEST(ImportScan, PagesAskewOnTheirSideOrUpsideDownAreReadUprightAndStraight)
{
    // The PDF page's size is the measure for the scans: a page turned on its side must be turned
    // back, and straightening must not change the picture's size.
    const QSize upright = readSourcePage(inBook(QStringLiteral("real.pdf")), 1).image.size();
    struct Case {
        const char* source;
        int page;
        const char* words;
    };
    const Case cases[] = {
        {"prose-scan.jpg", 1, "prose.words"},         // 1.8 degrees askew
        {"prose-scan-90.jpg", 1, "prose.words"},      // on its side
        {"prose-scan-180.jpg", 1, "prose.words"},     // upside down
        {"columns-scan.jpg", 1, "columns.words"},     // askew the other way
        {"scans-g4.tif", 2, "prose.words"},           // 1-bit
        {"scans-g4.tif", 3, "columns.words"},         // 1-bit, on its other side
    };
    for (const Case& c : cases) {
        const SourcePage page = readSourcePage(inBook(QString::fromUtf8(c.source)), c.page);
        EXPECT_TRUE(page.recognised) << c.source;
        // A page whose way up cannot be told carries a warning, so an empty one means that it was
        // found out.
        EXPECT_TRUE(page.warning.isEmpty()) << c.source << ": " << page.warning.toStdString();
        EXPECT_EQ(page.image.size(), upright) << c.source;
        // Compares both text and place. A page still upside down, or shifted by more than a part
        // of a word, would fail even if its words were read rightly.
        EXPECT_GE(shareReadInPlace(page, readWords(inBook(QString::fromUtf8(c.words)))), 0.9) << c.source << " page " << c.page;
    }
}

TEST(ImportScan, TiffOfEveryKindIsReadAndIsABookOfPages)
{
    const QString book = inBook(QStringLiteral("scans-g4.tif"));
    EXPECT_EQ(sourcePageCount(book), 3);
    EXPECT_EQ(sourcePageCount(inBook(QStringLiteral("lesson-lzw.tif"))), 1);
    // Page 3 lies on its side in the file.
    const QImage thumbnail = pageThumbnail(book, 3, 200);
    EXPECT_EQ(thumbnail.width(), 200);
    // The thumbnail shows the page as it lies, not turned upright: 3071 wide by 2183 high, which
    // gives a height of about 142 for a width of 200.
    EXPECT_NEAR(thumbnail.height(), 200 * 2183 / 3071.0, 2);
    // The lesson page as 1-bit Group 4, 8-bit grey LZW and 24-bit uncompressed.
    const Matches matches = matchPages({{QStringLiteral("scans-g4.tif"), 1, ReadingScreen::Lessons, QStringLiteral("lesson-scan.truth")},
                                        {QStringLiteral("lesson-lzw.tif"), 1, ReadingScreen::Lessons, QStringLiteral("lesson-scan.truth")},
                                        {QStringLiteral("lesson-rgb.tif"), 1, ReadingScreen::Lessons, QStringLiteral("lesson-scan.truth")}},
                                       true);
    // The share is taken over the three pages together, which are compared with one and the same
    // truth file.
    EXPECT_GE(matches.foundShare(), 0.90) << matches.found << " of " << matches.truths;
    EXPECT_LE(matches.unmatchedShare(), 0.05) << matches.unmatched << " of " << matches.proposals;
}

TEST(ImportScan, APageWithTooLittleTextToTellItsWayUpIsReadAsItLiesAndSaysSo)
{
    // One word of the word page's scan, with a part of its picture.
    const TrueBox apple = readTruth(inBook(QStringLiteral("words-scan.truth"))).front();
    // Widens the word's box by 120 pixels to the left, 300 up, 200 to the right and 120 down.
    const QRect region = apple.box.adjusted(-120, -300, 200, 120);
    const SourcePage page = readSourcePage(inBook(QStringLiteral("words-scan.jpg")), 1, region);
    EXPECT_TRUE(page.warning.contains(QStringLiteral("cannot be told"))) << page.warning.toStdString();
    EXPECT_FALSE(page.warning.contains(QLatin1Char('\n')));
    // The picture keeps the region's size, as nothing was turned.
    EXPECT_EQ(page.image.size(), region.size());
    // The next lines read words[0], so the test must stop here if there is none. A second word
    // would mean that something in the picture was taken for text.
    ASSERT_EQ(page.words.size(), 1u);
    EXPECT_EQ(page.words[0].text, apple.text);
    // The word is placed within the region, so its left edge is expected at 120, the margin added
    // above, give or take 8 pixels.
    EXPECT_NEAR(page.words[0].box.left(), apple.box.left() - region.left(), 8);
}

// The columns of the true words a proposal's rectangles cover (half of the word or more).
std::set<int> columnsUnder(const Proposal& proposal, const std::vector<TrueWord>& truths)
{
    // A set, so a column covered by many words counts once. Column 0, of words outside the
    // columns, can be in it, and the caller takes it out.
    std::set<int> columns;
    for (const ProposedPiece& piece : proposal.pieces)
        for (const TrueWord& word : truths) {
            const QRect shared = piece.box & word.box;
            // Doubling the shared area avoids a division: a word of 80 x 40 has an area of 3200
            // and counts once 1600 of it is covered. A word merely brushed by a rectangle's margin
            // does not.
            if (2.0 * shared.width() * shared.height() >= double(word.box.width()) * word.box.height())
                columns.insert(word.column);
        }
    return columns;
}

TEST(ImportLayout, ColumnsAroundAPictureStayApartAndAreReadOneAfterTheOther)
{
    const std::vector<TrueWord> truths = readWords(inBook(QStringLiteral("columns.words")));
    const std::pair<const char*, int> sources[] = {{"real.pdf", 2}, {"columns-scan.jpg", 1}, {"scans-g4.tif", 3}};
    for (const auto& [source, number] : sources) {
        const SourcePage page = readSourcePage(inBook(QString::fromUtf8(source)), number);
        int across = 0;
        int column = 0;
        for (const Proposal& proposal : proposeHotspots(page.words, ReadingScreen::Lessons, page.image.size())) {
            std::set<int> columns = columnsUnder(proposal, truths);
            // A heading may stand over both columns, so its words must not make a proposal count
            // as crossing the gutter.
            columns.erase(0);
            if (columns.size() > 1)
                ++across;
            // Proposals across columns were counted above, and those of the heading alone have no
            // column, so neither has a place in the order.
            if (columns.size() != 1)
                continue;
            // The column may stay or rise but not go back: 1, 1, 2 passes, while 1, 2, 1 fails at
            // the third proposal.
            EXPECT_GE(*columns.begin(), column) << source << ": \"" << proposal.text().toStdString() << "\" read after column " << column;
            column = *columns.begin();
        }
        EXPECT_EQ(across, 0) << source << ": proposals across the gutter";
        // Shows that the second column was reached. With no proposals at all the checks above
        // would pass, but column would still be 0.
        EXPECT_EQ(column, 2) << source;
    }
}

TEST(JpegWriter, RoundTripKeepsThePicture)
{
    // JPEG codes whole blocks of pixels, and neither 301 nor 203 is a multiple of 8, so the
    // padding at the right and bottom must be cut off again.
    QImage picture(301, 203, QImage::Format_ARGB32);
    picture.fill(QColor(250, 244, 230));
    QPainter painter(&picture);
    painter.fillRect(20, 20, 120, 80, QColor(200, 30, 30));
    painter.fillRect(160, 100, 120, 80, QColor(30, 60, 180));
    // The painter must let go of the picture before it is read.
    painter.end();
    const QImage decoded = decodeJpeg(encodeJpeg(picture, 90));
    // The loop below reads both pictures at the same coordinates, so the sizes have to agree
    // first.
    ASSERT_EQ(decoded.size(), picture.size());
    double difference = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = decoded.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The sum runs over three channels, hence the 3 in the divisor: the mean error of a channel
    // must stay below 3 of 255 steps. A mean allows larger errors at the sharp edges of the
    // rectangles, where JPEG blurs.
    EXPECT_LT(difference / (3.0 * picture.width() * picture.height()), 3.0);
    // Well inside a flat area, the colour itself.
    EXPECT_NEAR(qRed(decoded.pixel(80, 60)), 200, 6);
    // The point lies 40 pixels or more inside the blue rectangle, away from its blurred edges.
    EXPECT_NEAR(qBlue(decoded.pixel(220, 140)), 180, 6);
    // A lower quality gives fewer bytes.
    EXPECT_LT(encodeJpeg(picture, 30).size(), encodeJpeg(picture, 95).size());
}

TEST(JpegWriter, RefusesAnEmptyPictureAndQualityOutOfRange)
{
    // A picture that can be encoded, so that in the last two calls only the quality can be the
    // cause of the error.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    EXPECT_THROW(encodeJpeg(QImage()), Error);
    EXPECT_THROW(encodeJpeg(picture, 0), Error);
    EXPECT_THROW(encodeJpeg(picture, 101), Error);
}

// Hand-made pages: words of a line, each character `size` * 0.5 wide, a space
// `size` * 0.3, the box `size` high.
std::vector<PrintedWord> line(double left, double top, double size, const QString& text)
{
    std::vector<PrintedWord> words;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        // At size 50 the word "apple" is 5 * 25 = 125 wide. Set at x = 100 it ends at 225, and
        // after a space of 15 the next word starts at 240.
        const double width = word.size() * size * 0.5;
        words.push_back({word, QRectF(left, top, width, size)});
        left += width + size * 0.3;
    }
    return words;
}

// The words as OCR's paragraph `number`.
std::vector<PrintedWord> inParagraph(int number, std::vector<PrintedWord> words)
{
    // The words were passed by value, so the caller's own are not changed. Words that do not come
    // through here keep the paragraph a PrintedWord starts with.
    for (PrintedWord& word : words)
        word.paragraph = number;
    return words;
}

// Joins the parts in the order given and does not sort them. Cases with columns give their lines
// row by row, so the reading order they expect has to come from proposeHotspots.
std::vector<PrintedWord> lines(std::initializer_list<std::vector<PrintedWord>> parts)
{
    std::vector<PrintedWord> words;
    for (const std::vector<PrintedWord>& part : parts)
        words.insert(words.end(), part.begin(), part.end());
    return words;
}

// The size given with every hand-made page. A line set at y = 2700, as the page number below, is
// thus close to the bottom edge.
const QSize page(2000, 2800);

TEST(ProposeHotspots, LayoutRules)
{
    struct Case {
        const char* rule;
        std::vector<PrintedWord> words;
        ReadingScreen screen;
        // The order counts, and " | " parts a sentence's rectangles. In "Hi. This is my" over
        // "friend Tom.", the sentence starts at x = 190 on the first line but at 100 on the
        // second, so one box around it would also cover "Hi.", which ends at 175; two rectangles
        // are expected.
        QStringList expected;
    };
    const Case cases[] = {
        {"Chinese, the page number and the banner get none",
         lines({line(100, 60, 120, "Unit 1 Hello!"), line(100, 500, 50, "apple"), line(100, 570, 40, "苹果"),
                line(600, 500, 50, "pen 钢笔"), line(1100, 500, 50, "ruler"), line(100, 900, 50, "book"),
                line(1000, 2700, 40, "12")}),
         ReadingScreen::Words, {"apple", "book", "pen", "ruler"}},
        {"words close together make a phrase; far apart, two",
         lines({line(100, 500, 50, "pencil box"), line(800, 500, 50, "ruler")}),
         ReadingScreen::Words, {"pencil box", "ruler"}},
        {"two sentences on one line are two",
         line(100, 500, 50, "Hello! I'm Lily. What's your name?"),
         ReadingScreen::Lessons, {"Hello!", "I'm Lily.", "What's your name?"}},
        {"a sentence over two lines is one; a title's dot ends none",
         lines({line(100, 500, 50, "Mr. Wang has a red pencil box"), line(100, 570, 50, "and a blue ruler."),
                line(100, 640, 50, "Good morning.")}),
         ReadingScreen::Lessons, {"Mr. Wang has a red pencil box and a blue ruler.", "Good morning."}},
        {"a paragraph's end ends a sentence",
         lines({line(100, 500, 50, "Let's talk"), line(100, 640, 50, "Hello")}),
         ReadingScreen::Lessons, {"Let's talk", "Hello"}},
        {"OCR's paragraph ends where the line is short; not after a full line",
         lines({inParagraph(0, line(100, 500, 50, "We can run. Tom and I like to")),
                inParagraph(1, line(100, 570, 50, "play in the park.")), inParagraph(1, line(100, 640, 50, "Let's talk")),
                inParagraph(2, line(100, 710, 50, "Hello Tom and Ann.")), inParagraph(2, line(100, 780, 50, "Look at")),
                inParagraph(3, line(160, 850, 50, "It"))}),
         ReadingScreen::Lessons,
         {"We can run.", "Tom and I like to | play in the park.", "Let's talk", "Hello Tom and Ann.", "Look at", "It"}},
        {"a dialogue's ragged turn, which OCR ends mid-sentence, runs on into a small letter",
         lines({inParagraph(0, line(100, 500, 50, "Ben: Look! It is on the roof of the")),
                inParagraph(1, line(100, 570, 50, "old house. The wind took it there.")),
                inParagraph(2, line(100, 640, 50, "Lily: Oh no. Can you help me get it")),
                inParagraph(3, line(100, 710, 50, "down, please? I like that kite very much, Ben.")),
                inParagraph(4, line(100, 780, 50, "Ben: Sure."))}),
         ReadingScreen::Lessons,
         {"Ben: Look!", "It is on the roof of the | old house.", "The wind took it there.", "Lily: Oh no.",
          "Can you help me get it | down, please?", "I like that kite very much, Ben.", "Ben: Sure."}},
        {"loosely spaced rows run on into a small letter; a list of words, a row each, stays apart",
         lines({line(100, 500, 50, "Ben: Look! It is on the roof of the"), line(100, 600, 50, "old house."),
                line(100, 800, 50, "a red kite"), line(100, 920, 50, "an old house"), line(100, 1040, 50, "ladder")}),
         ReadingScreen::Lessons, {"Ben: Look!", "It is on the roof of the | old house.", "a red kite", "an old house",
                                  "ladder"}},
        {"a quoted question goes on when who asks it follows in small letters",
         line(100, 500, 50, "\u201CCan we go?\u201D asks Tom. \"Yes!\" Ann says."),
         ReadingScreen::Lessons, {"\u201CCan we go?\u201D asks Tom.", "\"Yes!\"", "Ann says."}},
        {"a sentence whose box would cover another's words is one clip in a rectangle per line",
         lines({line(100, 500, 50, "Hi. This is my"), line(100, 570, 50, "friend Tom.")}),
         ReadingScreen::Lessons, {"Hi.", "This is my | friend Tom."}},
        {"sentences that start and end mid-line, over three lines",
         lines({line(100, 500, 50, "We can run. Tom and I like to"), line(100, 570, 50, "play in the park after"),
                line(100, 640, 50, "school. It is fun.")}),
         ReadingScreen::Lessons,
         {"We can run.", "Tom and I like to | play in the park after | school.", "It is fun."}},
        {"a word broken at a line's end is one word, in the piece where it starts",
         lines({line(100, 500, 50, "Hi. We play in the play-"), line(100, 570, 50, "ground every day.")}),
         ReadingScreen::Lessons, {"Hi.", "We play in the playground | every day."}},
        {"a broken word in a sentence of one rectangle; a dash that breaks no word stays",
         lines({line(100, 500, 50, "Look at the yel-"), line(100, 570, 50, "low T-shirt!")}),
         ReadingScreen::Lessons, {"Look at the yellow T-shirt!"}},
        {"columns are read one after the other, each top to bottom",
         lines({line(1100, 450, 50, "Look at the sun."), line(100, 500, 50, "Hello!"), line(1100, 550, 50, "It is big."),
                line(100, 600, 50, "Good morning.")}),
         ReadingScreen::Lessons, {"Hello!", "Good morning.", "Look at the sun.", "It is big."}},
        {"justified columns with a gutter narrower than the type stay apart",
         lines({line(100, 500, 50, "Tom has a red"), line(435, 500, 50, "Ann has a cat."), line(100, 570, 50, "kite and a"),
                line(435, 570, 50, "It is white and"), line(100, 640, 50, "blue ball."), line(435, 640, 50, "very small.")}),
         ReadingScreen::Lessons, {"Tom has a red kite and a blue ball.", "Ann has a cat.", "It is white and very small."}},
        {"a heading across both columns comes first",
         lines({line(100, 300, 50, "Read and say what you see in the big park today"), line(1100, 450, 50, "Look at the sun."),
                line(100, 500, 50, "Hello!"), line(1100, 550, 50, "It is big."), line(100, 600, 50, "Good morning.")}),
         ReadingScreen::Lessons, {"Read and say what you see in the big park today", "Hello!", "Good morning.",
                                  "Look at the sun.", "It is big."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textsOf(proposeHotspots(c.words, c.screen, page)), c.expected) << c.rule;
}

TEST(ProposeHotspots, BoxesHoldTheirWordsWithRoomToSpareAndStayOnThePage)
{
    // The first sentence starts in the page's top left corner, and the last ends at 2790, 10
    // pixels above the bottom edge, so a margin around either comes close to or past the page's
    // end.
    const std::vector<PrintedWord> words = lines({line(0, 0, 50, "This is my red pencil box"),
                                                  line(0, 70, 50, "and my blue ruler."), line(1200, 2740, 50, "Bye.")});
    const std::vector<Proposal> proposals = proposeHotspots(words, ReadingScreen::Lessons, page);
    // The lines below index both proposals, so a wrong count must stop the test.
    ASSERT_EQ(proposals.size(), 2u);
    QRectF printed;
    // Leaves out the last word, "Bye.", which is the second sentence. Writing i + 1 < size avoids
    // the wrap-around that size - 1 would give on an empty list.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        printed = printed.united(words[i].box);
    // Both lines in one box, a few pixels more at the right and bottom; the page's edge at the left and top.
    ASSERT_EQ(proposals[0].pieces.size(), 1u);
    const QRect both = proposals[0].pieces[0].box;
    // The text itself begins at 0, 0, so there is no room for a margin on these sides and the box
    // must stop at the edge.
    EXPECT_EQ(both.topLeft(), QPoint(0, 0));
    // The longer first line ends at 575 and the second line's bottom is at 120, so the box's right
    // must lie from 577 to 583 and its bottom from 122 to 128.
    EXPECT_GE(both.right(), printed.right() + 2);
    EXPECT_LE(both.right(), printed.right() + 8);
    EXPECT_GE(both.bottom(), printed.bottom() + 2);
    EXPECT_LE(both.bottom(), printed.bottom() + 8);
    ASSERT_EQ(proposals[1].pieces.size(), 1u);
    EXPECT_TRUE(QRect(QPoint(0, 0), page).contains(proposals[1].pieces[0].box));
    // toAlignedRect gives the smallest whole-pixel rectangle around the word, so rounding may not
    // cut into it.
    EXPECT_TRUE(proposals[1].pieces[0].box.contains(words.back().box.toAlignedRect()));
}

}  // namespace
