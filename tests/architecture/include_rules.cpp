#include "architecture/include_rules.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <regex>
#include <set>
#include <sstream>

namespace kelro::architecture {

namespace {

// Each source folder and the folders its files may include. The arrows point
// down only: calculators -> shell -> platform -> engine; the calculator
// folders never include each other; the amortization schedule stands on its
// loan database (amortization/loan_db/), which includes nothing of the
// schedule; app/ (main and the registration) sits on top of all. A file
// belongs to the deepest folder of the table that holds it.
struct Layer {
    std::string Folder;
    std::vector<std::string> MayInclude;
    bool Qt;
};

const std::vector<Layer>& Layers()
{
    static const std::vector<Layer> layers = {
        {"engine", {"engine"}, false},
        {"platform", {"platform", "engine"}, true},
        {"shell", {"shell", "platform", "engine"}, true},
        {"finance", {"finance", "shell", "platform", "engine"}, true},
        {"loans", {"loans", "shell", "platform", "engine"}, true},
        {"amortization", {"amortization", "amortization/loan_db", "shell", "platform", "engine"}, true},
        {"amortization/loan_db", {"amortization/loan_db", "shell", "platform", "engine"}, true},
        {"business", {"business", "shell", "platform", "engine"}, true},
        {"advisors", {"advisors", "shell", "platform", "engine"}, true},
        {"app",
         {"app", "finance", "loans", "amortization", "amortization/loan_db", "business", "advisors", "shell",
          "platform", "engine"},
         true},
    };
    return layers;
}

// Each family of the engine and the families below it that it may include.
// A family not listed here is an error: a new family takes its place in this
// table first.
const std::map<std::string, std::vector<std::string>>& EngineFamilies()
{
    static const std::map<std::string, std::vector<std::string>> families = {
        {"core", {}},
        {"dates", {"core"}},
        {"tvm", {"core", "dates"}},
        {"loans", {"core", "dates", "tvm"}},
        {"schedules", {"core", "dates", "tvm", "loans"}},
        {"amortization", {"core", "dates", "tvm", "loans", "schedules"}},
        {"fixed_income", {"core", "dates", "tvm"}},
        {"depreciation", {"core", "dates", "tvm"}},
        {"business", {"core", "dates", "tvm"}},
        {"advisors",
         {"core", "dates", "tvm", "loans", "schedules", "amortization", "fixed_income", "depreciation", "business"}},
    };
    return families;
}

// The part after the first "/" up to the next one: the family of
// "engine/core/x.h" is "core"; empty for a file directly in the folder.
std::string SecondPart(const std::string& path)
{
    const size_t first = path.find('/');
    const size_t second = path.find('/', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return {};
    return path.substr(first + 1, second - first - 1);
}

std::string FolderList(const std::vector<std::string>& folders)
{
    if (folders.empty())
        return "nothing";
    std::string text;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i > 0)
            text += i + 1 == folders.size() ? " and " : ", ";
        text += folders[i] + "/";
    }
    return text;
}

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsQtHeader(const std::string& target)
{
    static const std::regex qt("^Q(t|[A-Z])");
    return std::regex_search(target, qt);
}

// The deepest folder of the table that holds path, or nullptr.
const Layer* LayerOf(const std::string& path)
{
    const Layer* found = nullptr;
    for (const Layer& layer : Layers())
        if (path.compare(0, layer.Folder.size() + 1, layer.Folder + "/") == 0 &&
            (!found || layer.Folder.size() > found->Folder.size()))
            found = &layer;
    return found;
}

// The family rule inside the engine: what the include breaks, or empty.
std::string EngineFamilyRule(const std::string& path, const std::string& target)
{
    const auto& families = EngineFamilies();
    const std::string from = SecondPart(path);
    if (from.empty())
        return "the engine's files live in its family folders";
    const auto allowed = families.find(from);
    if (allowed == families.end())
        return "engine/" + from + "/ is not a family of the engine's table (tests/architecture)";
    const std::string to = SecondPart(target);
    if (to == from)
        return {};
    if (families.find(to) == families.end())
        return "engine/" + to + "/ is not a family of the engine's table (tests/architecture)";
    if (!Contains(allowed->second, to))
        return "engine/" + from + "/ includes only the families below it: " + FolderList(allowed->second);
    return {};
}

std::string ModuleOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

} // namespace

