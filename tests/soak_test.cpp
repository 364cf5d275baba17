// Drives the word and lesson screens as a pupil would, 10 000 clicks and
// selections in all, and 200 pages read on with the page changed meanwhile,
// on Qt's offscreen platform with a sound output that plays in real time into
// nothing. In the sanitizer build any memory error or leak fails it; open
// files, threads and memory must end where they began.
#include "pages/Unit2.h"
#include "pages/Unit3.h"
#include "platform/forms/controls.h"
#include "platform/media/clip_player.h"
#include "tests/support/event_pump.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

QStringList& reported = reportedErrors();

// The screens' players ask GStreamer for "pulsesink" by name; here that name
// makes a fakesink that renders in real time, as a sound card would.
void replaceTheSoundOutput()
{
    GstRegistry* registry = gst_registry_get();
    GstElementFactory* fake = gst_element_factory_find("fakesink");
    auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(fake)));
    const GType fakeSink = gst_element_factory_get_element_type(loaded);
    GTypeQuery sizes;
    g_type_query(fakeSink, &sizes);
    const GType silentSink = g_type_register_static_simple(fakeSink, "PelomiSoakSink", sizes.class_size, nullptr,
        sizes.instance_size, [](GTypeInstance* sink, gpointer) { g_object_set(sink, "sync", TRUE, nullptr); },
        GTypeFlags(0));
    gst_object_unref(loaded);
    gst_object_unref(fake);
    if (GstPluginFeature* pulse = gst_registry_lookup_feature(registry, "pulsesink")) {
        gst_registry_remove_feature(registry, pulse);
        gst_object_unref(pulse);
    }
    gst_element_register(nullptr, "pulsesink", GST_RANK_NONE, silentSink);
}

