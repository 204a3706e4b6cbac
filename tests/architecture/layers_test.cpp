// The program's own sources against the layer rules: every #include of
// every file below the source folders, and the include circles between
// file pairs. A failure names the file and line of each offending include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "architecture/include_rules.h"

namespace kelro::architecture {
namespace {

namespace fs = std::filesystem;

TSourceTree ReadSourceTree()
{
    const fs::path root(KELRO_SOURCE_DIR);
    TSourceTree tree;
    for (const std::string& folder : SourceFolders()) {
        if (!fs::exists(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            tree[fs::relative(entry.path(), root).generic_string()] = ReadIncludes(text.str());
        }
    }
    return tree;
}

TEST(Layers, TheTreeHoldsTheKnownFolders)
{
    const TSourceTree tree = ReadSourceTree();
    // A wrong source folder would pass every rule with nothing read.
    EXPECT_TRUE(tree.count("engine/core/currency.h"));
    EXPECT_TRUE(tree.count("shell/calc_buffer.h"));
    EXPECT_TRUE(tree.count("amortization/loan_db/amort_dm.h"));
    EXPECT_TRUE(tree.count("app/main.cpp"));
}

TEST(Layers, EveryIncludePointsDownOrStaysInItsFolder)
{
    for (const auto& [file, includes] : ReadSourceTree())
        for (const TViolation& v : CheckFile(file, includes))
            ADD_FAILURE() << Describe(v);
}

// Circles known and being taken apart in work under way. Each must still be
// found, so an entry goes as soon as its circle does.
const std::set<std::string> kCirclesBeingTakenApart = {};

// "a -> b (a.cpp:3) -> a (b.cpp:5)" without the places: "a -> b -> a".
std::string ModulesOf(const std::string& circle)
{
    static const std::regex place(R"( \([^)]*\))");
    return std::regex_replace(circle, place, "");
}

TEST(Layers, NoFilePairsIncludeEachOtherInACircle)
{
    std::set<std::string> stillFound;
    for (const std::string& circle : FindCircles(ReadSourceTree())) {
        if (kCirclesBeingTakenApart.count(ModulesOf(circle)))
            stillFound.insert(ModulesOf(circle));
        else
            ADD_FAILURE() << "include circle: " << circle;
    }
    for (const std::string& circle : kCirclesBeingTakenApart)
        EXPECT_TRUE(stillFound.count(circle)) << "gone, so no longer to be listed: " << circle;
}

} // namespace
} // namespace kelro::architecture
