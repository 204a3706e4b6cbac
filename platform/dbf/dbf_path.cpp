#include "platform/dbf/dbf_path.h"

#include <filesystem>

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

} // namespace kelro
