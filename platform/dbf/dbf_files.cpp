#include "platform/dbf/dbf_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/dbf/dbf_structure.h"

namespace kelro {

namespace fs = std::filesystem;

std::string FolderOf(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return (fs::path(folder) / name).string();
}

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name)
{
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::error_code ec;
    if (fs::exists(dir / name, ec))
        return name;
    std::optional<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // The first in name order, so the choice does not depend on the
        // order the folder lists its files in.
        if (EqualsNoCase(candidate, name) && (!found || candidate < *found))
            found = candidate;
    }
    return found;
}

bool FileExistsNoCase(const std::string& folder, const std::string& name)
{
    return FindFileNoCase(folder, name).has_value();
}

std::string ResolveTablePath(const std::string& folder, const std::string& name)
{
    return JoinPath(folder, FindFileNoCase(folder, name).value_or(name));
}

std::string RenameNoReplace(const std::string& from, const std::string& to)
{
    if (FileExistsNoCase(FolderOf(to), FileNameOf(to)))
        return to + " exists already";
    // The kernel refuses to replace even if another program makes the
    // target between our test and the move.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        return std::strerror(err);
    // File systems without the no-replace move: a hard link fails when the
    // target exists; then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return std::strerror(errno);
    if (::unlink(from.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(to.c_str());
        return why;
    }
    return {};
}

int DeleteFilesNoCase(const std::string& folder, const std::string& name)
{
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (EqualsNoCase(it->path().filename().string(), name))
            doomed.push_back(it->path());
    int n = 0;
    for (const fs::path& p : doomed)
        if (fs::remove(p, ec))
            ++n;
    return n;
}

} // namespace kelro
