#ifndef ORVANE_TESTS_SUPPORT_BAD_FILES_H
#define ORVANE_TESTS_SUPPORT_BAD_FILES_H

// What may stand in a folder the operator picked under a file's name, a file of
// the program's own formats cut short, and a guard that turns a call hanging on a
// named pipe into a failure.
//
//     testsupport::makeBadFile(testsupport::BadFile::Pipe, dir.file("stab.log"));
//
// While a StallGuard lives, a thread of its own waits for it to go; when the call has not returned
// within `stallMs`, the thread opens the pipes both ways (a reader frees a writer
// waiting in its open, a writer a reader) and stalled() says so.
//
//     testsupport::StallGuard guard({fifo});
//     page->saveStabLog(...);          // must not wait for a partner on the pipe
//     EXPECT_FALSE(guard.stalled());

#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

enum class BadFile {
    Pipe,   // a named pipe: an open for reading waits for a writer, one for writing for a reader
    Image,  // a 1 GB file without a line end (a disk image), taking no room on the disk
    Folder, // a folder
};

inline const char *badFileName(BadFile b)
{
    switch (b) {
    case BadFile::Pipe: return "a named pipe";
    case BadFile::Image: return "a 1 GB file without a line end";
    case BadFile::Folder: return "a folder";
    }
    return "";
}

// The file at `path` as a copy broken off inside its last line leaves it (an
// interrupted copy, a full disk): without its line end and the back half of the
// line. False when the file did not end its last line.
inline bool cutInsideTheLastLine(const std::string &path)
{
    std::string bytes = readFile(path);
    if (bytes.empty() || bytes.back() != '\n') return false;
    bytes.pop_back();
    const size_t last = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
    bytes.resize(bytes.size() - (bytes.size() - last) / 2);
    return writeFile(path, bytes);
}

// Makes it at `path`; false when it could not be made.
inline bool makeBadFile(BadFile b, const std::string &path)
{
    switch (b) {
    case BadFile::Pipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case BadFile::Image: return writeSparseFile(path, 1LL << 30);
    case BadFile::Folder: return ::mkdir(path.c_str(), 0700) == 0;
    }
    return false;
}

class StallGuard {
public:
    explicit StallGuard(std::vector<std::string> pipes, int stallMs = 5000) : pipes_(std::move(pipes))
    {
        thread_ = std::thread([this, stallMs] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs);
            if (woken_.wait_until(lock, deadline, [this] { return done_; })) return;
            stalled_ = true;
            while (!done_) {
                for (const std::string &p : pipes_) {
                    for (const int mode : {O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK}) {
                        const int fd = ::open(p.c_str(), mode);
                        if (fd >= 0) ::close(fd);
                    }
                }
                woken_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
            }
        });
    }
    ~StallGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    StallGuard(const StallGuard &) = delete;
    StallGuard &operator=(const StallGuard &) = delete;

    bool stalled() const { return stalled_; }

private:
    std::vector<std::string> pipes_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::atomic<bool> stalled_{false};
    std::thread thread_;
};

} // namespace testsupport

#endif
