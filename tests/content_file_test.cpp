// The content file: its text read into pages and written back, each fault
// reported with its line, and the file read from disk only when it is a
// plain file of reasonable size.
#include "platform/files/error.h"
#include "textbook/content_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Feeds content file text to the parser and writer and checks three things: the pages read, the
// bytes written back and the wording of each error. Parsing and writing are tested on strings in
// memory first; a fixture with its own temporary folder then checks what readContentFile adds,
// which is the missing file, the size limit and paths that are not plain files. This sample is
// shared by the reading, writing, changing and disk tests, so an edit here must be carried into
// their expected values. Its uneven spacing, single CRLF line and missing final newline are all
// deliberate inputs.
constexpr std::string_view sample =
    "pelomi-content 1\n"
    "# The demo book's second unit.\n"
    "\n"
    "# 第2单元\n"
    "page word 1 word-2.JPG\n"
    "spot 88,320,65,25 word-2-1.mp3\n"
    "  # indented notes and odd spacing are kept\n"
    "spot   240,320,73,25    word 2 2.mp3  \n"
    "\n"
    "page lesson 4 2-1.JPG\r\n"
    "spot 368,216,281,73 2-1-1.mp3\n"
    "# the end";

TEST(ContentFile, ReadsPagesAndSpots)
{
    const ContentFile file = parseContentFile(sample);
    // ASSERT rather than EXPECT where later lines index or dereference the result: a failure then
    // ends the test instead of crashing it.
    ASSERT_EQ(file.pages.size(), 2u);
    const ContentPage* words = file.page(ReadingScreen::Words, 1);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->picture, "word-2.JPG");
    ASSERT_EQ(words->spots.size(), 2u);
    // The extra parentheses keep the macro from splitting the braced rectangle at its commas.
    EXPECT_EQ(words->spots[0].rect, (Rect{88, 320, 65, 25}));
    EXPECT_EQ(words->spots[1].clip, "word 2 2.mp3");  // the rest of the line, spaces inside kept
    const ContentPage* lesson = file.page(ReadingScreen::Lessons, 4);
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(lesson->picture, "2-1.JPG");  // without the CR
    // A page is found by screen and entry together: entry 4 exists only for lessons and entry 1
    // only for words, so crossing them must find nothing.
    EXPECT_EQ(file.page(ReadingScreen::Words, 4), nullptr);
    EXPECT_EQ(file.page(ReadingScreen::Lessons, 1), nullptr);
}

TEST(ContentFile, WritesBackTheBytesItRead)
{
    // The texts differ in what a writer that formatted every line afresh would lose: a missing
    // last newline, a byte order mark, CRLF ends, notes with no page at all, and a page line that
    // ends the file.
    for (std::string_view text : {sample, std::string_view("pelomi-content 1"), std::string_view("pelomi-content 1\n"),
                                  std::string_view("\xEF\xBB\xBFpelomi-content 1\r\n# only notes\n\n"),
                                  std::string_view("pelomi-content 1\npage word 3 a.jpg")}) {
        EXPECT_EQ(writeContentFile(parseContentFile(text)), text);
    }
}

// A change rewrites only the lines it touches; notes stay where they were.
TEST(ContentFile, ChangesKeepTheRest)
{
    ContentFile file = parseContentFile(sample);
    // This reference points into file.pages, and the insert below may move the pages, so every
    // edit through it has to come first.
    ContentPage& words = *file.page(ReadingScreen::Words, 1);
    words.spots[0].rect.left = 90;
    // A spot added in code has no line of its own to keep, so it comes out in the plain form with
    // single spaces, after the page's existing spots.
    words.spots.push_back({Rect{1, 2, 3, 4}, "new.mp3"});
    // The line for this page ended in CRLF in the sample. Once changed it is written anew and ends
    // in a bare newline, while the untouched spot line under it stays the same.
    file.page(ReadingScreen::Lessons, 4)->picture = "2-1b.JPG";
    // The sample has one blank line between its two pages. The "\n" given to the new page supplies
    // the second, so the page is set off on both sides.
    file.pages.insert(file.pages.begin() + 1,
                      ContentPage{ReadingScreen::Words, 2, "word-3.JPG", {{Rect{5, 6, 7, 8}, "w.mp3"}}, {}, {"\n"}});
    // The sample stops right after "# the end" without a newline. Adding a line behind it makes
    // the writer end that note first, which is why the expected text closes with two newlines.
    file.tail.push_back("\n");

    EXPECT_EQ(writeContentFile(file),
              "pelomi-content 1\n"
              "# The demo book's second unit.\n"
              "\n"
              "# 第2单元\n"
              "page word 1 word-2.JPG\n"
              "spot 90,320,65,25 word-2-1.mp3\n"
              "  # indented notes and odd spacing are kept\n"
              "spot   240,320,73,25    word 2 2.mp3  \n"
              "spot 1,2,3,4 new.mp3\n"
              "\n"
              "page word 2 word-3.JPG\n"
              "spot 5,6,7,8 w.mp3\n"
              "\n"
              "page lesson 4 2-1b.JPG\n"
              "spot 368,216,281,73 2-1-1.mp3\n"
              "# the end\n"
              "\n");
}

