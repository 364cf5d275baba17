// Textbook packs from the editor: `pelomi-editor --pack` writes a folder as a
// pack the program opens, or refuses the folder in one line with status 2 and
// leaves any earlier pack whole; the window exports a pack and opens one by
// unpacking it into an empty folder.
#include "editor/editor_window.h"
#include "platform/files/pack.h"
#include "tests/fixtures/pack/raw_zip.h"
#include "tests/support/folder_files.h"
#include "tests/support/test_main.h"
#include "textbook/content_file.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct Outcome {
    int status;
    QString error;
};

Outcome packFolder(const QStringList& arguments)
{
    QProcess editor;
    editor.start(QStringLiteral(EDITOR), QStringList{QStringLiteral("--pack")} + arguments);
    editor.waitForFinished(60000);
    return {editor.exitCode(), QString::fromUtf8(editor.readAllStandardError())};
}

// Each file's compression method, as the pack's directory records it.
QMap<QString, int> methods(const QString& pack)
{
    QMap<QString, int> found;
    zip_t* archive = zip_open(QFile::encodeName(pack).constData(), ZIP_RDONLY, nullptr);
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        found[QString::fromUtf8(stat.name)] = stat.comp_method;
    }
    if (archive)
        zip_discard(archive);
    return found;
}

class PackEditor : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(textbook()));
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(textbook("word-2.JPG"), "JPG"));
        ASSERT_TRUE(QFile::copy(CLIP_DIR "/low.mp3", textbook("word-2-1.mp3")));
        ASSERT_TRUE(QFile::copy(CLIP_DIR "/high.mp3", textbook("课文 1.mp3")));
        put(textbook(contentFileName), "pelomi-content 1\npage word 1 word-2.JPG\nspot 10,10,50,20 word-2-1.mp3\n");
        // Neither a picture nor a clip: left out.
        put(textbook("pelomi-content.txt~"), "an older content file");
        put(textbook("notes.odt"), "the teacher's notes");
    }

    QString textbook(const QString& name = {}) const { return dir.filePath(QStringLiteral("课本 3B/") + name); }
    QString at(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(PackEditor, WritesAFolderAsAPackTheProgramOpens)
{
    const Outcome run = packFolder({textbook(), at("3B.pelomi")});
    EXPECT_EQ(run.status, 0) << run.error.toStdString();
    EXPECT_EQ(run.error, QString());
    const auto pack = Pack::open(at("3B.pelomi"));
    const QStringList files{contentFileName, "word-2.JPG", "word-2-1.mp3", "课文 1.mp3"};
    EXPECT_EQ(pack->names(), files);
    for (const QString& name : files) {
        const WholeFile file = pack->read(name);
        ASSERT_TRUE(file.data) << file.failure.toStdString();
        EXPECT_EQ(*file.data, contents(textbook(name))) << name.toStdString();
    }
    // The desktop knows the type from the first bytes.
    EXPECT_EQ(contents(at("3B.pelomi")).sliced(30, 8 + qsizetype(std::strlen(packType))),
              QByteArray(packTypeEntry) + packType);
    const QMap<QString, int> compressed = methods(at("3B.pelomi"));
    EXPECT_EQ(compressed.value(packTypeEntry), ZIP_CM_STORE);
    EXPECT_EQ(compressed.value(contentFileName), ZIP_CM_DEFLATE);
    EXPECT_EQ(compressed.value("word-2.JPG"), ZIP_CM_STORE);
    EXPECT_EQ(compressed.value("课文 1.mp3"), ZIP_CM_STORE);
    EXPECT_EQ(entries(dir.path()), QStringList({"3B.pelomi", "课本 3B"}));
}

TEST_F(PackEditor, RefusesAFolderInOneLineAndKeepsTheEarlierPack)
{
    put(at("old.pelomi"), "the earlier pack");
    const QString missingClip = "pelomi-content 1\npage word 1 word-2.JPG\nspot 10,10,50,20 gone.mp3\n";
    const QString outside = "pelomi-content 1\npage word 1 word-2.JPG\nspot 790,10,50,20 word-2-1.mp3\n";
    struct Case {
        const char* what;
        QString content;      // the folder's content file; empty: as it is
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {"a damaged content file", "pelomi-content 1\npage word 1\n", {textbook(), at("old.pelomi")},
         "Content file"},
        {"a clip still to be recorded", missingClip, {textbook(), at("old.pelomi")},
         "还缺 1 个录音 (1 still to be recorded): gone.mp3"},
        {"a hotspot outside the picture", outside, {textbook(), at("old.pelomi")}, "超出图片 word-2.JPG"},
        {"no folder", {}, {at("nowhere"), at("old.pelomi")}, "is not a folder"},
        {"no pictures or clips", {}, {dir.path(), at("old.pelomi")}, "holds no page pictures"},
        {"a name not ending in .pelomi", {}, {textbook(), at("old.zip")}, "usage: pelomi-editor --pack"},
        {"no file named", {}, {textbook()}, "usage: pelomi-editor --pack"},
    };
    const QByteArray good = contents(textbook(contentFileName));
    for (const Case& c : cases) {
        put(textbook(contentFileName), c.content.isEmpty() ? good : c.content.toUtf8());
        const Outcome run = packFolder(c.arguments);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.error.contains(c.reason)) << c.what << ": " << run.error.toStdString();
        EXPECT_EQ(run.error.count('\n'), 1) << c.what << ": " << run.error.toStdString();
        EXPECT_EQ(contents(at("old.pelomi")), "the earlier pack") << c.what;
        EXPECT_EQ(entries(dir.path()), QStringList({"old.pelomi", "课本 3B"})) << c.what;
    }
}

