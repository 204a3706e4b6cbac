#pragma once
// File names of the tables as the database folder holds them. Table names
// are matched without regard to case (a table created as "XREF.DBF" is found
// as "Xref.dbf"), and a move never replaces a file that is already there.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/dbf/dbf_path.h"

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

// The same inside the folder open as dirFd (folder, its path, names it in
// messages): the name found, never a link followed, and the names removed
// themselves (a link, never what it points to; a pipe is not opened). A
// name that cannot be removed stays; only a stop of the program raises.
std::optional<std::string> FindFileNoCaseAt(int dirFd, const std::string& name);
int DeleteFilesNoCaseAt(int dirFd, const std::string& folder, const std::string& name);

// The permissions of a file this program makes in the folder open as dirFd
// (a table, the lock, queue and journal files), whose group is fileGroup:
// whoever may write the folder's tables may write it too, or a copy of the
// program run by another member of a group that shares the folder could
// read the database but never save. Those a file made with open() would
// have (0666 less the umask), and besides, where the folder lets them
// reach the file: the group's read and write where the folder is
// group-writable, and the read and write bits of the folder's tables. The
// group's bits only where the file is of the folder's group (a setgid
// folder gives it that), its owner's read and write always, never an
// execute bit.
mode_t FolderFileMode(int dirFd, gid_t fileGroup);
// Gives fd, a file just made in the folder, those permissions.
void GiveFolderFileMode(int dirFd, int fd);

// Files of our own in a folder that other users may write (the lock, queue
// and journal files of a shared database folder). Whoever can write the
// folder can put a symbolic or hard link in a file's place, to a file of
// another user: such a file is never opened through a link, and only a
// regular file with no other name outside the folder is taken (IsOwnFileIn). Something else in its place is
// replaced by a rename, which replaces the link itself, never what it
// points to. Each is opened inside the folder (dirFd, an open descriptor of
// it) by its name, so no path another user can change decides where we
// write.
enum class TOwnFileState { Opened, Missing, NotRegular, Failed };

// flock(fd, operation) tried until it is had or end passes; Unsupported
// where the file system has no such lock for fd (a folder on a share).
enum class TFlockResult { Locked, Busy, Unsupported };
TFlockResult FlockUntil(int fd, int operation, std::chrono::steady_clock::time_point end);

// True when st is a regular file with one name: one of the folder's files
// that may be written.
bool IsOwnFile(const struct stat& st);
// The same for fd, a file of the folder open as dirFd, where a file being
// made by another copy is its own as well: on a file system without a
// rename that refuses to replace, it bears for a moment both its name and
// the temporary name of ours it was made under (a copy killed then leaves
// both), every name of it in the folder.
bool IsOwnFileIn(int dirFd, int fd);

// Opens the folder's file name for reading and writing, or for reading only
// when writable is false, without following a link at its end and without
// blocking on a pipe. Returns the descriptor, or -1 with state saying why
// (errno set for Failed).
int OpenOwnFile(int dirFd, const std::string& name, bool writable, TOwnFileState& state);

// Opens the folder's file name for reading only, a link at its end
// followed (from inside the folder): how a table that is a link or has a
// second name is read, never written. Never waits on a pipe in its place.
// -1 (errno set) unless it is a regular file.
int OpenFolderFileThrough(int dirFd, const std::string& name);

// The same where this user may not write it (its permissions, a read-only
// file system) and readOnlyWhenDenied is set: then opened for reading only.
// writable says which, and denied, when it is not, the errno of the write
// refused.
int OpenOwnFileAsAllowed(int dirFd, const std::string& name, bool readOnlyWhenDenied, bool& writable, int& denied,
                         TOwnFileState& state);

// Makes the folder's file name when nothing is there, or puts it in the
// place of something that is no file of its own (a link, a pipe, a file
// with a second name elsewhere): a new file beside it, filled by fill (its
// descriptor and name; raises EDbfError to give up), then moved into place.
// Programs doing so at once hold a lock on the folder while they look and
// move, so the second finds the first one's file and keeps it; a file of
// its own found there is kept unless replaceRegular is set (by a program
// that holds that file and found it damaged). A program that holds the
// folder's lock already (folderHeld) keeps every other out as it is.
// folder is the folder's path, for messages. Returns an empty text when a
// file of its own is there now, else why not, speaking of the file named
// (never of its temporary name); error, when given, is set to the errno of
// the failure (0 for one that is none, such as a folder in its place: then
// the text is "a folder is in its place"). A stop of the program (EDbfStopped)
// is raised, never told as a refusal.
std::string MakeOwnFile(int dirFd, const std::string& folder, const std::string& name,
                        const std::function<void(int fd, const std::string& name)>& fill,
                        bool replaceRegular = false, bool folderHeld = false, int* error = nullptr);

// A new file of the folder: made whole under a temporary name inside dirFd
// (FolderFileMode), filled by fill (its descriptor and temporary path;
// raises EDbfError to give up), then given name, in place of what is there
// when replace is set, else never over anything: false then, and nothing
// is left. The folder is flushed after. Raises EDbfError (EDbfDiskError for
// what the system refused) in words that speak of name, the temporary gone
// unless the program was stopped (as a killed program leaves it).
bool PutNewFile(int dirFd, const std::string& folder, const std::string& name,
                const std::function<void(int fd, const std::string& path)>& fill, bool replace);

// OpenOwnFileAsAllowed, and where nothing is there or no file of its own
// and make is set, an empty one made first (MakeOwnFile). -1 when none can
// be had.
int OpenOrMakeOwnFile(int dirFd, const std::string& folder, const std::string& name, bool make, bool folderHeld,
                      bool readOnlyWhenDenied, bool& writable);


} // namespace kelro
