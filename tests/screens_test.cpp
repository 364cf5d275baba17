// The screens as built: each live control against its row in the screen's
// control table, the selectors, navigation between screens, and the error path.
#include "games/Unit4.h"
#include "pages/Unit2.h"
#include "pages/Unit3.h"
#include "platform/files/error.h"
#include "platform/forms/controls.h"
#include "platform/media/clip_player.h"
#include "player/host/flash_control.h"
#include "shell/Unit1.h"
#include "shell/startup.h"
#include "tests/support/font_families.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Refers to the one list reportedErrors() returns, so clearing it here clears what the error path
// adds to. It outlives each test; only Navigation empties it, in SetUp.
QStringList& reported = reportedErrors();

// form is a function and not a pointer because the table is a namespace-scope constant: Form1 to
// Form4 are read at the time of the call, so a test gets the form that exists then.
struct Screen {
    const char* name;
    QWidget* (*form)();
    const ScreenSpec* window;
    std::span<const Control> controls;
};

// name becomes the suffix of the test name, so it must be unique and hold only letters, digits or
// underscores.
const Screen screens[] = {
    {"menu", [] { return static_cast<QWidget*>(Form1); }, &Form1Window, Form1Controls},
    {"words", [] { return static_cast<QWidget*>(Form2); }, &Form2Window, Form2Controls},
    {"lessons", [] { return static_cast<QWidget*>(Form3); }, &Form3Window, Form3Controls},
    {"games", [] { return static_cast<QWidget*>(Form4); }, &Form4Window, Form4Controls},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.name;
}

// Every test starts from the program as it is after start-up.
class ScreenTables : public testing::TestWithParam<Screen> {
    // Built before each test body and destroyed after it, so changes one test makes to a form do
    // not reach the next.
    Screens screens_;
};

// Every colour without a case of its own stands for the default text colour. The result is also
// compared with the ButtonText and Text roles, so the application palette must use one colour for
// all three.
QColor colourOf(Colour colour)
{
    switch (colour) {
    case Colour::Blue: return Qt::blue;
    case Colour::Fuchsia: return Qt::magenta;
    default: return QApplication::palette().color(QPalette::WindowText);
    }
}

TEST_P(ScreenTables, WindowFollowsTheConventions)
{
    QWidget* form = GetParam().form();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(GetParam().window->caption));
    // No window manager here, so no frame: the outer rectangle is the client's.
    EXPECT_EQ(form->frameGeometry(), QRect(GetParam().window->outerPosition, QSize(1006, 715)));
    const auto flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    // The window background is expected in the palette's Button colour, not its Window colour.
    EXPECT_EQ(form->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_FALSE(form->windowIcon().isNull());
}

