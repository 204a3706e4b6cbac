#pragma once
// Replacing a file in one step: the new contents go to a temporary file in
// the folder of the file they replace, which is then renamed over it, so a
// reader sees the old file or the new one, never half of either. Temporaries
// a crash left behind go when the same file is next saved.
//
// The file keeps what the user gave it: a symbolic link is written through to
// the file it names (the link stays a link), and an existing file keeps its
// permission bits (a 0600 file stays 0600). A new file gets 0644.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelro {

// A file that could not be written; the old file is as it was.
class EFileWrite : public std::runtime_error {
public:
    EFileWrite(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot write " + path + ": " + reason + "."), reason_(reason)
    {
    }
    // Why, without the file's name ("Permission denied").
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// The file a path finally names: symbolic links followed (also a link whose
// target does not exist yet); the path itself when it is no link. Raises
// EFileWrite for a loop of links.
std::string FinalTargetOf(const std::string& path);

// Writes bytes in place of path as described above. Raises EFileWrite with
// the reason; the old file (or its absence) is untouched then.
void SaveFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Our own temporary files: "." + the name of the file they will replace +
// ".kelro55-tmp-" + six letters or digits, in that file's folder. No other
// program makes such names, so a cleanup that keeps to the pattern never
// touches a file of the user's.
//
// Creates one beside target, open for writing (0600), and holds a lock on it
// until the descriptor is closed, so another copy of the program cleaning up
// leaves it alone while it is written. Returns the descriptor (-1 with errno
// set on failure) and its name in path.
int CreateTemporaryBeside(const std::string& target, std::string& path);
// True for a name of the pattern; with `forName` not empty, only for a
// temporary of the file of that name.
bool IsOurTemporaryName(const std::string& fileName, const std::string& forName = {});
// Removes the temporaries of ours in folder that no program is writing (a
// crash left them): those of the file named forName, or all when it is empty.
// Returns how many went.
int RemoveStaleTemporaries(const std::string& folder, const std::string& forName = {});

// The same inside a folder open as dirFd, by names alone, so no path that
// another user of a shared folder can change decides where the file goes:
// the temporary is made there without following a link and never over
// anything already under its name (its name is returned, without a folder).
int CreateTemporaryAt(int dirFd, const std::string& targetName, std::string& name);
int RemoveStaleTemporariesAt(int dirFd, const std::string& forName = {});
// The names of the folder open as dirFd, "." and ".." left out (none when it
// cannot be read).
std::vector<std::string> FileNamesAt(int dirFd);

} // namespace kelro
