#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Owns an open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }
    // Gives up ownership, to one that closes the descriptor itself.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A regular file, or the file a link leads to, opened for reading.
struct RegularFile {
    FileDescriptor fd{-1};
    qint64 size = 0;
    int error = 0;  // errno, notRegularFile, or 0 when opened
};
inline constexpr int notRegularFile = -1;

// Opens a regular file for reading, and nothing else that bears the name:
// the name is first resolved to a bare reference (O_PATH), which opens
// nothing, since a named pipe with no writer would block a real open and
// opening some devices has effects of its own. Only once that reference is
// known to be a regular file is the very same file opened, through it, so
// nothing can be swapped in between.
RegularFile openRegularFile(const std::string& path);

// Why openRegularFile failed, as the messages give it: the system's reason,
// or "Not a regular file."
QString regularFileFailure(int error);

// A page picture or clip read whole from the textbook: its folder, or the
// pack that stands in for it.
struct WholeFile {
    QString path;                     // absolute, as the messages name it
    std::optional<QByteArray> data;   // the file's bytes, or nothing on failure
    QString failure;                  // why there are no bytes: the system's reason or ours
    bool missing = false;             // no file of that name (the failure says so too)
};

// How a file that cannot be read is named in the error box:
// "Cannot open file "PATH". REASON".
QString cannotOpenFile(const QString& path, const QString& reason);

// Past this the file system is taken to have stopped answering.
inline constexpr std::chrono::milliseconds wholeFileReadBound = std::chrono::seconds(10);
// Far beyond any page picture or clip; refused rather than read into memory.
inline constexpr qint64 maxWholeFileSize = qint64(256) << 20;
inline constexpr int maxAbandonedReads = 4;

// Reads a whole file, a plain name relative to the current working directory
// at the time of the call. Only regular files (or links to them) are read:
// a directory fails with the system's "Is a directory", a named pipe, socket
// or device with "Not a regular file", at once and without waiting on them.
// While a textbook pack is in use (see pack.h), a bare name (one without a
// '/') is read from the pack instead, with the pack's checks, and the result's
// path is the pack's followed by "/NAME".
//
// The reading happens on a worker thread while the caller waits at most
// `bound`: a network share or disk that stops answering holds up only that
// worker, which is then abandoned and cleans up after itself if it ever returns.
// While maxAbandonedReads are still stuck, further reads fail at once rather
// than each hold the screen up for `bound` and leave another thread behind.
WholeFile readWholeFile(const QString& name, std::chrono::milliseconds bound = wholeFileReadBound);

// Workers given up on and not yet returned, across the program.
inline std::atomic<int> abandonedWorkers = 0;

// Runs work() on a thread of its own and waits at most `bound` for its result.
// Returns nothing if it has not finished by then: a thread stuck in the kernel
// cannot be cancelled, so it is left to finish on its own (counted in
// abandonedWorkers until it does) and to free what it shares with the caller.
// Throws std::system_error when no thread can be started.
template <typename Work>
auto runBounded(std::chrono::milliseconds bound, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Result> result;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work)]() mutable {
        Result result = work();
        const std::lock_guard lock(shared->mutex);
        if (shared->abandoned)
            --abandonedWorkers;
        shared->result = std::move(result);
        shared->finished.notify_one();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->finished.wait_for(lock, bound, [&shared] { return shared->result.has_value(); })) {
        shared->abandoned = true;
        ++abandonedWorkers;
    }
    return std::move(shared->result);
}