int countEntries(const char* folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// A textbook folder for the two screens' content tables: every page picture
// and clip they name, but for one page that is a named pipe and one clip that
// is missing, so that the error path is soaked too.
class Textbook {
public:
    static constexpr char brokenPage[] = "1-4.JPG";
    static constexpr char missingClip[] = "word-1-10.mp3";

    Textbook()
    {
        const char* tones[] = {"low", "high", "top", "short"};
        int next = 0;
        for (const ContentTable* table : {&wordContent, &lessonContent})
            for (const ContentRow& row : table->rows) {
                if (QLatin1String(row.picture) != QLatin1String(brokenPage))
                    QFile::copy(PICTURE_FILE, path(row.picture));
                for (const HotspotCell& cell : row.cells)
                    if (cell.clip && QLatin1String(cell.clip) != QLatin1String(missingClip))
                        QFile::copy(QStringLiteral(CLIP_DIR "/%1.mp3").arg(tones[next++ % 4]), path(cell.clip));
            }
        ::mkfifo(QFile::encodeName(path(brokenPage)).constData(), 0600);
    }

    QString path(const char* name) const { return folder_.filePath(QString::fromUtf8(name)); }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

class Pupil {
public:
    explicit Pupil(unsigned seed) : random_(seed) {}

    // Picks a unit or page, or clicks a hotspot of either screen.
    void act(QWidget* words, QWidget* lessons)
    {
        QWidget* screen = pick(2) ? words : lessons;
        auto* selector = control<ComboBox>(screen, "ComboBox1");
        if (pick(4) == 0) {
            // Keys as the pupil uses them: from the entry before (or after) the one wanted.
            const int wanted = pick(selector == control<ComboBox>(words, "ComboBox1") ? 11 : 8);
            selector->setCurrentIndex(wanted == 0 ? 1 : wanted - 1);
            QTest::keyClick(selector, wanted == 0 ? Qt::Key_Up : Qt::Key_Down);
            ++selections;
        } else {
            const int hotspots = screen == words ? 10 : 3;
            const QByteArray name = "Image" + QByteArray::number(2 + pick(hotspots));
            QTest::mouseClick(control<Hotspot>(screen, name.constData()), Qt::LeftButton);
            ++clicks;
        }
        QCoreApplication::processEvents();
    }

    int clicks = 0;
    int selections = 0;

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::mt19937 random_;
};

// The test book's folder as the working one while it lasts.
class InFolder {
public:
    explicit InFolder(const QString& folder) : previous_(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(folder)) << folder.toStdString();
    }
    ~InFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

// Both reading screens shown over the test book, as the program's screens.
struct ShownScreens {
    explicit ShownScreens(const Textbook& book) : folder(book.folder())
    {
        Form2 = &words;
        Form3 = &lessons;
        words.show();
        lessons.show();
    }
    ~ShownScreens()
    {
        Form2 = nullptr;
        Form3 = nullptr;
    }

    InFolder folder;  // left last, once the screens are gone
    TForm2 words;
    TForm3 lessons;
};

TEST(Soak, TenThousandClicksAndSelectionsLeaveNothingBehind)
{
    Textbook book;
    {
        ShownScreens screens(book);
        TForm2& words = screens.words;
        TForm3& lessons = screens.lessons;
        const auto settle = [&] {
            control<MediaPlayer>(&words, "MediaPlayer1")->Close();
            control<MediaPlayer>(&lessons, "MediaPlayer1")->Close();
            pumpEvents(500ms);
        };

        Pupil pupil(20240601);
        // The first actions load the decoders and fill GStreamer's thread pool.
        constexpr int warmUp = 300;
        for (int n = 0; n < warmUp; ++n)
            pupil.act(&words, &lessons);
        settle();
        const int files = countEntries("/proc/self/fd");
        const int threads = countEntries("/proc/self/task");

        for (int n = warmUp; n < 10'000; ++n)
            pupil.act(&words, &lessons);
        settle();
        std::printf("%d clicks, %d selections; open files %d -> %d, threads %d -> %d\n", pupil.clicks,
            pupil.selections, files, countEntries("/proc/self/fd"), threads, countEntries("/proc/self/task"));
        EXPECT_EQ(pupil.clicks + pupil.selections, 10'000);
        EXPECT_GT(pupil.selections, 2'000);
        // A leak would be counted in thousands. GStreamer's and GLib's pools keep
        // a few idle streaming threads for a while (seen: 3 or 4 more than after the warm-up).
        EXPECT_LE(countEntries("/proc/self/fd"), files + 2);
        EXPECT_LE(countEntries("/proc/self/task"), threads + 8);
    }

    // Only the broken page and the missing clip were reported, each many times.
    std::map<QString, int> messages;
    for (const QString& message : reported)
        ++messages[message];
    const QString brokenPage = QStringLiteral("Cannot open file \"%1\". Not a regular file.")
                                   .arg(book.path(Textbook::brokenPage));
    const QString missingClip = QStringLiteral("Cannot open clip \"%1\". No such file or directory.")
                                    .arg(book.path(Textbook::missingClip));
    EXPECT_EQ(messages.size(), 2u) << reported.join('\n').toStdString();
    EXPECT_GT(messages[brokenPage], 10);
    EXPECT_GT(messages[missingClip], 10);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The whole page read on from a right click beside its hotspots, then, after
// a while, another entry chosen, which ends it: 200 times, on both screens.
TEST(Soak, TwoHundredPagesReadOnLeaveNothingBehind)
{
    reported.clear();
    Textbook book;
    {
        ShownScreens screens(book);
        TForm2& words = screens.words;
        TForm3& lessons = screens.lessons;
        std::mt19937 random(20261217);
        int readings = 0;
        const auto readOn = [&] {
            QWidget* screen = readings % 2 ? static_cast<QWidget*>(&lessons) : &words;
            auto* selector = control<ComboBox>(screen, "ComboBox1");
            // Unit 1's pages, the lesson page that is a pipe left out.
            const int entry = screen == &words ? 0 : std::uniform_int_distribution<int>(0, 2)(random);
            selector->setCurrentIndex(entry + 1);
            QTest::keyClick(selector, Qt::Key_Up);
            auto* page = control<QWidget>(screen, "Image1");
            const QPoint beside(740, 600);
            QContextMenuEvent click(QContextMenuEvent::Mouse, beside, page->mapToGlobal(beside));
            QCoreApplication::sendEvent(page, &click);
            if (QWidget* menu = QApplication::activePopupWidget()) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
            pumpEvents(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 900)(random)));
            ++readings;
        };
        for (int n = 0; n < 20; ++n)
            readOn();
        pumpEvents(500ms);
        const int files = countEntries("/proc/self/fd");
        const int threads = countEntries("/proc/self/task");
        const long resident = residentKb();
        for (int n = 20; n < 200; ++n)
            readOn();
        control<ComboBox>(&words, "ComboBox1")->setCurrentIndex(2);
        QTest::keyClick(control<ComboBox>(&words, "ComboBox1"), Qt::Key_Up);
        pumpEvents(500ms);
        std::printf("%d pages read on; open files %d -> %d, threads %d -> %d, resident %ld -> %ld kB\n", readings,
                    files, countEntries("/proc/self/fd"), threads, countEntries("/proc/self/task"), resident,
                    residentKb());
        EXPECT_LE(countEntries("/proc/self/fd"), files + 2);
        EXPECT_LE(countEntries("/proc/self/task"), threads + 8);
#ifndef __SANITIZE_ADDRESS__
        // A clip's pipeline left behind would cost some hundreds of kilobytes each. Under
        // AddressSanitizer freed memory waits in quarantine and resident size grows anyway;
        // there its leak checker stands in for this.
        EXPECT_LE(residentKb(), resident + 4096);
#endif
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

const TestMain testMain({
    .application = TestApplication::Widgets,
    // The expected texts are the system's own, untranslated.
    .cLocale = true,
    .mediaSystem = true,
    .recordErrors = true,
    .setUp = replaceTheSoundOutput,
});

}  // namespace
