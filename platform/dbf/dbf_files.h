#pragma once
// File names of the tables as the database folder holds them. Table names
// are matched without regard to case (a table created as "XREF.DBF" is found
// as "Xref.dbf"), and a move never replaces a file that is already there.
#include <optional>
#include <string>
#include <vector>

namespace kelro {

// folder + name, where name is matched without regard to case against the
// folder's files (an exact match first). An empty folder is the current
// folder. When no file matches, folder + name as given.
std::string ResolveTablePath(const std::string& folder, const std::string& name);
// The folder's file whose name equals name without regard to case.
std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name);
bool FileExistsNoCase(const std::string& folder, const std::string& name);

// Renames from to to unless a file named to (any case) exists already.
// Returns an empty text on success, else why it failed.
std::string RenameNoReplace(const std::string& from, const std::string& to);

// Deletes every file of folder whose name equals name without regard to
// case (the index files that go with a table). Returns how many went.
int DeleteFilesNoCase(const std::string& folder, const std::string& name);

// Folder part and file part of a path.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace kelro