// Walks the table and the form's child widgets in step, so one pass checks presence, stacking,
// geometry, font and the properties special to each kind.
TEST_P(ScreenTables, ControlsMatchTheirRows)
{
    QWidget* form = GetParam().form();
    // Qt keeps child widgets in stacking order, lowest first, and raising or lowering one moves it
    // in children(). The list therefore shows the real order on screen, not just the order of
    // creation.
    QList<QWidget*> stacking;
    for (QObject* child : form->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            stacking << w;
    // Counts only rows that have a widget. If the third row is a media player, the fourth row is
    // compared with stacking entry 2, not 3.
    int widgetRow = 0;
    for (const Control& row : GetParam().controls) {
        SCOPED_TRACE(row.name);
        if (row.kind == ControlKind::MediaPlayer) {
            // The player is found as a plain object but not as a widget, which is also why it
            // takes no place in the stacking list.
            EXPECT_NE(control<QObject>(form, row.name), nullptr);
            EXPECT_EQ(control<QWidget>(form, row.name), nullptr);  // never visible
            continue;
        }
        auto* w = control<QWidget>(form, row.name);
        // Stops the test here because the checks below dereference w.
        ASSERT_NE(w, nullptr);
        // Later rows lie above earlier ones.
        EXPECT_EQ(stacking.value(widgetRow++), w);
        const QString text = QString::fromUtf8(row.text);
        // A label's width comes from its text measured in its own font, so row.width is not used;
        // the height still comes from the row.
        if (row.kind == ControlKind::Label)
            EXPECT_EQ(w->geometry(), QRect(row.left, row.top, w->fontMetrics().horizontalAdvance(text), row.height));
        else
            EXPECT_EQ(w->geometry(), QRect(row.left, row.top, row.width, row.height));
        // A zero fontPx marks a row without a font of its own, and the font checks are skipped.
        if (row.fontPx) {
            EXPECT_EQ(w->font().pixelSize(), row.fontPx);
            EXPECT_TRUE(w->font().bold());
            // font() returns only what was requested; QFontInfo returns the family Qt actually
            // found, so a missing face shows up here.
            EXPECT_EQ(QFontInfo(w->font()).family(), QLatin1String(songFamily));
        }
        // The casts below rely on row.kind, since w was looked up only as a QWidget.
        switch (row.kind) {
        case ControlKind::Button:
            EXPECT_EQ(static_cast<QPushButton*>(w)->text(), text);
            EXPECT_EQ(w->palette().color(QPalette::ButtonText), colourOf(row.colour));
            EXPECT_FALSE(static_cast<QPushButton*>(w)->isDefault());
            EXPECT_FALSE(static_cast<QPushButton*>(w)->autoDefault());
            break;
        case ControlKind::Label:
            EXPECT_EQ(static_cast<QLabel*>(w)->text(), text);
            EXPECT_EQ(w->palette().color(QPalette::WindowText), colourOf(row.colour));
            break;
        case ControlKind::ComboBox: {
            auto* combo = static_cast<ComboBox*>(w);
            // The row's text is only a placeholder: it shows while nothing is entered, so the
            // current text is empty and the index is -1.
            EXPECT_EQ(combo->lineEdit()->placeholderText(), text);
            EXPECT_EQ(combo->currentText(), QString());
            EXPECT_EQ(combo->itemIndex(), -1);
            EXPECT_EQ(combo->maxVisibleItems(), 8);
            EXPECT_EQ(combo->view()->sizeHintForRow(0), row.itemHeight);
            EXPECT_EQ(w->palette().color(QPalette::Text), colourOf(row.colour));
            EXPECT_EQ(w->property("inputMethod").toString(), QString::fromUtf8(inputMethodChinese));
            break;
        }
        case ControlKind::Memo: {
            auto* memo = static_cast<QPlainTextEdit*>(w);
            EXPECT_EQ(memo->toPlainText().split('\n'), text.split('\n'));
            // Each line of plain text is one block, so the row's text must contain nine line
            // breaks.
            EXPECT_EQ(memo->document()->blockCount(), 10);
            EXPECT_EQ(memo->isReadOnly(), row.readOnly);
            break;
        }
        case ControlKind::Hotspot:
            EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
            break;
        case ControlKind::PictureBox: {
            const QImage& picture = static_cast<PictureBox*>(w)->picture();
            EXPECT_FALSE(picture.isNull());
            EXPECT_EQ(picture.width(), 800);  // shown unscaled, its right part cut off
            break;
        }
        // Other kinds have nothing more to check than the stacking, geometry and font above.
        default:
            break;
        }
    }
}

// Family names are compared in lower case. Comparing whole sets means that even one character
// drawn from a second family fails the test.
const std::set<std::string> ownFace{QString::fromLatin1(songFamily).toLower().toStdString()};

// The program's own Song face holds every character its screens and built-in
// pages show; any other text is drawn by a Song face of the system's.
TEST_P(ScreenTables, SongTextIsDrawnInTheProgramsOwnFace)
{
    for (const Control& row : GetParam().controls) {
        // Rows without a font size or without text are passed over, as they have no Song text to
        // draw.
        if (row.fontPx && *row.text) {
            EXPECT_EQ(familiesDrawing(QString::fromUtf8(row.text), songFont(row.fontPx)), ownFace) << row.name;
        }
    }
}

TEST(SongFace, HoldsTheBuiltInPageNamesAndFallsBackToASystemSongFace)
{
    const QFont font = songFont(29);
    // All entries of a screen are joined into one string, so a single call covers every character
    // in them.
    for (const ReadingScreen screen : {ReadingScreen::Words, ReadingScreen::Lessons})
        EXPECT_EQ(familiesDrawing(screenEntries(screen).join(QString()), font), ownFace);
    // A teacher's page name the program's face does not hold.
    const std::set<std::string> fallback = familiesDrawing(QStringLiteral("曦"), font);
    // Exactly one family must have drawn the character; the check also guards the dereference of
    // begin() below.
    ASSERT_EQ(fallback.size(), 1u);
    const std::string family = *fallback.begin();
    // Either family is accepted, because which one draws the character depends on the fonts
    // installed on the machine.
    EXPECT_TRUE(family.starts_with("ar pl uming") || family.starts_with("noto serif cjk")) << family;
}

// Sorts the focusable rows by tabOrder, then follows Qt's focus chain from the first and expects
// to meet the controls in that order.
TEST_P(ScreenTables, TabOrderFollowsTheTable)
{
    QWidget* form = GetParam().form();
    // Holds pointers into the control table, not copies. Rows with a negative tabOrder are no tab
    // stops and stay out.
    std::vector<const Control*> order;
    for (const Control& row : GetParam().controls)
        if (row.tabOrder >= 0 && row.kind != ControlKind::MediaPlayer)
            order.push_back(&row);
    std::ranges::sort(order, {}, &Control::tabOrder);
    // front() is used below and needs at least one row.
    ASSERT_FALSE(order.empty());
    QWidget* at = control<QWidget>(form, order.front()->name);
    for (const Control* row : order) {
        EXPECT_EQ(at->objectName(), row->name);
        // The chain also holds widgets that are not tab stops of the table, such as the inner
        // parts of a combo box. The loop steps at least once, then goes on past anything that
        // takes no focus, hands it to a proxy, or is not a named control of the form.
        do
            at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus || at->focusProxy() || !control<QWidget>(form, at->objectName().toLatin1()));
    }
    // The chain closes on the first control again.
    EXPECT_EQ(at->objectName(), order.front()->name);
}

