#pragma once
// Folder part and file part of a path, and a path of a folder's file.
#include <string>

namespace kelro {

std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace kelro
