#pragma once
// The table layer's writes under test: counted, and the Nth one failed as a
// full disk fails it or cut off as a killed program leaves it.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dbf/dbf_disk.h"

namespace kelro::testsupport {

enum class DiskFault {
    FailOne,   // the Nth write reports "no space"; later ones go through
    DiskFull,  // the Nth write and every later one report "no space"
    Stop,      // the program stops in the Nth write
    // The Nth removal of a name (removals counted alone) is refused, as a
    // folder that forbids it refuses it (EACCES); all else goes through.
    RefuseRemoval,
};

inline const char* DiskFaultName(DiskFault f)
{
    switch (f) {
    case DiskFault::FailOne: return "FailOne";
    case DiskFault::DiskFull: return "DiskFull";
    case DiskFault::Stop: return "Stop";
    case DiskFault::RefuseRemoval: return "RefuseRemoval";
    }
    return "";
}

inline void PrintTo(DiskFault f, std::ostream* os)
{
    *os << DiskFaultName(f);
}

// A write cut off as the system cuts it when the program is killed: whole
// pages of the file written, the rest not (a write within one page is all or
// nothing).
inline size_t BytesBeforeLastPage(const TDbfDiskEvent& e)
{
    constexpr uint64_t kPage = 4096;
    if (e.Size == 0)
        return 0;
    const uint64_t end = e.Offset + e.Size;
    const uint64_t cut = (end - 1) / kPage * kPage;
    return cut > e.Offset ? size_t(cut - e.Offset) : 0;
}

// Installs itself for its life: counts the writes and strikes at the Nth
// (from 1; 0 strikes nowhere). Operations lists what was seen. The moments a
// lock is let go or waited for are no writes: they are neither counted nor
// struck here (StopAtUnlock strikes at the first).
class DiskFaults {
public:
    explicit DiskFaults(int strikeAt = 0, DiskFault fault = DiskFault::FailOne) : at_(strikeAt), fault_(fault)
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            if (e.Op == TDbfDiskOp::Unlock || e.Op == TDbfDiskOp::Wait)
                return TDbfDiskFault{};
            ++count_;
            Operations.push_back(e);
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Remove)
                ++removals_;
            if (fault_ == DiskFault::RefuseRemoval) {
                if (e.Op == TDbfDiskOp::Remove && removals_ == at_) {
                    struck_ = true;
                    out.What = TDbfDiskFault::Action::Fail;
                    out.Error = EACCES;
                }
                return out;
            }
            const bool strike = at_ > 0 && (count_ == at_ || (fault_ == DiskFault::DiskFull && count_ > at_));
            if (!strike)
                return out;
            struck_ = true;
            if (fault_ == DiskFault::Stop) {
                out.What = TDbfDiskFault::Action::Stop;
                out.Keep = BytesBeforeLastPage(e);
            } else {
                out.What = TDbfDiskFault::Action::Fail;
                out.Error = ENOSPC;
                // A full disk takes what fits in the space left: whole pages.
                out.Keep = BytesBeforeLastPage(e);
            }
            return out;
        });
    }
    ~DiskFaults() { SetDbfDiskHook({}); }
    DiskFaults(const DiskFaults&) = delete;
    DiskFaults& operator=(const DiskFaults&) = delete;

    int Count() const { return count_; }
    // The removals among them.
    int Removals() const { return removals_; }
    bool Struck() const { return struck_; }
    std::vector<TDbfDiskEvent> Operations;

private:
    int at_;
    DiskFault fault_;
    int count_ = 0;
    int removals_ = 0;
    bool struck_ = false;
};

// Installs itself for its life: the program is stopped (as a kill stops it)
// at the Nth time a change's lock is about to be let go, after every write
// of that change. Writes go through.
class StopAtUnlock {
public:
    explicit StopAtUnlock(int nth = 1) : at_(nth)
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            if (e.Op == TDbfDiskOp::Unlock && ++seen_ == at_) {
                out.What = TDbfDiskFault::Action::Stop;
                struck_ = true;
            }
            return out;
        });
    }
    ~StopAtUnlock() { SetDbfDiskHook({}); }
    StopAtUnlock(const StopAtUnlock&) = delete;
    StopAtUnlock& operator=(const StopAtUnlock&) = delete;
    bool Struck() const { return struck_; }

private:
    int at_;
    int seen_ = 0;
    bool struck_ = false;
};

// For its life, renames behave as on a file system that has no rename
// which refuses to replace (a network share answers EINVAL): the table
// layer gives a file its second name, then removes the first.
class WithoutNoReplaceRename {
public:
    explicit WithoutNoReplaceRename(bool missing = true) : old_(DbfRenameNoReplaceMissing())
    {
        SetDbfRenameNoReplaceMissing(missing);
    }
    ~WithoutNoReplaceRename() { SetDbfRenameNoReplaceMissing(old_); }
    WithoutNoReplaceRename(const WithoutNoReplaceRename&) = delete;
    WithoutNoReplaceRename& operator=(const WithoutNoReplaceRename&) = delete;

private:
    bool old_;
};

// Installs itself for its life: counts the times the program begins to wait
// for another's lock, and runs onWait (when set) each time.
class WaitsSeen {
public:
    WaitsSeen()
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            if (e.Op == TDbfDiskOp::Wait) {
                ++count_;
                if (OnWait)
                    OnWait();
            }
            return TDbfDiskFault{};
        });
    }
    ~WaitsSeen() { SetDbfDiskHook({}); }
    WaitsSeen(const WaitsSeen&) = delete;
    WaitsSeen& operator=(const WaitsSeen&) = delete;
    int Count() const { return count_; }
    std::function<void()> OnWait;

private:
    int count_ = 0;
};

} // namespace kelro::testsupport
