#pragma once
// The layers of the program as data, and the checks that read a source
// file's #include lines against them. Paths are relative to the repository
// root and use "/" ("engine/core/currency.h").
#include <map>
#include <string>
#include <vector>

namespace kelro::architecture {

// One #include of a file: "..." (Quoted) or <...>.
struct TInclude {
    int Line = 0;
    std::string Target;
    bool Quoted = true;
};

// The #include lines of a source text, in order.
std::vector<TInclude> ReadIncludes(const std::string& text);

// An include that breaks a rule.
struct TViolation {
    std::string File;
    int Line = 0;
    std::string Target;
    std::string Rule;
};
// "engine/core/x.h:12: #include "shell/y.h": engine includes only engine/"
std::string Describe(const TViolation& violation);

// The top folders that hold the program's sources, as the checks know them.
const std::vector<std::string>& SourceFolders();

// The rules between folders and between the engine's families for one file.
std::vector<TViolation> CheckFile(const std::string& path, const std::vector<TInclude>& includes);

// A source file and its includes.
using TSourceTree = std::map<std::string, std::vector<TInclude>>;

// Include circles between modules, a module being a file pair x.h / x.cpp
// (a file includes its own header without making a circle). Each circle is
// described once as "a -> b -> a" with the file and line of every step.
std::vector<std::string> FindCircles(const TSourceTree& tree);

} // namespace kelro::architecture