// A sentence over two lines: two spots, one clip, each with the words printed
// in it. Version 1 files without text read as before (the sample above).
TEST(ContentFile, SpotsMayShareAClipAndKeepTheirPrintedText)
{
    // The second text line has an extra space after its keyword and a CRLF end. Neither shows in
    // the text read, yet both must survive the write while the spot is unchanged.
    const std::string text = "pelomi-content 1\n"
                             "page lesson 4 2-1.JPG\n"
                             "spot 120,200,400,40 2-1-1.mp3\n"
                             "text I have a red pencil box and a\n"
                             "spot 120,250,380,40 2-1-1.mp3\n"
                             "text  blue ruler in my school bag.\r\n"
                             "spot 120,300,200,40 2-1-2.mp3\n";
    ContentFile file = parseContentFile(text);
    const ContentPage& page = file.pages.at(0);
    ASSERT_EQ(page.spots.size(), 3u);
    EXPECT_EQ(page.spots[0].clip, page.spots[1].clip);
    EXPECT_EQ(page.spots[0].text, "I have a red pencil box and a");
    EXPECT_EQ(page.spots[1].text, "blue ruler in my school bag.");
    // A spot with no text line reads as empty text, so empty stands for "no line" in both
    // directions; clearing a text below removes its line.
    EXPECT_EQ(page.spots[2].text, "");
    EXPECT_EQ(writeContentFile(file), text);

    // Text given, changed, taken away; a line end from elsewhere stays on its line.
    ContentPage& changed = file.pages[0];
    changed.spots[0].text = "I have a red";
    changed.spots[1].text.clear();
    // A newline inside the words is written as a space. Left as it is, "name?" would start a line
    // of its own, which the parser refuses as unknown.
    changed.spots[2].text = "What's your\nname?";
    EXPECT_EQ(writeContentFile(file), "pelomi-content 1\n"
                                      "page lesson 4 2-1.JPG\n"
                                      "spot 120,200,400,40 2-1-1.mp3\n"
                                      "text I have a red\n"
                                      "spot 120,250,380,40 2-1-1.mp3\n"
                                      "spot 120,300,200,40 2-1-2.mp3\n"
                                      "text What's your name?\n");
}

TEST(ContentFile, ANewFileIsItsVersionLine)
{
    ContentFile file;
    EXPECT_EQ(writeContentFile(file), "pelomi-content 1\n");
    // 39 is the last entry the lesson screen accepts, so the text written here can still be read
    // back below.
    file.pages.push_back({ReadingScreen::Lessons, 39, "11-4.JPG", {{Rect{0, 0, 1, 1}, "x.mp3"}}});
    const std::string text = writeContentFile(file);
    EXPECT_EQ(text, "pelomi-content 1\npage lesson 39 11-4.JPG\nspot 0,0,1,1 x.mp3\n");
    EXPECT_EQ(writeContentFile(parseContentFile(text)), text);
}

struct Damage {
    const char* text;
    int line;
    const char* message;
};

const std::string spots25 = [] {
    std::string text = "pelomi-content 1\npage lesson 5 p.jpg\n";
    for (int i = 0; i < 25; ++i)
        text += "spot 1,1,1,1 c.mp3\n";
    return text;
}();