TEST_F(PackEditor, TheWindowExportsAPackAndOpensOneIntoAnEmptyFolder)
{
    EditorWindow window{QStringLiteral("fakesink")};
    QStringList reported;
    window.setReporter([&](const QString& message) { reported << message; });
    QStringList fileMenu;
    for (const QAction* action : window.menuBar()->actions().first()->menu()->actions())
        fileMenu << action->text();
    EXPECT_TRUE(fileMenu.contains("导出课本包… (Export pack)")) << fileMenu.join(" | ").toStdString();
    EXPECT_TRUE(fileMenu.contains("打开课本包… (Open pack)")) << fileMenu.join(" | ").toStdString();

    ASSERT_TRUE(window.openFolder(textbook()));
    ASSERT_TRUE(window.exportPack(at("3B.pelomi"))) << reported.join('\n').toStdString();
    ASSERT_TRUE(QDir().mkpath(at("unpacked")));
    ASSERT_TRUE(window.openPack(at("3B.pelomi"), at("unpacked"))) << reported.join('\n').toStdString();
    EXPECT_EQ(window.document().folder(), at("unpacked"));
    EXPECT_EQ(entries(at("unpacked")), QStringList({contentFileName, "word-2-1.mp3", "word-2.JPG", "课文 1.mp3"}));
    for (const QString& name : entries(at("unpacked")))
        EXPECT_EQ(contents(at("unpacked/" + name)), contents(textbook(name))) << name.toStdString();
    ASSERT_NE(window.document().page(ReadingScreen::Words, 1), nullptr);

    // Into a folder that is not empty: nothing is written.
    EXPECT_FALSE(window.openPack(at("3B.pelomi"), textbook()));
    EXPECT_TRUE(reported.last().contains("is not empty")) << reported.last().toStdString();
    // A bad file in the pack: the files written before it are removed.
    writeZip(at("bad.pelomi").toStdString(),
             {typeEntry(), storedEntry("a.JPG", "picture"), zeroBomb("b.mp3", std::uint64_t(300) << 20)});
    ASSERT_TRUE(QDir().mkpath(at("empty")));
    EXPECT_FALSE(window.openPack(at("bad.pelomi"), at("empty")));
    EXPECT_TRUE(reported.last().contains(at("bad.pelomi/b.mp3"))) << reported.last().toStdString();
    EXPECT_EQ(entries(at("empty")), QStringList());
    EXPECT_EQ(window.document().folder(), at("unpacked"));
}

const TestMain testMain({.application = TestApplication::Widgets, .mediaSystem = true});

} // namespace
