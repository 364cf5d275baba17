/*
 * Tests readWholeFile() on real files, links, a pipe and a socket in a temporary folder, and
 * runBounded(), which gives up waiting for a job after a bound. The two meet in the count
 * abandonedWorkers: jobs that outlast their bound stay in it until they end, and while it stands
 * at maxAbandonedReads, readWholeFile() refuses at once. The count outlives a single test, so the
 * tests that leave workers stuck release them and wait for it to return to 0.
 */
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Makes a new temporary folder the current one for each test, so that files can be named without a
// path and the expected paths built from QDir::current().
class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }
    // Runs before the members are destroyed, so the process has left the folder by the time
    // QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(startFolder); }

    // A failed ASSERT in here returns from write() alone; the calling test records the failure but
    // goes on.
    static void write(const char* name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Taken while the fixture is constructed, before SetUp() changes the current folder.
    QString startFolder = QDir::currentPath();
    QTemporaryDir folder;
};

// Asks the system for its text, so that the expected reasons hold in whatever language strerror()
// answers.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TEST_F(WholeFileTest, RegularFilesAndLinksToThemAreReadWhole)
{
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    // As 7 is odd, i * 7 runs through all 256 byte values before it repeats, so a read that
    // stopped at a zero byte or changed line ends would show.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    write("page.jpg", bytes);
    write("empty.mp3", {});
    ASSERT_EQ(::symlink("page.jpg", "link.jpg"), 0);

    for (const char* name : {"page.jpg", "link.jpg"}) {
        const WholeFile file = readWholeFile(name);
        ASSERT_TRUE(file.data) << name << ": " << file.failure.toStdString();
        EXPECT_EQ(*file.data, bytes) << name;
        // A link is reported under the name asked for, not under that of its target.
        EXPECT_EQ(file.path, QDir::current().filePath(name));
        EXPECT_EQ(file.failure, QString());
    }
    const WholeFile empty = readWholeFile("empty.mp3");
    // An empty file is a success: data is set and holds no bytes, while a failure leaves it unset.
    ASSERT_TRUE(empty.data);
    EXPECT_TRUE(empty.data->isEmpty());
}

// None of these may wait: a pipe with no writer would hold a plain open() for
// good, and a device like /dev/zero never ends.
TEST_F(WholeFileTest, AnythingButARegularFileIsRefusedAtOnceWithItsReason)
{
    ASSERT_EQ(::mkfifo("pipe.mp3", 0600), 0);
    ASSERT_TRUE(QDir().mkdir("folder.jpg"));
    ASSERT_EQ(::symlink("/dev/zero", "zero.jpg"), 0);
    ASSERT_EQ(::symlink("loop-b.jpg", "loop-a.jpg"), 0);
    ASSERT_EQ(::symlink("loop-a.jpg", "loop-b.jpg"), 0);
    ASSERT_EQ(::symlink("missing.jpg", "dangling.jpg"), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The relative name puts the socket in the test's folder and fits sun_path, which is too short
    // for some full temporary paths.
    std::strcpy(address.sun_path, "socket.mp3");
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // A sparse file past the size limit: nothing to read, but far too much to hold.
    write("huge.mp3", {});
    ASSERT_EQ(::truncate("huge.mp3", maxWholeFileSize + 1), 0);

    struct Case {
        const char* name;
        QString failure;
    };
    const Case cases[] = {
        {"missing.jpg", systemReason(ENOENT)},
        {"dangling.jpg", systemReason(ENOENT)},
        {"folder.jpg", systemReason(EISDIR)},
        {"pipe.mp3", "Not a regular file."},
        {"socket.mp3", "Not a regular file."},
        {"zero.jpg", "Not a regular file."},
        {"loop-a.jpg", systemReason(ELOOP)},
        {"huge.mp3", systemReason(EFBIG)},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        const WholeFile file = readWholeFile(c.name);
        EXPECT_LT(Clock::now() - start, 2s) << c.name;
        EXPECT_FALSE(file.data) << c.name;
        EXPECT_EQ(file.failure.toStdString(), c.failure.toStdString()) << c.name;
        EXPECT_EQ(file.path, QDir::current().filePath(c.name)) << c.name;
    }
    ::close(listener);
}

TEST_F(WholeFileTest, AStuckReadIsAbandonedAfterTheBoundAndFinishesSafelyLater)
{
    std::atomic<bool> release = false;
    std::atomic<bool> finished = false;
    const auto start = Clock::now();
    const std::optional<QByteArray> result = runBounded(100ms, [&] {
        while (!release)
            std::this_thread::sleep_for(5ms);
        finished = true;
        return QByteArray(1 << 20, 'x');  // freed by the worker: nobody waits for it any more
    });
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(result);
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 2s);

    release = true;
    // The worker stores its result where nobody waits for it and lets go; ASan watches.
    const auto deadline = Clock::now() + 10s;
    // The worker uses release and finished by reference, and both live in this function, so the
    // test waits for the worker before it returns.
    while ((!finished || abandonedWorkers > 0) && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);

    // With the stuck worker gone, a job that ends in time hands over its value and leaves nothing
    // in the count.
    const auto quick = runBounded(10s, [] { return 42; });
    ASSERT_TRUE(quick);
    EXPECT_EQ(*quick, 42);
    EXPECT_EQ(abandonedWorkers, 0);
}

// Each stuck read would otherwise hold the screen for the whole bound and leave
// one more thread behind.
TEST_F(WholeFileTest, WhileReadsAreStuckFurtherReadsFailAtOnce)
{
    write("page.jpg", "bytes");
    std::atomic<bool> release = false;
    std::atomic<int> returned = 0;
    // Fills the count to its limit: each job outlasts its 20 ms and stays in its loop until
    // release is set.
    for (int n = 0; n < maxAbandonedReads; ++n)
        EXPECT_FALSE(runBounded(20ms, [&] {
            while (!release)
                std::this_thread::sleep_for(5ms);
            ++returned;
            return 0;
        }));
    EXPECT_EQ(abandonedWorkers, maxAbandonedReads);

    const auto start = Clock::now();
    // The file itself is readable, as the last lines of this test show, so the refusal comes from
    // the count alone.
    const WholeFile refused = readWholeFile("page.jpg");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(refused.data);
    EXPECT_EQ(refused.failure.toStdString(), "The file system has stopped answering.");

    release = true;
    const auto deadline = Clock::now() + 10s;
    while (abandonedWorkers > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(returned, maxAbandonedReads);
    EXPECT_EQ(abandonedWorkers, 0);
    // The refusal does not last: once the stuck workers have ended, the same file is read as
    // usual.
    const WholeFile read = readWholeFile("page.jpg");
    ASSERT_TRUE(read.data);
    EXPECT_EQ(*read.data, "bytes");
}

}  // namespace