// Messages are compared whole, so rewording one in the parser means changing it here. Some cases
// also fix which fault wins: "spot\xff" is reported as bad UTF-8, not as an unknown line, and
// ":/assets/menu.jpg" for its folders, not its colon. The long unknown line is quoted up to its
// first 40 characters, followed by dots.
const Damage damages[] = {
    {"", 1, "the first line must read \"pelomi-content 1\""},
    {"pelomi content 1\n", 1, "the first line must read \"pelomi-content 1\""},
    {"pelomi-content\n", 1, "the first line must read \"pelomi-content 1\""},
    {"pelomi-content 0\n", 1, "the first line must read \"pelomi-content 1\""},
    {"pelomi-content 1 extra\n", 1, "the first line must read \"pelomi-content 1\""},
    {"# notes first\npelomi-content 1\n", 1, "the first line must read \"pelomi-content 1\""},
    {"pelomi-content 2\n", 1, "this is a version 2 content file; this program reads version 1"},
    {"pelomi-content 1\npage word\n", 2, "a page line reads: page word|lesson ENTRY PICTURE"},
    {"pelomi-content 1\npage word 1\n", 2, "a page line reads: page word|lesson ENTRY PICTURE"},
    {"pelomi-content 1\npage words 1 a.jpg\n", 2, "unknown screen \"words\": word or lesson"},
    {"pelomi-content 1\npage word 11 a.jpg\n", 2,
     "the word screen has no entry \"11\": its entries are 0 to 10"},
    {"pelomi-content 1\npage lesson -1 a.jpg\n", 2,
     "the lesson screen has no entry \"-1\": its entries are 0 to 39"},
    {"pelomi-content 1\npage lesson x a.jpg\n", 2,
     "the lesson screen has no entry \"x\": its entries are 0 to 39"},
    {"pelomi-content 1\npage word 1 a.jpg\n\npage word 1 b.jpg\n", 4,
     "the word screen's entry 1 already has a page on line 2"},
    {"pelomi-content 1\nspot 1,2,3,4 a.mp3\n", 2, "a spot line belongs under a page line"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4\n", 3,
     "a spot line reads: spot LEFT,TOP,WIDTH,HEIGHT CLIP"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3 a.mp3\n", 3,
     "rectangle \"1,2,3\" must be LEFT,TOP,WIDTH,HEIGHT in whole pixels (0 to 100000)"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4,5 a.mp3\n", 3,
     "rectangle \"1,2,3,4,5\" must be LEFT,TOP,WIDTH,HEIGHT in whole pixels (0 to 100000)"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot -1,2,3,4 a.mp3\n", 3,
     "rectangle \"-1,2,3,4\" must be LEFT,TOP,WIDTH,HEIGHT in whole pixels (0 to 100000)"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,100001,4 a.mp3\n", 3,
     "rectangle \"1,2,100001,4\" must be LEFT,TOP,WIDTH,HEIGHT in whole pixels (0 to 100000)"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,0,4 a.mp3\n", 3,
     "rectangle \"1,2,0,4\" has no area: its width and height must be above 0"},
    {spots25.c_str(), 27, "a page holds at most 24 spots"},
    {"pelomi-content 1\npage word 1 ../a.jpg\n", 2,
     "\"../a.jpg\" is not a bare file name: names may not lead into other folders"},
    {"pelomi-content 1\npage word 1 /etc/passwd\n", 2,
     "\"/etc/passwd\" is not a bare file name: names may not lead into other folders"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4 ..\n", 3,
     "\"..\" is not a bare file name: names may not lead into other folders"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4 sub\\a.mp3\n", 3,
     "\"sub\\a.mp3\" is not a bare file name: names may not lead into other folders"},
    {"pelomi-content 1\npage word 1 :/assets/menu.jpg\n", 2,
     "\":/assets/menu.jpg\" is not a bare file name: names may not lead into other folders"},
    {"pelomi-content 1\npage word 1 :menu.jpg\n", 2,
     "\":menu.jpg\" starts with \":\", which names the program's own pictures"},
    {"pelomi-content 1\npage word 1 a\x01.jpg\n", 2, "\"a\x01.jpg\" holds a control character"},
    {"pelomi-content 1\n# fine\nspot\xff\n", 3, "the line is not UTF-8 text"},
    {"pelomi-content 1\npage word 1 \xe4\xb8.jpg\n", 2, "the line is not UTF-8 text"},
    {"pelomi-content 1\npage word 1 a.jpg\nclip 1,2,3,4 a.mp3\n", 3,
     "unknown line \"clip 1,2,3,4 a.mp3\": lines are page, spot, text, or notes starting with #"},
    {"pelomi-content 1\nspotty and a very long line that goes on and on and on\n", 2,
     "unknown line \"spotty and a very long line that goes on...\": lines are page, spot, text, or notes "
     "starting with #"},
    {"pelomi-content 1\npage word 1 a.jpg\ntext apple\n", 3, "a text line reads: text WORDS, right under its spot line"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4 a.mp3\n# a note\ntext apple\n", 5,
     "a text line reads: text WORDS, right under its spot line"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4 a.mp3\ntext apple\ntext pear\n", 5,
     "a text line reads: text WORDS, right under its spot line"},
    {"pelomi-content 1\npage word 1 a.jpg\nspot 1,2,3,4 a.mp3\ntext   \n", 4,
     "a text line reads: text WORDS, right under its spot line"},
};