// Yields names such as AllScreens/ScreenTables.ControlsMatchTheirRows/menu.
INSTANTIATE_TEST_SUITE_P(AllScreens, ScreenTables, testing::ValuesIn(screens),
                         [](const auto& info) { return std::string(info.param.name); });

// Form2 and Form3 both name their selector ComboBox1, so one helper serves both.
ComboBox* selector(QWidget* form)
{
    return control<ComboBox>(form, "ComboBox1");
}

class Selectors : public testing::Test {
    Screens screens_;
};

TEST_F(Selectors, HoldTheirEntries)
{
    ComboBox* units = selector(Form2);
    // Unit 6 has no entry: index 0 is unit 1, but index 5 is unit 7 and index 9 is unit 11. The
    // eleventh entry is empty text.
    ASSERT_EQ(units->count(), 11);
    EXPECT_EQ(units->itemText(0), "第1单元");
    EXPECT_EQ(units->itemText(5), "第7单元");
    EXPECT_EQ(units->itemText(9), "第11单元");
    EXPECT_EQ(units->itemText(10), "");

    ComboBox* pages = selector(Form3);
    ASSERT_EQ(pages->count(), 40);
    // Four pages per unit: index / 4 gives the unit's place and index % 4 + 1 the page. Index 19
    // gives place 4, page 4, the fifth unit; index 20 gives place 5, page 1, which is the seventh
    // unit because the sixth is left out here too.
    const std::pair<int, const char*> entries[] = {
        {0, "3B第一单元第1页"}, {3, "3B第一单元第4页"}, {4, "3B第二单元第1页"},
        {19, "3B第五单元第4页"}, {20, "3B第七单元第1页"}, {35, "3B第十单元第4页"}, {39, "3B第十一单元第4页"},
    };
    for (auto [index, text] : entries)
        EXPECT_EQ(pages->itemText(index), QString::fromUtf8(text)) << index;
}

