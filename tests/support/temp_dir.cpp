/*
 * Supplies tests with throwaway folders, whole-file reads and writes, and the source root. A
 * TempDir creates its folder in the constructor and owns it until the destructor. The default
 * constructor delegates to the one taking a base, so both fail by throwing.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string &base)
{
    std::string tmpl = (std::filesystem::path(base) / "orvane-test-XXXXXX").string();
    // mkdtemp overwrites the X's in this buffer, so the path is taken from it afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + base);
    path_ = tmpl;
}

std::string memoryBase()
{
    static const std::string base = [] {
        const char *shm = "/dev/shm";
        struct statfs fs;
        if (::statfs(shm, &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access(shm, W_OK | X_OK) == 0)
            return std::string(shm);
        return std::filesystem::temp_directory_path().string();
    }();
    return base;
}

TempDir::~TempDir()
{
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
    return bool(out);
}

bool writeSparseFile(const std::string &path, long long bytes)
{
    {
        // truncate needs an existing file; the block closes the stream before the size is set.
        std::ofstream create(path, std::ios::binary);
    }
    return ::truncate(path.c_str(), off_t(bytes)) == 0;
}

std::string sourceDir()
{
    const char *env = std::getenv("ORVANE_SOURCE_DIR");
    return env ? env : ORVANE_SOURCE_DIR;
}

} // namespace testsupport