TEST(ContentFile, NamesTheLineAndTheFault)
{
    for (const Damage& damage : damages) {
        // Adds the faulty text to any failure in this pass, since all cases share the same few
        // lines.
        SCOPED_TRACE(damage.text);
        try {
            parseContentFile(damage.text);
            // Reached only if the parser did not throw; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "read without complaint";
        } catch (const Error& e) {
            // From the parser alone, the line number travels beside the message and is not part of
            // what().
            EXPECT_EQ(e.line(), damage.line);
            EXPECT_STREQ(e.what(), damage.message);
        }
    }
}

TEST(ContentFile, TakesTheLargestPage)
{
    std::string text = spots25;
    // Cuts from the last "spot" to the end, leaving 25 - 1 = 24 spots, the most a page may hold.
    // With the 25-spot case in the table this pins the limit from both sides.
    text.erase(text.rfind("spot"));
    EXPECT_EQ(parseContentFile(text).pages[0].spots.size(), 24u);
}

// Each test gets a fresh fixture and so an empty folder of its own, removed with all it holds when
// the fixture is destroyed.
class ContentFileOnDisk : public testing::Test {
protected:
    QString path(const char* name = contentFileName) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file is closed when the local QFile goes out of scope, so the bytes are on disk before a
    // test reads them. A second call replaces the earlier content. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void write(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Returns a fixed text when nothing is thrown, so an unexpected success shows up as an
    // ordinary mismatch in the caller's comparison.
    static std::string errorOf(const QString& path)
    {
        try {
            readContentFile(path);
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }

    QTemporaryDir dir;
};

TEST_F(ContentFileOnDisk, NoFileIsNoPages)
{
    // A missing file is not an error: the result is an empty optional.
    EXPECT_FALSE(readContentFile(path()));
}

TEST_F(ContentFileOnDisk, ReadsAPlainFile)
{
    write(QByteArray(sample.data(), qsizetype(sample.size())));
    const auto file = readContentFile(path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pages.size(), 2u);
}

TEST_F(ContentFileOnDisk, ErrorsNameTheFileAndTheLine)
{
    write("pelomi-content 1\n\npage word 1 a.jpg\nspot 1,2,3 a.mp3\n");
    EXPECT_EQ(errorOf(path()), "Content file \"" + path().toStdString()
                                   + "\", line 4: rectangle \"1,2,3\" must be LEFT,TOP,WIDTH,HEIGHT in whole "
                                     "pixels (0 to 100000)");

    // One byte over the limit: 1,048,577 bytes. Parsed, this run of "#" would fail on its first
    // line, so the message shows that size is judged before content.
    write(QByteArray(1024 * 1024 + 1, '#'));
    EXPECT_EQ(errorOf(path()), "Content file \"" + path().toStdString() + "\": the file is larger than 1 MB");
}

// A folder, or a pipe nobody writes to, bears the name: an error at once, no wait.
TEST_F(ContentFileOnDisk, ReadsOnlyAPlainFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(contentFileName)));
    EXPECT_EQ(errorOf(path()), "Cannot open file \"" + path().toStdString() + "\". Is a directory");

    // Opening a pipe for reading normally blocks until a writer appears, so a plain open would
    // hang the test here. Mode 0600 lets the owner read it, so that the refusal comes from the
    // kind of file and not from permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    EXPECT_EQ(errorOf(path("fifo")), "Cannot open file \"" + path("fifo").toStdString()
                                         + "\". Not a regular file.");
}

} // namespace
