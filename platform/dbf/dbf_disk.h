#pragma once
// Every change the table layer makes on the disk goes through these few
// calls: writing bytes at an offset, flushing a file, cutting it, renaming
// and removing one. They raise EDbfError naming the file and the reason.
//
// One test point sits in front of them: a hook that sees each write before
// it happens and may fail it (as a full disk does) or stop the program in
// the middle of it (as a kill does). After a stop every later write of the
// process is refused as well, without touching the disk, until the hook is
// cleared: what is on the disk is then what a killed program leaves. The
// hook also sees the moment a change is over, just before its lock is let
// go (Unlock): a stop there is a program killed after its last write; and
// the moment a program begins to wait for another's lock (Wait), which it
// cannot change.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/dbf/dbf_error.h"

namespace kelro {

enum class TDbfDiskOp { Write, Truncate, Rename, Link, Remove, Unlock, Wait };

struct TDbfDiskEvent {
    TDbfDiskOp Op = TDbfDiskOp::Write;
    std::string Path;     // the file written (the source of a rename or link; the lock file)
    uint64_t Offset = 0;  // Write: where; Truncate: the new length
    size_t Size = 0;      // Write: how many bytes
};

struct TDbfDiskFault {
    enum class Action { Proceed, Fail, Stop };
    Action What = Action::Proceed;
    int Error = 0;    // Fail: the errno the write reports (ENOSPC when 0)
    size_t Keep = 0;  // Fail and Stop of a Write: bytes written before it ends
};

using TDbfDiskHook = std::function<TDbfDiskFault(const TDbfDiskEvent&)>;

// Installs the hook (an empty one removes it and ends a stop).
void SetDbfDiskHook(TDbfDiskHook hook);
// True after the hook stopped the program: nothing it does is seen.
bool DbfDiskStopped();

// Raised by every write once the hook has stopped the program.
class EDbfStopped : public EDbfError {
public:
    EDbfStopped() : EDbfError("the program was stopped while writing the tables") {}
};

namespace dbfdisk {
void WriteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes, const std::string& path);
// Data (and the length that goes with it) on the disk before the call returns.
void Flush(int fd, const std::string& path);
void Truncate(int fd, uint64_t length, const std::string& path);
void Rename(const std::string& from, const std::string& to);
// Renames within one folder (an open descriptor of it): the first replaces
// what is at `to` (the name itself, never a link's target); the second
// never replaces, and returns false when a file is at `to` already. Seen by
// the hook as Rename and Link.
void RenameAt(int dirFd, const std::string& from, const std::string& to);
bool RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to);
void Remove(const std::string& path);
// A change is over and the lock file's lock is about to be let go. Never
// raises (it runs as a lock is released); false when the program is stopped
// (by the hook now, or before), and the release must then write nothing.
bool Unlocking(const std::string& lockPath);
// The program begins to wait for the lock file's lock, which another holds
// (in line, when there is one).
void Waiting(const std::string& lockPath);
// The folder's list of names on the disk (after a rename or link).
void FlushFolder(const std::string& folder);
} // namespace dbfdisk

} // namespace kelro