// One notification per pick and per keystroke; typing leaves no index.
TEST_F(Selectors, NotifyOncePerUserAction)
{
    ComboBox* units = selector(Form2);
    // The spy's count is never reset, so the expected values add up: 1 after the arrow key, 3
    // after two letters, 4 after the click.
    QSignalSpy changes(units, &ComboBox::changed);
    // With no entry chosen the index is -1, so one Down lands on entry 0.
    QTest::keyClick(units, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(units->itemIndex(), 0);
    EXPECT_EQ(units->currentText(), "第1单元");

    QTest::keyClicks(units->lineEdit(), "ab");
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(units->itemIndex(), -1);

    // The list must be open before the row's rectangle is taken and clicked; visualRect gives
    // viewport coordinates, hence the click on viewport().
    units->showPopup();
    QAbstractItemView* list = units->view();
    const QRect item = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(units->itemIndex(), 1);
    EXPECT_EQ(units->currentText(), "第2单元");
}

class Navigation : public testing::Test {
    Screens screens_;

protected:
    void SetUp() override
    {
        // Errors left by an earlier test would spoil the counts, as the list is shared by the
        // whole program.
        reported.clear();
        Form1->show();
    }
    // Counts visible top-level windows, each comparison adding 0 or 1, so a second copy of a
    // screen would give 2.
    static int visibleWithTitle(const QString& title)
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == title;
        return n;
    }
    // Sends a real press and release, so the button's own click handler runs just as it does for a
    // user.
    static void click(QWidget* form, const char* button)
    {
        QTest::mouseClick(control<QPushButton>(form, button), Qt::LeftButton);
    }
};

TEST_F(Navigation, MenuShowsEachReadingScreenOnce)
{
    click(Form1, "BitBtn1");
    // The second click must show the same form again and not open another; the count below would
    // be 2 otherwise.
    click(Form1, "BitBtn1");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(visibleWithTitle("单词学习"), 1);
    click(Form1, "BitBtn2");
    EXPECT_TRUE(Form3->isVisible());
    EXPECT_TRUE(Form1->isVisible());  // the menu stays underneath
}

TEST_F(Navigation, ReturnHidesTheScreenAndKeepsItsState)
{
    QTemporaryDir content;
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::darkGreen);
    ASSERT_TRUE(page.save(content.filePath("word-1.JPG"), "JPG"));
    const QString previous = QDir::currentPath();
    // Page files are looked up relative to the current directory, so the test moves into its own
    // folder and goes back at the end.
    QDir::setCurrent(content.path());

    click(Form1, "BitBtn1");
    QTest::keyClick(selector(Form2), Qt::Key_Down);  // 第1单元
    EXPECT_TRUE(reported.isEmpty()) << reported.join(' ').toStdString();
    // Choosing the entry has moved the hotspots to the places the first unit gives them.
    EXPECT_EQ(control<QWidget>(Form2, "Image7")->geometry(), QRect(256, 496, 57, 33));
    EXPECT_EQ(control<QWidget>(Form2, "Image12")->geometry(), QRect(432, 600, 73, 33));
    EXPECT_EQ(control<PictureBox>(Form2, "Image1")->picture().pixelColor(5, 5).green(), page.pixelColor(5, 5).green());

    click(Form2, "BitBtn1");
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->isVisible());

    click(Form1, "BitBtn1");
    // Nothing is chosen after reopening, so the index, hotspot places and picture can only be
    // those from before the screen was hidden.
    EXPECT_EQ(selector(Form2)->itemIndex(), 0);
    EXPECT_EQ(control<QWidget>(Form2, "Image7")->geometry(), QRect(256, 496, 57, 33));
    EXPECT_EQ(control<PictureBox>(Form2, "Image1")->picture().size(), QSize(800, 600));

    // The title-bar close box hides the screen the same way.
    Form2->close();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->isVisible());
    QDir::setCurrent(previous);
}

TEST_F(Navigation, ErrorsInHandlersAreReportedAndTheProgramCarriesOn)
{
    // The folder stays empty, so the page picture cannot be opened.
    QTemporaryDir empty;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(empty.path());
    click(Form1, "BitBtn2");
    QTest::keyClick(selector(Form3), Qt::Key_Down);
    // Must hold before reported[0] is read.
    ASSERT_EQ(reported.size(), 1);
    // canonicalPath() resolves symbolic links, so the expected path is right even when the
    // temporary folder is reached through one.
    EXPECT_EQ(reported[0], QStringLiteral("Cannot open file \"%1/1-1.JPG\". No such file or directory")
                               .arg(QDir(empty.path()).canonicalPath()));
    // The page did not load, so nothing moved.
    EXPECT_EQ(control<QWidget>(Form3, "Image2")->geometry(), QRect(152, 312, 281, 209));

    // The index is 0 though: the hotspot tries its clip, which fails too.
    QTest::mouseClick(control<QWidget>(Form3, "Image2"), Qt::LeftButton);
    EXPECT_EQ(reported.size(), 2);

    // After two failed actions the screen must still answer its return button.
    click(Form3, "BitBtn1");
    EXPECT_FALSE(Form3->isVisible());
    QDir::setCurrent(previous);
}

