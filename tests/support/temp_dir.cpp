#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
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
