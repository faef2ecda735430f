// The folders keep their order (HACKING.md): a lower folder includes nothing of a
// higher one, except the few includes of the one cycle that stands. The shared
// family code lies in its subject folders, each with its namespace, and includes no
// family's files; a family's headers name the shared code by its namespace and
// bring none of its names in under their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the bottom up.
const std::vector<std::string> kLayers = {"link",     "device", "protocols", "analysis",   "spectrum",
                                          "deviceui", "app",    "wizards",   "instruments"};

// The upward includes of the spectrum / deviceui / app cycle, by the including folder.
const std::set<std::pair<std::string, std::string>> kCycle = {
    {"spectrum", "app/console.h"},
    {"spectrum", "deviceui/gendlg.h"},
    {"spectrum", "deviceui/params_dialog.h"},
    {"deviceui", "app/console.h"},
    {"deviceui", "app/device_panel.h"},
    {"deviceui", "app/permissions.h"},
};

// The subject folders of instruments/common/ (HACKING.md, "Where things go").
const std::set<std::string> kCommonFolders = {"calibration", "exports",    "live", "methods",
                                              "params",      "storeddata", "tabs"};

bool isSource(const fs::path &file)
{
    const std::string ext = file.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".ui" || ext == ".qrc";
}

int rank(const std::string &folder)
{
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i] == folder) return int(i);
    return -1;
}

// The project headers a source includes ("folder/name.h").
std::vector<std::string> includes(const fs::path &file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 8, "#include") != 0) continue;
        size_t open = line.find('"', at);
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

bool opensNamespace(const fs::path &file, const std::string &name)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line == "namespace " + name + " {") return true;
    return false;
}

TEST(Layers, NoFolderIncludesAHigherOne)
{
    const fs::path root(ORVANE_SOURCE_DIR);
    std::vector<std::string> wrong;
    int files = 0;
    for (const std::string &folder : kLayers) {
        if (!fs::exists(root / folder)) continue;
        for (const auto &entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
            ++files;
            const std::string name = fs::relative(entry.path(), root).generic_string();
            // The program's main() stands above every folder.
            if (name == "app/main.cpp") continue;
            for (const std::string &inc : includes(entry.path())) {
                const std::string to = inc.substr(0, inc.find('/'));
                if (rank(to) < 0 || rank(to) <= rank(folder) || kCycle.count({folder, inc})) continue;
                wrong.push_back(name + " includes " + inc);
            }
        }
    }
    EXPECT_GT(files, 100);
    std::string list;
    for (const std::string &w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "includes against the layer order:" << list;
}

TEST(Layers, SharedFamilyCodeLiesInItsSubjectFolders)
{
    const fs::path common = fs::path(ORVANE_SOURCE_DIR) / "instruments" / "common";
    ASSERT_TRUE(fs::is_directory(common));
    std::vector<std::string> wrong;
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(common)) {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        ++files;
        const fs::path rel = fs::relative(entry.path(), common);
        const std::string name = "instruments/common/" + rel.generic_string();
        const std::string folder = rel.begin()->string();
        if (std::distance(rel.begin(), rel.end()) != 2 || !kCommonFolders.count(folder)) {
            wrong.push_back(name + " lies outside the subject folders");
            continue;
        }
        // Each folder's code lives in the namespace of its name.
        const std::string ext = entry.path().extension().string();
        if ((ext == ".h" || ext == ".cpp") && !opensNamespace(entry.path(), folder))
            wrong.push_back(name + " does not open namespace " + folder);
        for (const std::string &inc : includes(entry.path())) {
            if (inc.rfind("instruments/", 0) != 0) continue;
            const fs::path to(inc);
            auto part = std::next(to.begin());
            const bool shared = part != to.end() && *part == "common" && ++part != to.end() &&
                                kCommonFolders.count(part->string()) && std::next(part) != to.end();
            if (!shared) wrong.push_back(name + " includes " + inc);
        }
    }
    EXPECT_GT(files, 80);
    std::string list;
    for (const std::string &w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "shared family code out of its folders:" << list;
}

// A family's header brings no name of the shared folders in (a using-declaration,
// an alias, a typedef or a using-directive): one type stays one name
// (storeddata::Position), whichever family's code reads it.
TEST(Layers, FamilyHeadersBringNoSharedNameIn)
{
    const fs::path instruments = fs::path(ORVANE_SOURCE_DIR) / "instruments";
    ASSERT_TRUE(fs::is_directory(instruments));
    std::vector<std::string> wrong;
    int headers = 0;
    for (const auto &entry : fs::recursive_directory_iterator(instruments)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const fs::path rel = fs::relative(entry.path(), instruments);
        if (*rel.begin() == "common") continue;
        ++headers;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const size_t at = line.find_first_not_of(" \t");
            if (at == std::string::npos) continue;
            const std::string text = line.substr(at);
            const bool declares = text.rfind("using ", 0) == 0 || text.rfind("typedef ", 0) == 0 ||
                                  (text.rfind("namespace ", 0) == 0 && text.find('=') != std::string::npos);
            if (!declares) continue;
            for (const std::string &folder : kCommonFolders) {
                const bool names = text.find(folder + "::") != std::string::npos ||
                                   text.find("= " + folder + ";") != std::string::npos ||
                                   text == "using namespace " + folder + ";";
                if (names) wrong.push_back("instruments/" + rel.generic_string() + ":" + std::to_string(n) + ": " + text);
            }
        }
    }
    EXPECT_GT(headers, 50);
    std::string list;
    for (const std::string &w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "shared names brought into family headers:" << list;
}

} // namespace