// Lesson pages move up to three hotspots; a hotspot a page does not place
// stays where an earlier page put it, and plays only what the current page voices.
TEST_F(Navigation, LessonHotspotsFollowTheCurrentPage)
{
    QTemporaryDir content;
    for (const char* name : {"1-1.JPG", "1-2.JPG", "1-3.JPG", "1-4.JPG"}) {
        QImage page(800, 1133, QImage::Format_RGB32);
        // Character 2 of the name is the page digit, and it sets the red value: 1-3.JPG gets 150.
        // Dividing a pixel's red by 50 gives the page back, and rounding down leaves room for
        // small upward shifts from JPEG compression.
        page.fill(QColor(QChar(name[2]).digitValue() * 50, 10, 10));
        ASSERT_TRUE(page.save(content.filePath(QString::fromLatin1(name)), "JPG"));
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(content.path());
    click(Form1, "BitBtn2");
    ComboBox* pages = selector(Form3);
    QWidget* image2 = control<QWidget>(Form3, "Image2");
    QWidget* image4 = control<QWidget>(Form3, "Image4");
    auto* player = control<MediaPlayer>(Form3, "MediaPlayer1");

    QTest::keyClick(pages, Qt::Key_Down);  // index 0: Image4 not yet moved
    EXPECT_EQ(image2->geometry(), QRect(384, 240, 281, 73));
    EXPECT_EQ(image4->geometry(), QRect(584, 464, 113, 41));
    // The two key presses pass through index 1, so both pages are shown in turn before Image4 is
    // checked.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(pages, Qt::Key_Down);  // index 2
    EXPECT_EQ(image4->geometry(), QRect(336, 424, 137, 41));
    QTest::keyClick(pages, Qt::Key_Up);
    QTest::keyClick(pages, Qt::Key_Up);  // index 0 again
    ASSERT_EQ(pages->itemIndex(), 0);
    EXPECT_EQ(image4->geometry(), QRect(336, 424, 137, 41));
    EXPECT_EQ(image4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(image2->geometry(), QRect(384, 240, 281, 73));
    EXPECT_EQ(control<PictureBox>(Form3, "Image1")->picture().pixelColor(5, 5).red() / 50, 1);

    // Image4 still lies where index 2 left it, but the page at index 0 has no clip for it, so the
    // click must leave the player without a file.
    QTest::mouseClick(image4, Qt::LeftButton);
    EXPECT_TRUE(player->fileName().isEmpty());
    EXPECT_FALSE(player->isOpen());

    // Pages without content change nothing, whichever unit they belong to.
    for (int index : {4, 20, 39}) {
        // Starts one entry short, so that the final step to index is a key press, as a user would
        // make it.
        pages->setCurrentIndex(index - 1);
        QTest::keyClick(pages, Qt::Key_Down);
        ASSERT_EQ(pages->itemIndex(), index);
        EXPECT_EQ(control<PictureBox>(Form3, "Image1")->picture().pixelColor(5, 5).red() / 50, 1);
        EXPECT_EQ(image2->geometry(), QRect(384, 240, 281, 73));
        QTest::mouseClick(image2, Qt::LeftButton);
        EXPECT_TRUE(player->fileName().isEmpty());
    }
    // Also shows that pages without content do not try to open a picture or a clip, as a missing
    // file would have been reported.
    EXPECT_TRUE(reported.isEmpty()) << reported.join(' ').toStdString();
    QDir::setCurrent(previous);
}

// A content-file page may use every hotspot a page can have: each lands
// where the file says, over the page area, and plays its own clip. The word
// screen's handler-less Image12 and Image13 only go out of the way.
TEST_F(Navigation, ContentFilePagesUseEveryHotspot)
{
    QTemporaryDir content;
    // 700 wide, unlike the 800 of the screens' start-up pictures, so the width check below proves
    // that this page was loaded.
    QImage page(700, 600, QImage::Format_RGB32);
    page.fill(Qt::darkCyan);
    ASSERT_TRUE(page.save(content.filePath("p.jpg"), "JPG"));
    QFile file(content.filePath(QString::fromLatin1(contentFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header line comes first, then each page line followed by the spot lines that belong to
    // it.
    file.write("pelomi-content 1\n");
    for (const char* screen : {"page word 1 p.jpg\n", "page lesson 4 p.jpg\n"}) {
        file.write(screen);
        // Each spot gets its own place and clip: k = 2 writes "spot 50,40,20,10 c2.mp3".
        for (int k = 0; k < maxPageHotspots; ++k)
            file.write(QStringLiteral("spot %1,%2,20,10 c%3.mp3\n").arg(k * 25).arg(k * 20).arg(k).toUtf8());
    }
    // Closing writes out the buffered text before the program reads the file.
    file.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(content.path());

    const std::pair<QWidget*, const ContentTable*> screens[] = {{Form2, &wordContent}, {Form3, &lessonContent}};
    for (auto [form, table] : screens) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        // The loop below indexes hotspots up to maxPageHotspots - 1.
        ASSERT_GE(table->hotspots.size(), std::size_t(maxPageHotspots));
        form->show();
        ComboBox* entries = selector(form);
        // The page number in the file is the entry's index from zero. Starting at 0 or 3, one Down
        // reaches index 1 for words and 4 for lessons, matching "page word 1" and "page lesson 4".
        entries->setCurrentIndex(table == &wordContent ? 0 : 3);
        QTest::keyClick(entries, Qt::Key_Down);
        EXPECT_EQ(control<PictureBox>(form, "Image1")->picture().width(), 700);
        auto* player = control<MediaPlayer>(form, "MediaPlayer1");
        for (int k = 0; k < maxPageHotspots; ++k) {
            // The table holds only numbers; 12 stands for the control named Image12.
            auto* hotspot = control<QWidget>(form, "Image" + QByteArray::number(table->hotspots[k]));
            ASSERT_NE(hotspot, nullptr) << k;
            // File coordinates count from the page area's corner at 16, 24 on the form, so spot 2
            // at 50, 40 lies at 66, 64.
            EXPECT_EQ(hotspot->geometry(), QRect(16 + k * 25, 24 + k * 20, 20, 10));
            QTest::mouseClick(hotspot, Qt::LeftButton);
            // The clip does not exist, yet the player keeps the name it was given, which shows
            // which clip the hotspot asked for.
            EXPECT_EQ(player->fileName(), QStringLiteral("c%1.mp3").arg(k));
        }
        // Hotspots beyond the most a page can use must end up with an empty rectangle, so they
        // cannot be clicked.
        for (std::size_t k = maxPageHotspots; k < table->hotspots.size(); ++k)
            EXPECT_TRUE(control<QWidget>(form, "Image" + QByteArray::number(table->hotspots[k]))->geometry().isEmpty());
    }
    // Each click reported its missing clip; nothing else went wrong.
    EXPECT_EQ(reported.size(), 2 * maxPageHotspots);
    QDir::setCurrent(previous);
}

// An error that escapes a handler not wired through the screen builder is
// still caught by the application object and reported.
TEST_F(Navigation, TheApplicationObjectIsTheLastNet)
{
    // Throws straight from event(), so no handler wrapper stands between the error and the
    // application object.
    struct Throwing : QObject {
        bool event(QEvent*) override { throw Error("escaped"); }
    } object;
    QEvent event(QEvent::User);
    // sendEvent returns false and does not throw, which shows that the error was stopped on its
    // way out of the event.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
    EXPECT_EQ(reported, QStringList{"escaped"});
    click(Form1, "BitBtn1");
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(Navigation, ClosingTheMenuEndsTheProgram)
{
    // Opens a second window first, so the program must end even though another screen is still
    // visible.
    click(Form1, "BitBtn1");
    // exec() blocks, so the click is queued beforehand and runs once the event loop has started.
    QTimer::singleShot(0, Form1, [] { QTest::mouseClick(control<QPushButton>(Form1, "BitBtn4"), Qt::LeftButton); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    // If the click does not end the loop, the guard stops it after five seconds with code 1, so
    // the test fails and does not hang.
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

// A namespace-scope object, so its options are set before main runs. The tests above read the
// reported list and so depend on recordErrors.
const TestMain testMain({
    .application = TestApplication::Program,
    .recordErrors = true,
    .setUp = installFlashControl,
});

} // namespace
