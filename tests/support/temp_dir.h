#ifndef ORVANE_TESTS_TEMP_DIR_H
#define ORVANE_TESTS_TEMP_DIR_H

#include <string>

namespace testsupport {

// A fresh directory under the system temporary folder (or under `base`), removed
// with its contents.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string &base);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A folder on a memory file system (/dev/shm) where the machine has one, else the
// system temporary folder: for the settings and runtime folders of a test, whose
// syncs to disk then wait for no disk that other jobs keep busy.
std::string memoryBase();

// Reads a whole file into a string; empty when it cannot be read.
std::string readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &data);
// A sparse file of `bytes` bytes (zeros, no line end) that takes no room on the disk:
// a wrong file picked in a dialog, a disk image.
bool writeSparseFile(const std::string &path, long long bytes);

// Root of the source tree (for golden files under tests/).
std::string sourceDir();

} // namespace testsupport

#endif
