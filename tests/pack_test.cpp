// Textbook packs: a good one stands in for the textbook folder behind the same
// whole-file reader; hostile ones are refused with the pack and the entry at
// fault named, without hanging, writing anything or filling memory.
#include "platform/files/content_folder.h"
#include "platform/files/pack.h"
#include "platform/media/clip_player.h"
#include "platform/media/picture.h"
#include "tests/fixtures/pack/raw_zip.h"
#include "textbook/content_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string bytesOf(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// A figure from /proc/self/status, in kB.
long statusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ':'))
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

class PackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }
    void TearDown() override
    {
        useTextbookPack(nullptr);
        QDir::setCurrent(start);
    }

    // Names the textbook as the command line does: the one-line message, or nothing when it opened.
    static std::optional<std::string> openAsTextbook(std::string path)
    {
        std::string program = "pelomi";
        char* argv[] = {program.data(), path.data(), nullptr};
        int argc = 2;
        return enterContentFolder(argc, argv);
    }

    QString start = QDir::currentPath();
    QTemporaryDir folder;
};

TEST_F(PackTest, APackStandsInForTheTextbookFolder)
{
    const std::string picture = bytesOf(PICTURE_FILE), clip = bytesOf(CLIP_DIR "/short.mp3");
    const std::string content = "pelomi-content 1\npage word 1 page.jpg\nspot 0,0,10,10 clip.mp3\n";
    writeZip("课本.pelomi", {typeEntry(), deflatedEntry(contentFileName, content), storedEntry("page.jpg", picture),
                             storedEntry("clip.mp3", clip)});
    // The working directory holds files of the same names, which the pack hides.
    for (const char* decoy : {"page.jpg", "clip.mp3", contentFileName})
        std::ofstream(decoy) << "not the pack's";

    ASSERT_EQ(openAsTextbook("课本.pelomi"), std::nullopt);
    const auto pack = textbookPack();
    ASSERT_TRUE(pack);
    EXPECT_EQ(QDir::currentPath(), folder.path());
    EXPECT_EQ(pack->names(), QStringList({contentFileName, "page.jpg", "clip.mp3"}));
    for (const auto& [name, bytes] : {std::pair{contentFileName, content}, {"page.jpg", picture}, {"clip.mp3", clip}}) {
        const WholeFile file = readWholeFile(QString::fromUtf8(name));
        ASSERT_TRUE(file.data) << name << ": " << file.failure.toStdString();
        EXPECT_EQ(file.data->toStdString(), bytes) << name;
        EXPECT_EQ(file.path, folder.filePath(QStringLiteral("课本.pelomi/%1").arg(name)));
    }
    // Pictures, clips and the content file are read from it as from a folder;
    // a path with a folder in it still names the file system.
    EXPECT_EQ(loadPicture("page.jpg"), loadPicture(PICTURE_FILE));
    const std::optional<ContentFile> read = readContentFile(contentFileName);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->page(ReadingScreen::Words, 1));
    EXPECT_EQ(read->page(ReadingScreen::Words, 1)->spots.at(0).clip, "clip.mp3");
    MediaPlayer player(nullptr, QStringLiteral("fakesink"));
    player.setFileName("clip.mp3");
    player.Open();
    EXPECT_TRUE(player.isOpen());

    const WholeFile missing = readWholeFile("word-9.JPG");
    EXPECT_FALSE(missing.data);
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(cannotOpenFile(missing.path, missing.failure),
              QStringLiteral("Cannot open file \"%1\". The pack holds no file of that name.")
                  .arg(folder.filePath("课本.pelomi/word-9.JPG")));
}

