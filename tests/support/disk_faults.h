#pragma once
// The table layer's writes under test: counted, and the Nth one failed as a
// full disk fails it or cut off as a killed program leaves it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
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

// A change's rows refused part way and their take-back refused too: the
// disk fills while the change writes its rows past the table's counted rows
// (at rowsAt, after their first pages), then refuses the cut that would
// take them away (EIO) and, with flagsFail, the deletion flags written over
// them where the cut fails. Installed with SetDbfDiskHook; Full and
// CutTried say that both came to pass.
struct TakeBackRefused {
    std::string Table;  // the table's path
    uint64_t RowsAt = 0;
    bool FlagsFail = false;
    bool Full = false, CutTried = false;

    TDbfDiskFault operator()(const TDbfDiskEvent& e)
    {
        TDbfDiskFault out;
        if (e.Path != Table)
            return out;
        if (!Full && e.Op == TDbfDiskOp::Write && e.Offset == RowsAt && e.Size > 4096) {
            Full = true;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = ENOSPC;
            out.Keep = BytesBeforeLastPage(e);
        } else if (Full && e.Op == TDbfDiskOp::Truncate) {
            CutTried = true;
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = EIO;
        } else if (Full && FlagsFail && e.Op == TDbfDiskOp::Write && e.Size == 1 && e.Offset >= RowsAt) {
            out.What = TDbfDiskFault::Action::Fail;
            out.Error = EIO;
        }
        return out;
    }
};

// Installs itself for its life: counts the writes and strikes at the Nth
// (from 1; 0 strikes nowhere). Operations lists what was seen. The moments a
// lock is let go or waited for, and the flushes of files, are no writes:
// they are neither counted nor struck here (StopAtUnlock strikes at the
// first; DiskRecording sees the flushes).
class DiskFaults {
public:
    explicit DiskFaults(int strikeAt = 0, DiskFault fault = DiskFault::FailOne) : at_(strikeAt), fault_(fault)
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            if (e.Op == TDbfDiskOp::Unlock || e.Op == TDbfDiskOp::Wait || e.Op == TDbfDiskOp::Flush)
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

// ---------------------------------------------------------------- what a power cut leaves

// Installs itself for its life: records, in their order, the writes (with
// their bytes), cuts and flushes of files and the changes of names, as the
// table layer makes them; nothing is struck.
class DiskRecording {
public:
    struct Step {
        TDbfDiskOp Op = TDbfDiskOp::Write;
        std::string File;  // the name in its folder
        uint64_t Offset = 0;
        std::vector<uint8_t> Bytes;
        bool Appends = false;  // at the file's end, wherever the writes kept leave it
    };
    DiskRecording()
    {
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            if (e.Op != TDbfDiskOp::Unlock && e.Op != TDbfDiskOp::Wait)
                Steps.push_back({e.Op, e.Path.substr(e.Path.find_last_of('/') + 1), e.Offset,
                                 std::vector<uint8_t>(e.Bytes.begin(), e.Bytes.end()), e.Appends});
            return TDbfDiskFault{};
        });
    }
    ~DiskRecording() { SetDbfDiskHook({}); }
    DiskRecording(const DiskRecording&) = delete;
    DiskRecording& operator=(const DiskRecording&) = delete;
    std::vector<Step> Steps;
};

using FileBytes = std::map<std::string, std::vector<uint8_t>>;

// Every state a power cut may leave of files that held start when the
// recorded steps began: cut after each step (none to all), each file holds
// its writes up to its last flush before the cut, and of its writes after
// that any subset (each applied whole, in its order; one that appends at
// the end the others kept leave), all subsets where a
// moment has at most `most` of them in all, else `most` of them spread
// evenly. Files in `durable` (whose contents no reader of a folder opened
// anew goes by) keep every write. A rename, link or removal in the steps is
// not modelled: the test is refused. each(state, cut) for every state.
inline size_t ForEachCrashState(const FileBytes& start, const std::vector<DiskRecording::Step>& steps,
                                const std::vector<std::string>& durable, size_t most,
                                const std::function<void(const FileBytes&, size_t cut)>& each)
{
    for (const DiskRecording::Step& s : steps)
        if (s.Op == TDbfDiskOp::Rename || s.Op == TDbfDiskOp::Link || s.Op == TDbfDiskOp::Remove)
            throw std::runtime_error("a change of names (" + s.File + ") is not modelled by the crash states");
    auto apply = [](std::vector<uint8_t>& b, const DiskRecording::Step& s) {
        if (s.Op == TDbfDiskOp::Truncate) {
            b.resize(size_t(s.Offset));
            return;
        }
        const uint64_t at = s.Appends ? b.size() : s.Offset;
        if (b.size() < at + s.Bytes.size())
            b.resize(size_t(at + s.Bytes.size()));
        std::copy(s.Bytes.begin(), s.Bytes.end(), b.begin() + long(at));
    };
    auto written = [](const DiskRecording::Step& s) {
        return s.Op == TDbfDiskOp::Write || s.Op == TDbfDiskOp::Truncate;
    };
    size_t states = 0;
    for (size_t cut = 0; cut <= steps.size(); ++cut) {
        // What each file surely holds, and the writes it may hold besides.
        FileBytes sure = start;
        std::vector<size_t> maybe;
        std::map<std::string, size_t> flushedUpTo;
        for (size_t i = 0; i < cut; ++i)
            if (steps[i].Op == TDbfDiskOp::Flush)
                flushedUpTo[steps[i].File] = i;
        for (size_t i = 0; i < cut; ++i) {
            const DiskRecording::Step& s = steps[i];
            if (!written(s))
                continue;
            const auto f = flushedUpTo.find(s.File);
            if ((f != flushedUpTo.end() && i < f->second) ||
                std::find(durable.begin(), durable.end(), s.File) != durable.end())
                apply(sure[s.File], s);
            else
                maybe.push_back(i);
        }
        const uint64_t subsets = maybe.size() >= 63 ? ~0ull : (1ull << maybe.size());
        const uint64_t taken = std::min<uint64_t>(subsets, most);
        for (uint64_t k = 0; k < taken; ++k) {
            // Spread evenly over all the subsets, the first and last among them.
            const uint64_t subset = taken == subsets ? k
                                    : taken == 1     ? subsets - 1
                                                     : k * ((subsets - 1) / (taken - 1));
            FileBytes state = sure;
            for (size_t j = 0; j < maybe.size(); ++j)
                if (subset >> j & 1)
                    apply(state[steps[maybe[j]].File], steps[maybe[j]]);
            each(state, cut);
            ++states;
        }
    }
    return states;
}

// Every regular file of a folder with its bytes: the files a recorded
// change starts from.
inline FileBytes FilesOf(const std::string& folder)
{
    FileBytes out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
        }
    return out;
}

// One number for a state of the files, for passing over a state already
// tried (many cuts leave the same files).
inline size_t HashOf(const FileBytes& state)
{
    size_t hash = 0;
    for (const auto& [name, bytes] : state)
        hash = hash * 1000003u ^ std::hash<std::string>()(name + std::string(bytes.begin(), bytes.end()));
    return hash;
}

} // namespace kelro::testsupport