std::vector<TInclude> ReadIncludes(const std::string& text)
{
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<TInclude> includes;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::smatch m;
        if (std::regex_search(line, m, include))
            includes.push_back({number, m[2].str(), m[1].str() == "\""});
    }
    return includes;
}

std::string Describe(const TViolation& v)
{
    return v.File + ":" + std::to_string(v.Line) + ": #include " + v.Target + ": " + v.Rule;
}

const std::vector<std::string>& SourceFolders()
{
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> names;
        for (const Layer& layer : Layers())
            if (layer.Folder.find('/') == std::string::npos)
                names.push_back(layer.Folder);
        return names;
    }();
    return folders;
}

std::vector<TViolation> CheckFile(const std::string& path, const std::vector<TInclude>& includes)
{
    std::vector<TViolation> violations;
    const Layer* layer = LayerOf(path);
    if (!layer)
        return violations;
    const std::string& folder = layer->Folder;
    for (const TInclude& include : includes) {
        const std::string shown = include.Quoted ? "\"" + include.Target + "\"" : "<" + include.Target + ">";
        auto fail = [&](const std::string& rule) { violations.push_back({path, include.Line, shown, rule}); };
        if (!include.Quoted) {
            if (!layer->Qt && IsQtHeader(include.Target))
                fail(folder + "/ is standard C++ only: no Qt");
            continue;
        }
        const Layer* to = LayerOf(include.Target);
        if (!to) {
            fail("includes are written from the repository root (\"engine/core/currency.h\")");
            continue;
        }
        if (!Contains(layer->MayInclude, to->Folder)) {
            fail(folder + "/ includes only " + FolderList(layer->MayInclude));
            continue;
        }
        if (folder == "engine") {
            const std::string rule = EngineFamilyRule(path, include.Target);
            if (!rule.empty())
                fail(rule);
        }
    }
    return violations;
}

std::vector<std::string> FindCircles(const TSourceTree& tree)
{
    // Module graph: an edge per include of another module, remembering the
    // first file and line that makes it.
    struct Step {
        std::string File;
        int Line;
    };
    std::map<std::string, std::map<std::string, Step>> edges;
    for (const auto& [file, includes] : tree) {
        const std::string from = ModuleOf(file);
        edges[from];
        for (const TInclude& include : includes) {
            if (!include.Quoted || !tree.count(include.Target))
                continue;
            const std::string to = ModuleOf(include.Target);
            if (to != from)
                edges[from].emplace(to, Step{file, include.Line});
        }
    }

    // Strongly connected components (Tarjan); a component of more than one
    // module holds at least one circle.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> components;
    int counter = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        for (const auto& [w, step] : edges[v]) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            std::vector<std::string> component;
            std::string w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack.erase(w);
                component.push_back(w);
            } while (w != v);
            if (component.size() > 1)
                components.push_back(component);
        }
    };
    for (const auto& [module, targets] : edges)
        if (!index.count(module))
            visit(module);

    // One shortest circle through the first module of each component.
    std::vector<std::string> circles;
    for (const auto& component : components) {
        const std::set<std::string> members(component.begin(), component.end());
        const std::string start = *members.begin();
        std::map<std::string, std::string> cameFrom;
        std::queue<std::string> queue;
        queue.push(start);
        std::string last;
        while (!queue.empty() && last.empty()) {
            const std::string v = queue.front();
            queue.pop();
            for (const auto& [w, step] : edges[v]) {
                if (!members.count(w))
                    continue;
                if (w == start) {
                    last = v;
                    break;
                }
                if (!cameFrom.count(w)) {
                    cameFrom[w] = v;
                    queue.push(w);
                }
            }
        }
        if (last.empty())
            continue;
        std::vector<std::string> path{start};
        for (std::string v = last; v != start; v = cameFrom[v])
            path.insert(path.begin() + 1, v);
        path.push_back(start);
        std::string text = path.front();
        for (size_t i = 1; i < path.size(); ++i) {
            const Step& step = edges[path[i - 1]].at(path[i]);
            text += " -> " + path[i] + " (" + step.File + ":" + std::to_string(step.Line) + ")";
        }
        circles.push_back(text);
    }
    return circles;
}

} // namespace kelro::architecture
