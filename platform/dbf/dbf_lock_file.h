#pragma once
// The lock file of a folder of tables, ".kelro55-tables.lock": the file every
// program that uses the folder locks (dbf_folder.h), and what it holds.
//
// Its bytes: a mark, the number the file was made with (no earlier lock file
// of the folder had it), how many change log entries were ever written and a
// number the last change that wrote them drew, a change count per slot of
// table names, and the change log (dbf_change_log.h), a ring of entries.
// Every read is a read of its bytes, never through a mapping, which a file
// cut short by another tool would pull away.
//
// A whole lock file of ours is never replaced by us. One that is not (empty
// or short, as a copy or restore of the folder by another tool may leave
// it, not ours at all, or no regular file) holds nothing anyone needs: it is
// replaced in one step by a whole one, under its own exclusive lock and only
// while it still bears the name, so two programs mending it at once end on
// the same file. It is never opened through a link, nor taken with a second
// name (dbf_files.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dbf/dbf_change_log.h"

namespace kelro {

inline constexpr const char* DbfLockFileName = ".kelro55-tables.lock";

class TDbfLockFile {
public:
    explicit TDbfLockFile(std::string folder);
    ~TDbfLockFile();
    TDbfLockFile(const TDbfLockFile&) = delete;
    TDbfLockFile& operator=(const TDbfLockFile&) = delete;

    // The folder, open (its owner keeps it open): the file is opened inside it.
    void UseFolder(int dirFd) { dirFd_ = dirFd; }

    const std::string& Path() const { return path_; }
    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Open for writing: this program may change the tables.
    bool Writable() const { return writable_; }
    // Why there is no lock file open (a clause), when there is none.
    const std::string& Problem() const { return problem_; }

    // Opens the file, making it when there is none and replacing one that
    // is not a whole lock file of ours; on failure none is open and
    // Problem() says why and what to do. A file another program is mending
    // is waited for until waitEnd (not at all when it is unset). folderHeld:
    // this program holds the folder's own lock (no other copy makes a file
    // in it meanwhile). Returns true when the file open now is another than
    // the one open before: the counts read from that one say nothing of it.
    bool Open(std::optional<std::chrono::steady_clock::time_point> waitEnd, bool folderHeld);
    void Close();  // lets go of every lock on it

    // The name still shows the file open, a regular file.
    bool NameShowsIt() const;

    // What the file holds, read in one read.
    struct Header {
        uint64_t Generation = 0;
        uint64_t LogSequence = 0, LogStamp = 0;
        std::array<uint64_t, DbfCountSlots> Counts{};
    };
    // The whole header and the log; false when it is not a whole lock file.
    bool Read(Header& header, TDbfChangeLog& log) const;
    // The sequence, stamp and counts alone (a look without the lock).
    bool ReadCounts(Header& header) const;

    // Writes the counts of the slots from first to last, as counts holds
    // them, in one write (through the file: a network file system sends the
    // write before the lock is released). Raises EDbfError.
    void WriteCounts(const std::array<uint64_t, DbfCountSlots>& counts, size_t first, size_t last);
    // Writes log entries (Entries' bytes each, from ring position at, in
    // order, wrapping) and then the sequence and stamp. Raises EDbfError.
    void WriteLog(uint64_t at, const std::vector<uint8_t>& entries, uint64_t sequence, uint64_t stamp);

    // Why this program cannot change the tables though the file is open (it
    // is open for reading only): a clause (DbfFolderNotWritable's words).
    std::string NotWritableWhy(bool refused) const;

    // A number no earlier file or change drew.
    static uint64_t NewNumber();

private:
    bool Make(bool replaceRegular, bool folderHeld);
    enum class Replacement { Replaced, Moved, Held, Failed };
    Replacement Replace(int fd, bool folderHeld);

    std::string folder_;
    std::string path_;
    int dirFd_ = -1;
    int fd_ = -1;
    bool writable_ = false;
    int notWritable_ = 0;  // the errno of opening the file for writing
    std::string problem_;
    // The file open: which file, and the number it was made with.
    uint64_t device_ = 0, inode_ = 0, generation_ = 0;
    bool openedAny_ = false;
};

} // namespace kelro
