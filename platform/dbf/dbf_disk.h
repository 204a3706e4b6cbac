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
// go (Unlock): a stop there is a program killed after its last write; the
// moment a program begins to wait for another's lock (Wait), which it
// cannot change; the flush of a file's writes (Flush), which it may stop or
// fail: a test that records the writes and flushes in their order can build
// what a power cut leaves (each file's writes since its last flush, in any
// subset); and the flush of a folder's names after a file was made, moved
// or removed in it (FlushFolder), which it may stop but not fail: a
// folder's flush is only ever tried.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/dbf/dbf_error.h"

namespace kelro {

enum class TDbfDiskOp { Write, Truncate, Rename, Link, Remove, Unlock, Wait, Flush, FlushFolder };

struct TDbfDiskEvent {
    TDbfDiskOp Op = TDbfDiskOp::Write;
    std::string Path;     // the file written (the source of a rename or link; the lock file; the folder)
    uint64_t Offset = 0;  // Write: where; Truncate: the new length
    size_t Size = 0;      // Write: how many bytes
    // Write: the bytes, for the life of the hook's call.
    std::span<const uint8_t> Bytes;
    // Write: the bytes go at the file's end, wherever that is when they land
    // (Offset: where this program found it just before).
    bool Appends = false;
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
// A second test point, apart from the writes: the moment just before a
// look at a table's header that guards a write (dbf_table_end.h), with the
// table's path. A test holds a program there while another, whose lock
// does not meet its own, changes the tables: what the look then finds.
// Empty: none.
void SetDbfLookHook(std::function<void(const std::string& path)> hook);
// True after the hook stopped the program: nothing it does is seen.
bool DbfDiskStopped();

// For tests: renames behave as on a file system that has no rename which
// refuses to replace (a network share answers EINVAL), so the way round it
// is taken: a second name, then the first one removed.
void SetDbfRenameNoReplaceMissing(bool missing);
bool DbfRenameNoReplaceMissing();

// A write the system refused: its errno besides the text.
class EDbfDiskError : public EDbfError {
public:
    EDbfDiskError(const std::string& what, int error) : EDbfError(what), error_(error) {}
    int Error() const { return error_; }

private:
    int error_;
};

// Raised by every write once the hook has stopped the program.
class EDbfStopped : public EDbfError {
public:
    EDbfStopped() : EDbfError("the program was stopped while writing the tables") {}
};

namespace dbfdisk {
void WriteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes, const std::string& path);
// Writes bytes at the end of the file open as fd, by a write that appends
// (the system puts them at the end as it is when they land, also through a
// FUSE view whose other side another mount is extending): never over bytes
// another program wrote there in the moment after this one looked. Only
// where the file ends at `at`; false (nothing written) where not. Where the
// system has no write that appends on its own, through a descriptor of its
// own opened for appending by the folder's file name (dirFd: the folder
// open), where that name still shows the file.
bool AppendAt(int dirFd, const std::string& name, int fd, uint64_t at, std::span<const uint8_t> bytes,
              const std::string& path);
// Data (and the length that goes with it) on the disk before the call returns.
void Flush(int fd, const std::string& path);
void Truncate(int fd, uint64_t length, const std::string& path);
// Renames within one folder (an open descriptor of it): the first replaces
// what is at `to` (the name itself, never a link's target); the second
// never replaces, and returns false when a file is at `to` already. Seen by
// the hook as Rename and Link, by the folder's path joined to from when
// folder is given. Where the file system has no rename that refuses to
// replace, the second gives the file its second name `to` and sets linked:
// `from` still names it, and the caller removes that name (RemoveAt) once
// its own descriptor of the file is closed (a network share keeps a file
// removed while open under a hidden name, a second name that would last).
void RenameAt(int dirFd, const std::string& from, const std::string& to, const std::string& folder = {});
bool RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to, bool* linked = nullptr,
                       const std::string& folder = {});
void Remove(const std::string& path);
// Removes the file and then flushes its folder's names: a removal that
// decides what the next program does (the end of a step it must not find
// still to do) is on the disk before the step after it.
void RemoveFlushed(const std::string& path);
// Removes the folder's name (the name itself, whatever it is but a
// folder); nothing there is no failure.
void RemoveAt(int dirFd, const std::string& name, const std::string& folder = {});
// A change is over and the lock file's lock is about to be let go. Never
// raises (it runs as a lock is released); false when the program is stopped
// (by the hook now, or before), and the release must then write nothing.
bool Unlocking(const std::string& lockPath);
// The program begins to wait for the lock file's lock, which another holds
// (in line, when there is one).
void Waiting(const std::string& lockPath);
// The program is about to look at the header of the table at path before
// a write (SetDbfLookHook).
void Looking(const std::string& path);
// The folder's list of names on the disk (after a rename or link), as far
// as its file system lets it be flushed; raises only once stopped.
void FlushFolder(const std::string& folder);
void FlushFolderAt(int dirFd, const std::string& folder);
} // namespace dbfdisk

} // namespace kelro