// A pack that cannot be opened at all is refused as the command line names
// it; a bad file in a good pack fails when it is read, and the others read on.
TEST_F(PackTest, HostilePacksAreRefusedNamingThePackAndTheEntry)
{
    const RawEntry page = storedEntry("word-1.JPG", std::string(4096, 'p'));
    const auto zip = [](std::vector<RawEntry> entries) {
        return [entries](const std::string& path) { writeZip(path, entries); };
    };
    const auto with = [&](RawEntry bad) { return zip({typeEntry(), page, std::move(bad)}); };
    const auto text = [](std::string bytes) {
        return [bytes](const std::string& path) { std::ofstream(path) << bytes; };
    };
    RawEntry encrypted = storedEntry("bad.JPG", "0123456789abcdef");
    encrypted.flags = 1;
    RawEntry link = storedEntry("bad.JPG", "/etc/passwd");
    link.mode = 0120777;
    std::vector<RawEntry> many{typeEntry()};
    for (int n = 0; n < 100000; ++n)
        many.push_back(storedEntry("word-" + std::to_string(n) + ".JPG", {}));
    RawEntry understated = deflatedEntry("bad.JPG", std::string(1 << 20, '\0'));
    understated.size = 1000;
    RawEntry overstated = deflatedEntry("bad.JPG", "short");
    overstated.size = 1000;
    RawEntry huge = storedEntry("bad.JPG", {});
    huge.hole = huge.size = maxWholeFileSize + 1;
    // Line breaks in a name marked as UTF-8, which libzip keeps as they are.
    RawEntry control = storedEntry("a\r\n\u2028b/x", "x");
    control.flags = 0x800;
    RawEntry checksum = storedEntry("bad.JPG", "bytes");
    checksum.crc ^= 1;
    const std::string bound = std::to_string(maxWholeFileSize >> 20) + " MB.";

    struct Case {
        const char* pack;
        std::function<void(const std::string& path)> make;
        const char* entry;  // the file read; none when the pack itself is refused
        std::string reason;
    };
    const Case cases[] = {
        // Not a usable file.
        {"not-a-zip.pelomi", text("pelomi-content 1\n"), nullptr, "it is not a zip file (Not a zip archive)"},
        {"cut.pelomi", [&](const std::string& path) {
             zip({typeEntry(), page, page})(path);
             ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
         }, nullptr, "it is not a zip file (Not a zip archive)"},
        {"empty.pelomi", text(""), nullptr, "it is not a zip file (Not a zip archive)"},
        {"fifo.pelomi", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, nullptr,
         "Not a regular file."},
        {"folder.pelomi", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, nullptr,
         std::strerror(EISDIR)},
        {"plain.pelomi", zip({page}), nullptr, "it is not a Pelomi textbook pack: its first entry must be \"mimetype\""},
        // Bad entry names.
        {"up.pelomi", with(storedEntry("../x", "x")), nullptr, "its entry \"../x\" is not a bare file name"},
        {"absolute.pelomi", with(storedEntry("/abs", "x")), nullptr, "its entry \"/abs\" is not a bare file name"},
        {"backslash.pelomi", with(storedEntry("a\\..\\..\\x", "x")), nullptr,
         "its entry \"a\\..\\..\\x\" is not a bare file name"},
        {"twice.pelomi", with(page), nullptr, "it holds two entries named \"word-1.JPG\""},
        {"bytes.pelomi", with(storedEntry("word-1.\xc0\xafG", "x")), nullptr,
         "its entry \"word-1.\ufffd\ufffdG\" has a name that is not UTF-8 text"},
        {"control.pelomi", with(control), nullptr, "its entry \"a???b/x\" is not"},
        // Other bad entries.
        {"encrypted.pelomi", with(encrypted), "bad.JPG", "It is encrypted; the files of a pack are not."},
        {"link.pelomi", with(link), "bad.JPG", "It is a symbolic link; a pack holds files only."},
        {"many.pelomi", zip(many), nullptr, "it holds more than the 10000 entries a pack may hold"},
        {"many-undeclared.pelomi", [&](const std::string& path) { writeZip(path, many, 5); }, nullptr,
         "it holds more than the 10000 entries a pack may hold"},
        {"underdeclared.pelomi", [&](const std::string& path) { writeZip(path, {typeEntry(), page}, 1); }, nullptr,
         "it is not a zip file (its directory does not match its end record)"},
        {"overdeclared.pelomi", [&](const std::string& path) { writeZip(path, {typeEntry(), page}, 9000); }, nullptr,
         "it is not a zip file (its directory does not match its end record)"},
        // Size.
        {"bomb.pelomi", with(zeroBomb("bad.JPG", std::uint64_t(2) << 30)), "bad.JPG",
         "Its declared size, 2147483648 bytes, is over the limit of " + bound},
        {"understated.pelomi", with(understated), "bad.JPG", "It holds more than its declared 1000 bytes."},
        {"overstated.pelomi", with(overstated), "bad.JPG", "It holds less than its declared 1000 bytes."},
        {"huge.pelomi", with(huge), "bad.JPG",
         "Its declared size, " + std::to_string(maxWholeFileSize + 1) + " bytes, is over the limit of " + bound},
        {"checksum.pelomi", with(checksum), "bad.JPG", "It cannot be read: CRC error."},
    };
    for (const Case& c : cases)
        c.make(folder.filePath(c.pack).toStdString());
    const QStringList made = QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    // Peak memory from here on: opening the 100 001 entries alone would take
    // libzip some 30 MB, reading the bomb 2 GB.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS");
    for (const Case& c : cases) {
        const std::string path = folder.filePath(c.pack).toStdString();
        const std::optional<std::string> refusal = openAsTextbook(path);
        if (!c.entry) {
            ASSERT_TRUE(refusal) << c.pack;
            EXPECT_NE(refusal->find("\"" + path + "\"：" + c.reason), std::string::npos) << *refusal;
            EXPECT_EQ(refusal->find('\n'), std::string::npos) << *refusal;
            EXPECT_FALSE(textbookPack()) << c.pack;
            continue;
        }
        ASSERT_EQ(refusal, std::nullopt) << c.pack;
        const WholeFile bad = readWholeFile(c.entry);
        EXPECT_FALSE(bad.data) << c.pack;
        EXPECT_FALSE(bad.missing) << c.pack;
        EXPECT_EQ(cannotOpenFile(bad.path, bad.failure).toStdString(),
                  "Cannot open file \"" + path + "/" + c.entry + "\". " + c.reason);
        const WholeFile good = readWholeFile("word-1.JPG");
        ASSERT_TRUE(good.data) << c.pack << ": " << good.failure.toStdString();
        EXPECT_EQ(good.data->toStdString(), page.data) << c.pack;
        useTextbookPack(nullptr);
    }
    EXPECT_LT(statusKiB("VmHWM") - before, 16 * 1024);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), made);
}

} // namespace
