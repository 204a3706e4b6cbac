#include "platform/dbf/dbf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/dates/clock.h"
#include "platform/atomic_file.h"
#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_clock.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_rows_still.h"

namespace kelro {

namespace fs = std::filesystem;

namespace {

// The open files of this process by their full path. A copy made by fork
// shares their locks with its parent: it opens its own.
struct OpenFile {
    std::weak_ptr<TDbfFile> file;
    pid_t owner = 0;
};

std::map<std::string, OpenFile>& OpenFiles()
{
    static std::map<std::string, OpenFile> files;
    return files;
}

std::string FileKey(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return p.string();
}

std::string Why() { return std::strerror(errno); }

// Pages of a range put in place for writing in one call (Linux 5.14 on; on
// an older system the call fails and the pages come as they are touched).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

uint64_t FileSize(int fd, const std::string& what)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EDbfError("cannot read " + what + ": " + Why());
    return uint64_t(st.st_size);
}

// Reads n bytes at offset into out; fewer when the file is shorter.
size_t ReadAt(int fd, uint64_t offset, uint8_t* out, size_t n, const std::string& what)
{
    const ssize_t got = dbfbytes::ReadUpTo(fd, offset, out, n);
    if (got < 0)
        throw EDbfError("cannot read " + what + ": " + Why());
    return size_t(got);
}

// A table written anew bears a stamp no table bore before (with the mark
// it carries, if any): a redo record written for any earlier state of it,
// or of the table it replaces, never binds to it.
TDbfChangeMark PutNewStamp(std::vector<uint8_t>& header, std::optional<uint32_t> carriedFirst,
                           TDbfCutShortWhy why = TDbfCutShortWhy::RecordGone, uint16_t nameCheck = 0)
{
    const TDbfChangeMark mark{carriedFirst.has_value(), TDbfLockFile::NewNumber(),
                              carriedFirst.value_or(0),    carriedFirst.has_value(),
                              why,                         carriedFirst ? nameCheck : uint16_t(0)};
    const std::vector<uint8_t> bytes = EncodeDbfChangeMark(mark, header.data());
    std::copy(bytes.begin(), bytes.end(), header.begin() + long(DbfChangeMarkAt));
    return mark;
}

// Rows a pack removes from past a table's count, kept as they were in a
// table of their own beside it, in its layout and code page: the table
// named stem-uncounted.dbf ("Accnts-uncounted.dbf"), or with a number after
// it where that name is taken, which a dBASE program can open to show them
// or take them back. Whole rows only (a part of one that no program
// finished is no row); a row whose first byte is no deletion flag is kept
// flagged deleted, so that the table can be read. Its name; empty where no
// whole row was there.
std::string KeepRowsAside(int dir, const std::string& folder, const std::string& name,
                          const TDbfStructure& structure, std::span<const uint8_t> past, size_t recordSize)
{
    const size_t whole = recordSize == 0 ? 0 : past.size() / recordSize;
    if (whole == 0)
        return {};
    std::vector<uint8_t> file = structure.EncodeHeader(uint32_t(whole), Today());
    PutNewStamp(file, std::nullopt);
    const size_t rowsAt = file.size();
    file.insert(file.end(), past.begin(), past.begin() + long(whole * recordSize));
    for (size_t r = 0; r < whole; ++r)
        if (uint8_t& flag = file[rowsAt + r * recordSize]; flag != ' ' && flag != '*')
            flag = '*';
    file.push_back(DbfEndOfFile);
    const std::string stem = name.substr(0, name.find_last_of('.'));
    for (int n = 1; n <= 99; ++n) {
        const std::string candidate = stem + "-uncounted" + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".dbf";
        if (FindFileNoCaseAt(dir, candidate))
            continue;
        if (PutNewFile(dir, folder, candidate, [&](int fd, const std::string& path) {
                dbfdisk::WriteAt(fd, 0, file, path);
                dbfdisk::Flush(fd, path);
            }, false))
            return candidate;
    }
    throw EDbfError("the rows after its last one could not be kept beside it: every name " + stem +
                    "-uncounted.dbf to " + stem + "-uncounted-99.dbf is taken");
}

} // namespace

std::shared_ptr<TDbfFile> TDbfFile::Open(const std::string& path, TDbfShare share)
{
    const std::string key = FileKey(path);
    auto& files = OpenFiles();
    if (auto it = files.find(key); it != files.end() && it->second.owner == ::getpid()) {
        if (auto open = it->second.file.lock()) {
            if (share == TDbfShare::Exclusive || open->share_ == TDbfShare::Exclusive)
                throw EDbfError("The table " + path + " is in use" +
                                std::string(share == TDbfShare::Exclusive ? " and cannot be opened exclusively"
                                                                          : " exclusively") +
                                ". Close the windows that use " + DbfWords().Database + " and try again.");
            return open;
        }
    }

    std::shared_ptr<TDbfFile> f(new TDbfFile());
    f->path_ = path;
    f->key_ = key;
    f->share_ = share;
    f->name_ = FileNameOf(path);
    f->slot_ = TDbfFolder::SlotOf(f->name_);
    f->nameHash_ = TDbfFolder::NameHash(f->name_);
    f->folder_ = TDbfFolder::For(FolderOf(path));
    // A pack elsewhere may put a new file in the name's place between our
    // open and our lock: the lock must be on the file the name holds.
    for (int attempt = 0;; ++attempt) {
        // Never written through a link: whoever can write a shared folder
        // could point one at a file of another user, or give a file of
        // another user a second name in it. Such a table is read (through the
        // link) but not written; a table is written only as the folder's own
        // file, opened inside the folder by its name.
        const int dir = f->folder_->Dir();
        f->fd_ = dir >= 0 ? ::openat(dir, f->name_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        f->readOnlyWhy_.clear();
        if (f->fd_ < 0 && (dir < 0 || errno == EACCES || errno == EROFS || errno == EPERM || errno == ELOOP)) {
            f->readOnlyWhy_ = dir >= 0 && errno == ELOOP
                                  ? "The table " + path +
                                        " is a link to another file, which is not written through. Nothing was "
                                        "changed. To save to it, put the table itself into the folder in the link's "
                                        "place."
                                  : "The table " + path + " is read-only (" + Why() + "). Nothing was changed.";
            // A link is followed here, from inside the folder all the same;
            // a pipe in the table's place never keeps the open waiting.
            f->fd_ = dir >= 0 ? OpenFolderFileThrough(dir, f->name_)
                              : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (f->fd_ < 0 && errno == EISDIR)
                throw EDbfError("cannot open the table " + path + ": it is not a file.");
        }
        if (f->fd_ < 0)
            throw EDbfError("cannot open the table " + path + ": " + Why());
        struct stat st {};
        if (::fstat(f->fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(f->fd_);
            f->fd_ = -1;
            throw EDbfError("cannot open the table " + path + ": it is not a file.");
        }
        // A second name is looked for at each change (CheckWritable), not
        // here: a copy making the table on a file system without a rename
        // that refuses to replace gives it one for a moment.
        const int lock = (share == TDbfShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        while (::flock(f->fd_, lock) != 0) {
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                throw EDbfInUse(share == TDbfShare::Exclusive
                                    ? "Another user of " + DbfWords().Database + " has it open (the table " + path +
                                          " is in use by another copy of the program). Ask the others to close " +
                                          DbfWords().OthersClose + ", and try again."
                                    : "Another user of " + DbfWords().Database + " is " + DbfWords().Packing +
                                          " it (the table " + path +
                                          " is held for that by another copy of the program). Try again when that is "
                                          "finished.");
            throw EDbfError("cannot lock the table " + path + ": " + Why());
        }
        struct stat held {}, named {};
        if (::fstat(f->fd_, &held) != 0)
            throw EDbfError("cannot read " + path + ": " + Why());
        const int looked = dir >= 0 ? ::fstatat(dir, f->name_.c_str(), &named, 0) : ::stat(path.c_str(), &named);
        if (looked == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            f->device_ = uint64_t(held.st_dev);
            f->inode_ = uint64_t(held.st_ino);
            break;
        }
        ::close(f->fd_);
        f->fd_ = -1;
        if (attempt == 10)
            throw EDbfError("The table " + path + " keeps being replaced by another program.");
    }
    {
        // Not while another program is half way through a change.
        TDbfReadLock read(f->folder_);
        f->seenChanges_ = f->folder_->LockedChangeCount(f->slot_);
        f->Load(path);
    }
    f->folder_->Attach(f.get());
    files[key] = {f, ::getpid()};
    return f;
}

void TDbfFile::Create(const std::string& path, const TDbfStructure& structure)
{
    const std::string folderPath = FolderOf(path), name = FileNameOf(path);
    const std::shared_ptr<TDbfFolder> folder = TDbfFolder::For(folderPath);
    const int dir = folder->Dir();
    if (dir < 0)
        throw EDbfError("The table " + path + " was not created: " + Why());
    if (FindFileNoCaseAt(dir, name))
        throw EDbfError("The table " + path + " was not created: a file of that name exists already.");
    std::vector<uint8_t> bytes = structure.EncodeHeader(0, Today());
    PutNewStamp(bytes, std::nullopt);
    bytes.push_back(DbfEndOfFile);
    try {
        // Made whole under a name of our own, then given its name in one
        // step: an interrupted creation leaves no table, never a short one.
        const bool made = PutNewFile(dir, folderPath, name,
                                     [&](int fd, const std::string& temporary) {
                                         dbfdisk::WriteAt(fd, 0, bytes, temporary);
                                         dbfdisk::Flush(fd, temporary);
                                     },
                                     false);
        if (!made)
            throw EDbfError("a file of that name exists already");
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        throw EDbfError("The table " + path + " was not created: " + e.what());
    }
    // The index of an older table of this name would describe other rows.
    DeleteFilesNoCaseAt(dir, folderPath, fs::path(name).stem().string() + ".nsx");
}

TDbfFile::~TDbfFile()
{
    if (folder_)
        folder_->Detach(this);
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
    auto& files = OpenFiles();
    if (auto it = files.find(key_); it != files.end() && it->second.owner == ::getpid() && it->second.file.expired())
        files.erase(it);
}

std::string TDbfFile::Name() const
{
    return name_;
}

void TDbfFile::Load(const std::string& what)
{
    // The header first (at most 64 KiB), then the records straight into
    // their buffer: a table of 100,000 rows is read once, not copied.
    const uint64_t size = FileSize(fd_, what);
    std::vector<uint8_t> header(size_t(std::min<uint64_t>(size, 0x10000)));
    header.resize(ReadAt(fd_, 0, header.data(), header.size(), what));
    TDbfHeader h = DecodeDbfHeader(header, size, what);
    structure_ = std::make_shared<const TDbfStructure>(std::move(h.Structure));
    headerSize_ = h.HeaderSize;
    recordSize_ = structure_->RecordSize();
    count_ = h.RecordCount;
    NoteMark(h.Mark);
    // Read straight in: the allocator hands a table opened again the memory
    // of the one closed before, already in place, which putting it in
    // place again would only walk through.
    Reserve(count_, false);
    for (uint32_t first = 0; first < count_; first += kBlockRecords) {
        const size_t n = size_t(std::min(kBlockRecords, count_ - first)) * recordSize_;
        if (ReadAt(fd_, headerSize_ + uint64_t(first) * recordSize_, RecordAt(first), n, what) != n)
            throw EDbfError(what + " is not a dBASE table that can be read: the file ends before its last record.");
    }
    deleted_.clear();
    for (uint32_t r = 0; r < count_; ++r) {
        const uint8_t flag = *RecordAt(r);
        if (flag != ' ' && flag != '*')
            throw EDbfError(what + " is not a dBASE table that can be read: record " + std::to_string(r + 1) +
                            " has no deletion mark.");
        if (flag == '*')
            deleted_.insert(deleted_.end(), r);
    }
}

void TDbfFile::Reserve(uint32_t count, bool ahead)
{
    const size_t blocks = (size_t(count) + kBlockRecords - 1) >> kBlockShift;
    while (blocks_.size() < blocks)
        blocks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[size_t(kBlockRecords) * recordSize_]));
    // The memory of the rows to come is put in place ahead, some pages at a
    // time, in one call: on some virtual machines the first touch of each
    // page costs more than reading that page of the table, and the rows
    // another program appends would pay it at every catch-up. The range is
    // taken out to whole pages, all of them our own memory.
    if (count <= ready_)
        return;
    if (!ahead) {
        ready_ = count;
        return;
    }
    const uint64_t more = std::max<uint64_t>(1, (uint64_t(1) << 18) / recordSize_);
    const uint64_t want = std::min<uint64_t>(uint64_t(blocks_.size()) * kBlockRecords, count + more);
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    for (uint64_t r = ready_; r < want;) {
        const size_t b = size_t(r >> kBlockShift);
        const uint64_t end = std::min<uint64_t>(want, (uint64_t(b) + 1) << kBlockShift);
        const uintptr_t from = reinterpret_cast<uintptr_t>(blocks_[b].get() + (r & (kBlockRecords - 1)) * recordSize_);
        const uintptr_t to =
            reinterpret_cast<uintptr_t>(blocks_[b].get() + ((end - 1) % kBlockRecords + 1) * recordSize_);
        const uintptr_t start = from / page * page;
        ::madvise(reinterpret_cast<void*>(start), size_t((to + page - 1) / page * page - start), kPopulateWrite);
        r = end;
    }
    ready_ = want;
}

uint8_t* TDbfFile::RecordAt(uint32_t recNo)
{
    return blocks_[recNo >> kBlockShift].get() + size_t(recNo & (kBlockRecords - 1)) * recordSize_;
}

std::span<const uint8_t> TDbfFile::Record(uint32_t recNo) const
{
    if (recNo >= count_)
        throw EDbfError("record " + std::to_string(recNo + 1) + " is not in " + Name());
    return {blocks_[recNo >> kBlockShift].get() + size_t(recNo & (kBlockRecords - 1)) * recordSize_, recordSize_};
}

// ------------------------------------------------------------------ other programs' changes

bool TDbfFile::Refresh()
{
    if (!folder_ || folder_->Exclusive() || folder_->ChangeCountAt(slot_) == seenChanges_)
        return true;
    try {
        // Not waiting: another program holds the folder for a change, and
        // the records as they were before it are whole. The next move looks
        // again; a change of ours reads them under its lock in any case.
        // Every table of the folder catches up at once: a change seldom
        // writes one alone, and the log is weighed against all of them.
        TDbfReadLock read(folder_, false);
        folder_->CatchUpAll();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        return false;
    }
    return true;
}

TDbfCatchUp TDbfFile::PlanCatchUp(uint64_t count, const TDbfChangeLog* log)
{
    TDbfCatchUp plan;
    // A program that wrote without counting (another dBASE program, or a
    // build of ours that counted only at its end and was killed before)
    // still moved the header's record count: appending from ours would
    // write over its rows.
    uint8_t head[DbfHeaderStartBytes];
    const bool readable = ReadAt(fd_, 0, head, sizeof head, path_) == sizeof head;
    const uint32_t records = readable ? NoteHeader(head).Records : 0;
    if (count == seenChanges_ && readable && records == count_)
        return plan;
    plan.Needed = true;
    plan.Whole = true;
    if (!log || !readable || count == seenChanges_ || records < count_) {
        // Records gained with no change counted: written by a change the
        // log cannot hold.
        plan.AtOdds = log && readable && count == seenChanges_;
        return plan;
    }
    // Another program of ours changed the table: the log says which records
    // it wrote, and only those (and any it appended) are read. Further
    // behind than the log reaches, or after a change it lacks, all are.
    const auto changed = log->ChangedSince(slot_, nameHash_, seenChanges_, count);
    if (!changed)
        return plan;
    // The records the table gained must be exactly those the log lists past
    // its old end: any other, or one listed and not there, was written by a
    // change the log does not hold.
    uint64_t listedEnd = count_;
    bool gapless = true;
    for (const TDbfRecordRange& r : *changed) {
        const uint64_t first = r.First, end = uint64_t(r.First) + r.Count;
        if (end <= count_)
            continue;
        if (std::max<uint64_t>(first, count_) > listedEnd)
            gapless = false;
        listedEnd = std::max(listedEnd, end);
    }
    if (!gapless || listedEnd != records) {
        plan.AtOdds = true;
        return plan;
    }
    plan.Whole = false;
    plan.Ranges = *changed;
    return plan;
}

void TDbfFile::CatchUp(const TDbfCatchUp& plan, uint64_t count)
{
    if (plan.Whole)
        ReadRecords(std::nullopt);
    else
        ReadRecords(plan.Ranges);
    seenChanges_ = count;
}

TDbfHeaderStart TDbfFile::NoteHeader(const uint8_t* head)
{
    const TDbfHeaderStart start = DecodeDbfHeaderStart({head, DbfHeaderStartBytes});
    NoteMark(start);
    return start;
}

void TDbfFile::NoteMark(const TDbfHeaderStart& start)
{
    mark_ = start.Mark();
}

void TDbfFile::LetGoMark(const TDbfChangeMark& mark)
{
    if (!(mark_ == mark) || !mark.Unfinished)
        return;
    CheckWritable();
    DbfLetGoMark(fd_, path_);
    mark_.Unfinished = false;
}

std::optional<uint32_t> TDbfFile::RecordNamedBy(const TDbfChangeMark& mark) const
{
    if (mark.First >= count_)
        return std::nullopt;
    if (mark.NameCheck != 0 && NameCheckOf(Record(mark.First)) != mark.NameCheck)
        return std::nullopt;  // another record in its place
    return mark.First;
}

uint16_t TDbfFile::NameCheckOf(std::span<const uint8_t> record) const
{
    return DbfNameCheck(record.subspan(structure_->Offset(0), structure_->Field(0).Width));
}

void TDbfFile::ReadRecords(const std::optional<std::vector<TDbfRecordRange>>& ranges)
{
    // Only the records that differ change here, and with them their keys:
    // after another program's save the tags are not built again.
    uint8_t head[DbfHeaderStartBytes];
    if (ReadAt(fd_, 0, head, sizeof head, path_) != sizeof head)
        throw EDbfError(path_ + " is not a dBASE table that can be read: the file is shorter than a table header.");
    const TDbfHeaderStart start = NoteHeader(head);
    const uint32_t count = start.Records;
    const size_t headerSize = start.HeaderSize;
    const size_t recordSize = start.RecordSize;
    if (headerSize != headerSize_ || recordSize != recordSize_ || count < count_ ||
        start.CodePageMark != structure_->CodePageMark())
        throw EDbfError("The table " + path_ + " was rewritten by another program while it was open. Close the "
                        "windows that use it and open them again.");
    if (uint64_t(headerSize_) + uint64_t(count) * recordSize_ > FileSize(fd_, path_))
        throw EDbfError(path_ + " is not a dBASE table that can be read: the file ends before its last record.");
    // The records listed that exist, and every record appended since.
    std::vector<TDbfRecordRange> read;
    if (!ranges) {
        read.push_back({0, count});
    } else {
        for (const TDbfRecordRange& r : *ranges)
            if (r.First < count_)
                read.push_back({r.First, std::min<uint32_t>(r.Count, count_ - r.First)});
        if (count > count_)
            read.push_back({count_, count - count_});
    }
    bool changed = count != count_;
    std::vector<uint8_t> block;
    const uint32_t old = count_;
    Reserve(count);
    for (const TDbfRecordRange& range : read) {
        for (uint32_t first = range.First; first < range.First + range.Count; first += kBlockRecords) {
            const uint32_t n = std::min(kBlockRecords, range.First + range.Count - first);
            const size_t bytes = size_t(n) * recordSize_;
            block.resize(bytes);
            if (ReadAt(fd_, OffsetOf(first), block.data(), bytes, path_) != bytes)
                throw EDbfError(path_ +
                                " is not a dBASE table that can be read: the file ends before its last record.");
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t* rec = block.data() + size_t(i) * recordSize_;
                if (rec[0] != ' ' && rec[0] != '*')
                    throw EDbfError(path_ + " is not a dBASE table that can be read: record " +
                                    std::to_string(first + i + 1) + " has no deletion mark.");
            }
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t r = first + i;
                const uint8_t* rec = block.data() + size_t(i) * recordSize_;
                if (r < old) {
                    if (std::memcmp(RecordAt(r), rec, recordSize_) == 0)
                        continue;
                    Unkey(r);
                }
                std::memcpy(RecordAt(r), rec, recordSize_);
                count_ = std::max(count_, r + 1);
                Key(r);
                changed = true;
            }
        }
    }
    count_ = count;
    if (changed)
        ++version_;
}

// ------------------------------------------------------------------ writing

void TDbfFile::CheckWritable()
{
    if (ReadOnly())
        throw EDbfError(readOnlyWhy_);
    if (!folder_->Exclusive())
        throw EDbfError("the table " + path_ + " was written without the lock of its folder");
    if (checkedUnder_ == folder_->LockSerial())
        return;
    // The file open here is written only while the folder's name for it
    // shows it, as a file of its own: another tool may have moved it out of
    // the folder and put a link or another file in its place.
    struct stat named {};
    const int dir = folder_->Dir();
    if (dir < 0 || ::fstatat(dir, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        uint64_t(named.st_dev) != device_ || uint64_t(named.st_ino) != inode_)
        throw EDbfError("The table " + path_ +
                        " was moved or replaced by another program while it was open, and is not written. Nothing "
                        "was changed. Close the windows that use " +
                        DbfWords().Database + " and open them again.");
    if (named.st_nlink != 1 && !IsOwnFileIn(dir, fd_))
        throw EDbfError("The table " + path_ +
                        " has a second name elsewhere (a hard link), perhaps as a file of another user; it is not "
                        "written. Nothing was changed. To save to it, put a copy of it in its place, as a file of its "
                        "own.");
    checkedUnder_ = folder_->LockSerial();
}

void TDbfFile::CheckRoomFor(uint64_t records) const
{
    struct statvfs vfs {};
    if (::fstatvfs(fd_, &vfs) != 0)
        return;  // cannot tell: the writes will say
    const uint64_t free = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    // Besides the rows: the header, the redo record and the blocks a file
    // system takes for its own.
    const uint64_t need = records * recordSize_ + 64 * 1024;
    if (free < need)
        throw EDbfError("There is no room on the disk of " + path_ + " for " + std::to_string(records) +
                        " more rows (" + std::to_string((need + 1023) / 1024) + " KB are needed, " +
                        std::to_string(free / 1024) + " KB are free). Nothing was changed; make room on the disk "
                        "and try again.");
}

void TDbfFile::BeforeWrite()
{
    CheckWritable();
    folder_->Written(this);
    if (!staleIndexGone_) {
        DeleteFilesNoCaseAt(folder_->Dir(), FolderOf(path_), fs::path(Name()).stem().string() + ".nsx");
        staleIndexGone_ = true;
    }
}

void TDbfFile::PutBackHeader(const uint8_t* was, const uint8_t* written)
{
    try {
        uint8_t now[7];
        if (!dbfbytes::ReadAll(fd_, 1, now, sizeof now))
            return;
        // Some first bytes this program's, the rest as they were: a write
        // that stopped part way (a network client failing it with EIO), or
        // a whole one. Anything else is another program's.
        size_t ours = 0;
        while (ours < sizeof now && now[ours] == written[ours])
            ++ours;
        for (size_t i = ours; i < sizeof now; ++i)
            if (now[i] != was[1 + i])
                return;
        if (std::memcmp(now, was + 1, sizeof now) != 0)
            dbfdisk::WriteAt(fd_, 1, {was + 1, sizeof now}, path_);
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // The next opening reads the count as the disk has it: it cuts no
        // rows, counted or not.
    }
}

void TDbfFile::Unkey(uint32_t recNo)
{
    if (Deleted(recNo)) {
        deleted_.erase(recNo);
        return;
    }
    for (auto& tag : tags_)
        tag->Items.erase({tag->Expression.Key(Record(recNo)), recNo});
}

void TDbfFile::Key(uint32_t recNo)
{
    if (Deleted(recNo)) {
        deleted_.insert(recNo);
        return;
    }
    for (auto& tag : tags_)
        tag->Items.insert({tag->Expression.Key(Record(recNo)), recNo});
}

void TDbfFile::AwaitRowsCounted()
{
    if (const uint64_t rows = AwaitCounted()) {
        // Found from now on: a pack the user asks for removes them once they
        // have stayed as they are for a minute since.
        if (const std::optional<TDbfRowsPastLook> look = DbfLookPastRecords(fd_, OffsetOf(count_)))
            DbfRowsStillFor(StillKey(), *look);
        throw EDbfRowsUncounted(DbfRowsPastText(path_, rows, count_, "Nothing was saved."));
    }
}

uint64_t TDbfFile::AwaitCounted()
{
    // Counted meanwhile: read again whole (a program of ours whose lock does
    // not meet this one's may have rewritten rows as well).
    return DbfAwaitCounted(fd_, path_, headerSize_, recordSize_, [this] { return count_; },
                           [this] {
                               ReadRecords(std::nullopt);
                               seenChanges_ = DbfCountUnseen;
                           });
}

uint32_t TDbfFile::Append(std::span<const TDbfRecord> records)
{
    TDbfTransaction lock(folder_);
    BeforeWrite();
    if (records.empty())
        return count_;
    if (folder_->NamesTable(name_)) {
        // A table of the folder's own: the rows are named by a record of
        // the journal before they are written past the count, as a change
        // that only appends (dbf_change_write.h).
        TDbfChange change;
        const uint32_t first = change.Append(*this, records);
        change.Commit();
        return first;
    }
    AwaitRowsCounted();
    if (uint64_t(count_) + records.size() > 0xFFFFFFFFull)
        throw EDbfError("The table " + path_ + " cannot hold more records.");
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * recordSize_ + 1);
    for (const TDbfRecord& r : records) {
        if (r.Bytes().size() != recordSize_)
            throw EDbfError("a record of another table was given to " + Name());
        bytes.insert(bytes.end(), r.Bytes().begin(), r.Bytes().end());
    }
    bytes.push_back(DbfEndOfFile);
    const uint32_t first = count_;
    const uint32_t count = count_ + uint32_t(records.size());
    // Each step is taken where the header, looked at again just before,
    // says the records end: a program that appended meanwhile without
    // meeting our lock has the append refused, never written over.
    std::array<uint8_t, DbfHeaderStartBytes> was{};
    NeedCountUnmoved(0, was.data());
    folder_->Touched(this, {first, uint32_t(records.size())});
    NoteAppending();
    // The records are on the disk before the header counts them: a failure
    // (or a crash) in between leaves the old count, which still ends where
    // the old records end. A failure takes back what this program wrote,
    // and only that. The end mark goes after them where the file ends when
    // it lands: a copy whose lock does not meet ours that appended in the
    // moment after the look finds whole rows over its own, never an end
    // mark in place of a row's deletion flag.
    const TDbfNamedRows mine{OffsetOf(first), bytes.size() - 1, bytes, 0, false};
    auto takeBack = [&] {
        try {
            DbfTakeBackOwnRows(fd_, path_, mine, true);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // Past the count: no reader that goes by it sees them.
        }
    };
    try {
        dbfdisk::WriteAt(fd_, OffsetOf(first), {bytes.data(), bytes.size() - 1}, path_);
        AppendEndMark(OffsetOf(count));
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        takeBack();
        throw;
    }
    // Never a count of rows no longer in the file.
    NeedCountUnmoved(OffsetOf(count), was.data());
    uint8_t counted[7];
    PutDbfUpdateDate(counted, Today());
    dbfbytes::SetLE(&counted[3], count, 4);
    try {
        dbfdisk::WriteAt(fd_, 1, counted, path_);
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // A refusal is a change of nothing: the header goes back to what it
        // was wherever it holds this program's write (or any first part of
        // it, the rest as it was), also where the write reached it whole
        // and only its flush failed; then the rows go.
        PutBackHeader(was.data(), counted);
        takeBack();
        throw;
    }
    Reserve(count);
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(RecordAt(first + uint32_t(i)), records[i].Bytes().data(), recordSize_);
    count_ = count;
    ++version_;
    for (uint32_t r = first; r < count_; ++r)
        Key(r);
    return first;
}

void TDbfFile::Update(uint32_t recNo, const TDbfRecord& record)
{
    TDbfTransaction lock(folder_);
    if (record.Bytes().size() != recordSize_)
        throw EDbfError("a record of another table was given to " + Name());
    NeedUndeleted(recNo);
    std::vector<uint8_t> bytes(record.Bytes().begin(), record.Bytes().end());
    bytes[0] = ' ';
    TDbfChange change;
    change.Put(*this, recNo, bytes);
    change.Commit();
}

void TDbfFile::NeedUndeleted(uint32_t recNo) const
{
    if (Deleted(recNo))
        throw EDbfError("The row of " + Name() +
                        " being saved was deleted meanwhile (by another window or another program); the change "
                        "was not saved.");
}

void TDbfFile::Delete(uint32_t recNo)
{
    TDbfTransaction lock(folder_);
    if (Deleted(recNo))
        return;
    TDbfChange change;
    change.SetDeleted(*this, recNo, true);
    change.Commit();
}

void TDbfFile::NeedCountUnmoved(uint64_t rowsEnd, uint8_t* raw)
{
    if (const std::optional<TDbfTableChange> what = DbfLookAgain(fd_, path_, {count_, std::nullopt, 0}, raw))
        ChangedMeanwhile(*what, false);
    if (const std::optional<TDbfTableChange> what = NamedFileChange(rowsEnd))
        ChangedMeanwhile(*what, false);
}

void TDbfFile::NoteAppending()
{
    if (appendedUnder_ != folder_->LockSerial()) {
        appendedUnder_ = folder_->LockSerial();
        appendedFrom_ = count_;
    }
}

void TDbfFile::AppendEndMark(uint64_t at)
{
    // Readers go by the count, or read to the file's end where the mark is
    // missing: a mark that cannot be written (no room for one byte) leaves
    // the change as it is, and a copy that finishes a change puts it back.
    try {
        DbfAppendEndMark(folder_->Dir(), name_, fd_, at, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
    }
}

std::optional<uint64_t> TDbfFile::NamedFileSize() const
{
    struct stat named {};
    const int dir = folder_->Dir();
    if (dir >= 0 && ::fstatat(dir, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
        uint64_t(named.st_dev) == device_ && uint64_t(named.st_ino) == inode_)
        return uint64_t(named.st_size);
    return std::nullopt;
}

void TDbfFile::ChangedMeanwhile(TDbfTableChange what, bool written)
{
    // Read again whole at the next lock.
    seenChanges_ = DbfCountUnseen;
    const std::string how = what == TDbfTableChange::Count
                                ? Name() + " holds another number of rows than when this one locked it"
                            : what == TDbfTableChange::RowsGone
                                ? "the rows this one wrote after the last row of " + Name() +
                                      " are no longer in the file"
                            : what == TDbfTableChange::RowsOver
                                ? "it wrote rows of its own over the rows this one wrote after the last row of " +
                                      Name()
                            : what == TDbfTableChange::RowsPast
                                ? "it is adding rows to " + Name() + " after its last one, and has not counted them yet"
                            : what == TDbfTableChange::Header
                                ? Name() + " was written by another program since this one locked it"
                                : "the name " + Name() + " shows another file than when this one locked it";
    // Where some of the change was written, what became of it is the
    // change's to say (TDbfChangeWrite).
    if (written)
        throw EDbfChangeTakenOver("Another program changed the tables in " + FolderOf(path_) +
                                  " while this one was writing a change to them (" + how + ").");
    throw EDbfError("Another program changed the tables in " + FolderOf(path_) + " while this one held them (" + how +
                    "); nothing was saved. " +
                    (what == TDbfTableChange::RowsPast || what == TDbfTableChange::RowsOver ? DbfRowsBeingAddedAdvice()
                                                                                         : DbfLocksApartAdvice()));
}

std::vector<std::vector<std::string>> TDbfFile::KeysOf(uint32_t first, std::span<const uint8_t> records,
                                                       bool appended) const
{
    const uint32_t n = uint32_t(records.size() / recordSize_);
    if (records.size() % recordSize_ != 0 || (appended ? first != count_ : uint64_t(first) + n > count_))
        throw EDbfError("a change runs past the records of " + Name());
    std::vector<std::vector<std::string>> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        const std::span<const uint8_t> rec = records.subspan(size_t(i) * recordSize_, recordSize_);
        if (rec[0] != ' ' && rec[0] != '*')
            throw EDbfError("a record of " + Name() + " would lose its deletion mark");
        if (rec[0] != '*')
            for (auto& tag : tags_)
                keys[i].push_back(tag->Expression.Key(rec));
    }
    return keys;
}

void TDbfFile::TakeRecords(uint32_t first, std::span<const uint8_t> records,
                           std::vector<std::vector<std::string>> keys)
{
    const uint32_t n = uint32_t(records.size() / recordSize_);
    const uint32_t end = first + n;
    if (end > count_) {
        // Appended by the change: on the disk as they are here while the
        // lock it was made under is held.
        Reserve(end);
        NoteAppending();
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r = first + i;
        if (r < count_)
            Unkey(r);
        std::memcpy(RecordAt(r), records.data() + size_t(i) * recordSize_, recordSize_);
        if (*RecordAt(r) == '*')
            deleted_.insert(r);
        for (size_t t = 0; t < keys[i].size(); ++t)
            tags_[t]->Items.insert({std::move(keys[i][t]), r});
    }
    count_ = std::max(count_, end);
    ++version_;
}

uint64_t TDbfFile::Pack(const TDbfProgress& progress, bool removeUncounted, std::string* keptIn)
{
    if (share_ != TDbfShare::Exclusive)
        throw EDbfError("The table " + path_ + " must be opened exclusively to be packed.");
    if (keptIn)
        keptIn->clear();
    TDbfTransaction lock(folder_);
    BeforeWrite();
    folder_->TouchedWhole(this);
    // Rows past the count that no record names (the folder's lock took any
    // record and dealt with it) are another program's: waited for while
    // they may be counted (counted, they are packed with the others), never
    // packed away while that program may still be adding them. Only rows
    // that have stayed exactly as they are for a minute are removed, by a
    // pack the user asked for; they are kept in a table of their own beside
    // this one, so that rows a damaged count left out are not lost.
    uint64_t size = 0, uncounted = 0;
    std::vector<uint8_t> past;
    if (const uint64_t rows = AwaitCounted()) {
        const std::optional<TDbfRowsPastLook> look = DbfLookPastRecords(fd_, OffsetOf(count_), &past);
        const bool still = look && DbfRowsStillFor(StillKey(), *look) >= DbfRowsStillEnough;
        if (!removeUncounted)
            throw EDbfRowsUncounted(DbfRowsPastText(path_, rows, count_, "It was not packed; nothing was changed."));
        if (!still)
            throw EDbfRowsUncounted(DbfRowsNotStillText(path_, rows, count_));
        // Still for a minute, but a program that has the table open may be
        // pausing between its rows for longer (an import waiting on its
        // user): its rows are left to it while this machine shows it there.
        if (const std::optional<TDbfFileUser> user = DbfFileUsedElsewhere(fd_, name_))
            throw EDbfRowsUncounted(DbfRowsOpenElsewhereText(
                path_, rows, count_,
                (user->Command.empty() ? std::string("Another program") : user->Command) +
                    (user->Pid > 0 ? " (process " + std::to_string(user->Pid) + ")" : std::string()),
                user->Locks));
        size = look->Size;
        uncounted = rows;
    }
    // Everything inside the folder as it was opened, by names alone: a
    // path leads wherever another user of the folder has made it lead.
    const int dir = folder_->Dir();
    if (dir < 0)
        throw EDbfError("The table " + path_ + " was not packed: " + Why());
    const std::string folderPath = FolderOf(path_);
    // What a crash left of an earlier pack of this table goes first.
    RemoveStaleTemporariesAt(dir, Name());
    std::vector<uint8_t> kept;
    uint32_t keptCount = 0;
    // The mark of a change cut short that no record finishes goes with the
    // table, its first record where that row is after the pack (none when
    // the row goes): it is the user's to be told, not the pack's to drop.
    // Another program's mark names no record of ours, and stays that
    // program's.
    std::optional<uint32_t> carried;
    const bool others = mark_.OfAnotherProgram();
    if (folder_->ShowsCutShort(Name(), mark_))
        carried = DbfNoFirstRecord;
    const std::optional<uint32_t> named = others ? std::nullopt : RecordNamedBy(mark_);
    int shown = -1;
    for (uint32_t r = 0; r < count_; ++r) {
        if (carried && named == r && !Deleted(r))
            carried = keptCount;
        if (!Deleted(r)) {
            const auto rec = Record(r);
            kept.insert(kept.end(), rec.begin(), rec.end());
            ++keptCount;
        }
        const int percent = int(uint64_t(r + 1) * 100 / count_);
        if (progress && percent != shown)
            progress(shown = percent);
    }
    if (progress && count_ == 0)
        progress(100);

    // The packed file has our own header, also where another program wrote
    // a longer one.
    std::vector<uint8_t> file = structure_->EncodeHeader(keptCount, Today());
    const TDbfChangeMark mark =
        PutNewStamp(file, carried, carried ? mark_.WhyCutShort() : TDbfCutShortWhy::RecordGone,
                    carried && *carried != DbfNoFirstRecord ? mark_.NameCheck : uint16_t(0));
    file.insert(file.end(), kept.begin(), kept.end());
    file.push_back(DbfEndOfFile);

    // Rows past the count go to a table of their own before the table that
    // no longer holds them takes its place.
    std::string aside;
    // The temporary file is locked from its making: after the rename it is
    // the table, held exclusively as the old one was.
    std::string tempName;
    const int fd = CreateTemporaryAt(dir, name_, tempName);
    if (fd < 0)
        throw EDbfError("The table " + path_ + " was not packed: " + Why());
    const std::string temp = JoinPath(folderPath, tempName);
    struct stat st {};
    try {
        dbfdisk::WriteAt(fd, 0, file, temp);
        dbfdisk::Flush(fd, temp);
        // The table keeps its own permissions.
        if (::fstat(fd_, &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
        if (::fstat(fd, &st) != 0)
            throw EDbfError(Why());
        if (uncounted > 0)
            aside = KeepRowsAside(dir, folderPath, name_, *structure_, past, recordSize_);
        // What the pack read is still the table: a program whose lock does
        // not meet ours (another mount of the folder) that changed it
        // meanwhile has the pack refused, never its change packed away.
        if (const std::optional<TDbfTableChange> what =
                DbfLookAgain(fd_, path_, {count_, mark_, 0, uncounted > 0 ? size : OffsetOf(count_) + 1}))
            ChangedMeanwhile(*what, false);
        if (!NameShowsFile())
            ChangedMeanwhile(TDbfTableChange::File, false);
        // The packed file takes the table's place in one step: a failure up
        // to here leaves the table as it was.
        dbfdisk::RenameAt(dir, tempName, name_, folderPath);
    } catch (const EDbfStopped&) {
        ::close(fd);
        throw;
    } catch (const EDbfError& e) {
        ::close(fd);
        ::unlinkat(dir, tempName.c_str(), 0);
        // The rows stay in the table: no second copy of them is left.
        if (!aside.empty())
            ::unlinkat(dir, aside.c_str(), 0);
        throw EDbfError("The table " + path_ + " was not packed: " + e.what());
    }
    ::close(fd_);
    fd_ = fd;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    headerSize_ = structure_->HeaderSize();
    mark_ = mark;
    // The kept rows move down over the deleted ones, in place.
    uint32_t to = 0;
    for (uint32_t r = 0; r < count_; ++r)
        if (!Deleted(r)) {
            if (to != r)
                std::memcpy(RecordAt(to), RecordAt(r), recordSize_);
            ++to;
        }
    count_ = keptCount;
    deleted_.clear();
    blocks_.resize((size_t(count_) + kBlockRecords - 1) >> kBlockShift);
    ready_ = std::min<uint64_t>(ready_, uint64_t(blocks_.size()) * kBlockRecords);
    ++version_;
    for (auto& tag : tags_)
        Fill(*tag, {});
    // Last: a stop here finds what is in memory the packed file's.
    dbfdisk::FlushFolderAt(dir, folderPath);
    if (keptIn)
        *keptIn = aside;
    return uncounted;
}

std::string TDbfFile::StillKey() const
{
    return path_ + "\n" + std::to_string(device_) + ":" + std::to_string(inode_);
}

// ------------------------------------------------------------------ changes in place

void TDbfChange::Note(TDbfFile& file)
{
    if (std::find(files_.begin(), files_.end(), &file) == files_.end())
        files_.push_back(&file);
}

TDbfChange::Added* TDbfChange::AddedTo(const TDbfFile& file, uint32_t recNo)
{
    for (Added& a : added_)
        if (a.File == &file && recNo >= a.First && recNo - a.First < a.Bytes.size() / file.recordSize_)
            return &a;
    return nullptr;
}

void TDbfChange::Put(TDbfFile& file, uint32_t recNo, std::span<const uint8_t> record)
{
    if (record.size() != file.Structure()->RecordSize())
        throw EDbfError("a record of another table was given to " + file.Name());
    Note(file);
    if (Added* a = AddedTo(file, recNo)) {
        std::copy(record.begin(), record.end(), a->Bytes.begin() + long(size_t(recNo - a->First) * record.size()));
        return;
    }
    patches_.push_back({&file, recNo, 0, std::vector<uint8_t>(record.begin(), record.end())});
}

void TDbfChange::SetDeleted(TDbfFile& file, uint32_t recNo, bool deleted)
{
    Note(file);
    if (Added* a = AddedTo(file, recNo)) {
        a->Bytes[size_t(recNo - a->First) * file.recordSize_] = uint8_t(deleted ? '*' : ' ');
        return;
    }
    patches_.push_back({&file, recNo, 0, {uint8_t(deleted ? '*' : ' ')}});
}

uint32_t TDbfChange::Append(TDbfFile& file, std::span<const TDbfRecord> records)
{
    if (!file.Folder()->Exclusive())
        throw EDbfError("records were appended to " + file.Name() + " without the lock of its folder");
    auto it = std::find_if(added_.begin(), added_.end(), [&](const Added& a) { return a.File == &file; });
    if (it == added_.end()) {
        // Never where another program is adding rows it has not counted.
        file.AwaitRowsCounted();
        it = added_.insert(added_.end(), Added{&file, file.count_, {}});
    }
    Note(file);
    const size_t size = file.recordSize_;
    const uint64_t first = uint64_t(it->First) + it->Bytes.size() / size;
    if (first + records.size() > 0xFFFFFFFFull)
        throw EDbfError("The table " + file.Path() + " cannot hold more records.");
    it->Bytes.reserve(it->Bytes.size() + records.size() * size + 1);
    for (const TDbfRecord& r : records) {
        if (r.Bytes().size() != size)
            throw EDbfError("a record of another table was given to " + file.Name());
        it->Bytes.insert(it->Bytes.end(), r.Bytes().begin(), r.Bytes().end());
    }
    return uint32_t(first);
}

namespace {

// A record as a change leaves it where another program changed it since it
// was read (base): the fields the change set (where mine differs from base)
// written onto the record as the disk holds it, as an edit is posted. A
// record deleted meanwhile whose fields the change sets is not brought
// back: the change is refused.
void MergeRecord(const TDbfStructure& s, const uint8_t* base, const uint8_t* mine, uint8_t* disk,
                 const std::string& table)
{
    bool fields = false;
    for (size_t i = 0; i < s.Fields().size(); ++i) {
        const size_t at = s.Offset(i), width = s.Fields()[i].Width;
        if (std::memcmp(mine + at, base + at, width) != 0)
            fields = true;
    }
    if (fields && base[0] != '*' && disk[0] == '*' && mine[0] != '*')
        throw EDbfDeletedMeanwhile("The row of " + table +
                                   " being saved was deleted meanwhile (by another window or another program); the "
                                   "change was not saved.");
    for (size_t i = 0; i < s.Fields().size(); ++i) {
        const size_t at = s.Offset(i), width = s.Fields()[i].Width;
        if (std::memcmp(mine + at, base + at, width) != 0)
            std::memcpy(disk + at, mine + at, width);
    }
    if (mine[0] != base[0])
        disk[0] = mine[0];
}

} // namespace

size_t TDbfChange::TableOf(const TDbfFile* f) const
{
    return size_t(std::find(files_.begin(), files_.end(), f) - files_.begin());
}

void TDbfChange::NeedCommittable(const TDbfFolder& folder) const
{
    for (TDbfFile* f : files_)
        if (f->Folder().get() != &folder)
            throw EDbfError("one change cannot span two folders of tables");
    for (const Item& p : patches_) {
        (void)p.File->Record(p.RecNo);  // raises for a record not in the table
        if (p.At + p.Bytes.size() > p.File->recordSize_)
            throw EDbfError("a change runs past a record of " + p.File->Name());
    }
    // Appended where the records ended under the lock they were appended
    // under, which the commit joins.
    for (const Added& a : added_)
        if (a.First != a.File->count_)
            throw EDbfError("the records appended to " + a.File->Name() +
                            " were made for another state of the table; nothing was saved.");
    // Every table the change writes is checked before anything of it is
    // written, the redo record included: a change refused leaves no record
    // to be finished later.
    for (TDbfFile* f : files_)
        f->CheckWritable();
}

std::vector<TDbfChange::Run> TDbfChange::MakeRuns() const
{
    // Each table's records as the change leaves them, in runs of neighbours
    // (each run one write: a loan's old schedule lines are marked deleted
    // in one write, not one a line; on a network share every write is a
    // trip to the server).
    std::vector<const Item*> order;
    order.reserve(patches_.size());
    for (const Item& p : patches_)
        order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [&](const Item* a, const Item* b) {
        return a->File != b->File ? TableOf(a->File) < TableOf(b->File) : a->RecNo < b->RecNo;
    });
    std::vector<Run> runs;
    for (size_t i = 0; i < order.size();) {
        TDbfFile& f = *order[i]->File;
        Run run{&f, TableOf(&f), order[i]->RecNo, 0, {}, {}};
        for (; i < order.size() && order[i]->File == &f && order[i]->RecNo <= run.First + run.Count; ++i) {
            run.Count = order[i]->RecNo - run.First + 1;
            run.Items.push_back(order[i]);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<TDbfFile*> TDbfChange::ReadRuns(std::vector<Run>& runs, uint64_t lockSerial) const
{
    // The records are written from what the disk holds, not from what this
    // program read: another program's change it never heard of (its entry
    // lost from the log) is kept, and the redo record's bytes from before
    // are the disk's. One read a run, compared with the records as this
    // program last read them: the tables found changed.
    std::vector<TDbfFile*> stale;
    for (Run& run : runs) {
        TDbfFile& f = *run.File;
        const size_t size = f.recordSize_;
        const uint32_t end = run.First + run.Count;
        // Records this program appended under the lock it holds are on the
        // disk as they are here: only those before them are read.
        const uint32_t known = f.appendedUnder_ == lockSerial ? std::clamp(f.appendedFrom_, run.First, end) : end;
        run.Bytes.resize(size_t(run.Count) * size);
        const size_t bytes = size_t(known - run.First) * size;
        if (bytes > 0 && ReadAt(f.fd_, f.OffsetOf(run.First), run.Bytes.data(), bytes, f.Path()) != bytes)
            throw EDbfError(f.Path() + " is not a dBASE table that can be read: the file ends before its last "
                                       "record.");
        bool same = true;
        for (uint32_t r = run.First; r < end;) {
            // Block by block, as the records lie in memory.
            const uint32_t upTo = uint32_t(std::min<uint64_t>(end, uint64_t(r | (TDbfFile::kBlockRecords - 1)) + 1));
            uint8_t* at = run.Bytes.data() + size_t(r - run.First) * size;
            const size_t n = size_t(upTo - r) * size;
            if (r >= known)
                std::memcpy(at, f.RecordAt(r), n);
            else if (same && std::memcmp(at, f.RecordAt(r), std::min(n, size_t(known - r) * size)) != 0)
                same = false;
            if (r < known && upTo > known)
                std::memcpy(at + size_t(known - r) * size, f.RecordAt(known), size_t(upTo - known) * size);
            r = upTo;
        }
        if (!same && std::find(stale.begin(), stale.end(), &f) == stale.end())
            stale.push_back(&f);
    }
    return stale;
}

void TDbfChange::PutOnto(std::vector<Run>& runs, const std::vector<TDbfFile*>& stale) const
{
    // The change's bytes onto each run: as this program read the records
    // (the disk's, for a table not changed meanwhile); merged onto the
    // disk's where another program changed them, its table read again
    // whole, and the change's fields written onto its records.
    auto apply = [](const Run& run, uint8_t* bytes) {
        const size_t size = run.File->recordSize_;
        for (const Item* p : run.Items)
            std::memcpy(bytes + size_t(p->RecNo - run.First) * size + p->At, p->Bytes.data(), p->Bytes.size());
    };
    auto isStale = [&](const TDbfFile* f) { return std::find(stale.begin(), stale.end(), f) != stale.end(); };
    std::vector<std::vector<uint8_t>> bases(runs.size());
    for (size_t k = 0; k < runs.size(); ++k)
        if (isStale(runs[k].File))
            for (uint32_t r = runs[k].First; r < runs[k].First + runs[k].Count; ++r) {
                const auto rec = runs[k].File->Record(r);
                bases[k].insert(bases[k].end(), rec.begin(), rec.end());
            }
    for (TDbfFile* f : stale)
        f->ReadRecords(std::nullopt);
    for (size_t k = 0; k < runs.size(); ++k) {
        Run& run = runs[k];
        if (bases[k].empty()) {
            apply(run, run.Bytes.data());
            continue;
        }
        std::vector<uint8_t> mine = bases[k];
        apply(run, mine.data());
        const TDbfStructure& s = *run.File->Structure();
        const size_t size = s.RecordSize();
        for (uint32_t i = 0; i < run.Count; ++i)
            MergeRecord(s, bases[k].data() + size_t(i) * size, mine.data() + size_t(i) * size,
                        run.Bytes.data() + size_t(i) * size, run.File->Name());
    }
}

TDbfRedo TDbfChange::MakeRedo(const std::vector<Run>& runs, std::vector<uint32_t>& firstOf) const
{
    // The redo record holds of each record the bytes that change, as they
    // are (this program's records now hold the disk's) and as they will be,
    // and the check of the whole record as it is: the next program can
    // tell a change cut short (some records before, some after) from one
    // that later changes passed, and never takes another record in the
    // same place for it. Records one after another that change alike (their
    // deletion marks) share one patch.
    TDbfRedo redo;
    redo.Stamp = TDbfLockFile::NewNumber();
    firstOf.assign(files_.size(), ~0u);
    for (const Run& run : runs) {
        const size_t size = run.File->recordSize_;
        for (uint32_t k = 0; k < run.Count; ++k) {
            const uint8_t* now = run.File->RecordAt(run.First + k);
            const uint8_t* then = run.Bytes.data() + size_t(k) * size;
            const size_t first = size_t(std::mismatch(now, now + size, then).first - now);
            if (first == size)
                continue;
            // Most records of a change differ in their deletion mark alone.
            size_t last = first + 1;
            if (std::memcmp(now + last, then + last, size - last) != 0)
                for (last = size; now[last - 1] == then[last - 1];)
                    --last;
            const uint64_t offset = run.File->OffsetOf(run.First + k) + first;
            const uint64_t check = DbfBytesCheck({now, size});
            if (!redo.Patches.empty()) {
                TDbfRedoPatch& p = redo.Patches.back();
                if (p.Table == run.Table && p.Offset + uint64_t(p.Repeat) * size == offset &&
                    p.After.size() == last - first && std::equal(p.Before.begin(), p.Before.end(), now + first) &&
                    std::equal(p.After.begin(), p.After.end(), then + first)) {
                    ++p.Repeat;
                    p.Checks.push_back(check);
                    continue;
                }
            }
            redo.Patches.push_back({run.Table, offset, std::vector<uint8_t>(now + first, now + last),
                                    std::vector<uint8_t>(then + first, then + last), 1, {check}});
            firstOf[run.Table] = std::min(firstOf[run.Table], run.First + k);
        }
    }
    return redo;
}

void TDbfChange::HandOver(TDbfFolder& folder, TDbfRedo redo, std::vector<Run>& runs,
                          const std::vector<uint32_t>& firstOf)
{
    // Counted before the first write, as every change is; what it writes
    // listed for the change log; the keys of the records made before any
    // is written (a record whose key cannot be made is not written).
    folder.Written(std::vector<TDbfFolderTable*>(files_.begin(), files_.end()));
    std::vector<TDbfChangeTable> tables;
    std::vector<TDbfHeldTable> held;
    for (size_t i = 0; i < files_.size(); ++i) {
        TDbfFile& f = *files_[i];
        f.BeforeWrite();
        TDbfRedoTable named;
        named.Name = f.Name();
        named.Records = f.RecordCount();
        named.First = firstOf[i] == ~0u ? 0 : firstOf[i];
        redo.Tables.push_back(std::move(named));
        TDbfChangeTable t;
        t.Path = f.Path();
        t.Fd = f.fd_;
        t.Mark = f.mark_;
        t.CarriesEarlierMark = folder.ShowsCutShort(f.Name(), f.mark_);
        tables.push_back(std::move(t));
        held.push_back({&f, f.RecordCount(), {}, 0});
    }
    std::vector<std::vector<std::vector<std::string>>> keys;
    std::vector<TDbfChangeBytes> writes;
    for (const Run& run : runs) {
        keys.push_back(run.File->KeysOf(run.First, run.Bytes));
        folder.Touched(run.File, {run.First, run.Count});
        writes.push_back({run.Table, run.File->OffsetOf(run.First), run.Bytes});
        // The name of the first record the change rewrites, as it leaves
        // it, for the mark.
        const uint32_t first = firstOf[run.Table];
        if (first >= run.First && first - run.First < run.Count) {
            const size_t size = run.File->recordSize_;
            tables[run.Table].FirstNameCheck =
                run.File->NameCheckOf({run.Bytes.data() + size_t(first - run.First) * size, size});
        }
    }
    // Every key before the records appended are touched: a change refused
    // for a key leaves them as they were given.
    std::vector<std::vector<std::vector<std::string>>> addedKeys;
    for (const Added& a : added_)
        addedKeys.push_back(a.File->KeysOf(a.First, a.Bytes, true));
    // A change that only appends a few rows (a new account, a link) carries
    // them in its record: they need no flush of their own before their count
    // (dbf_change_write.h). Many rows (an import) are flushed before it
    // instead, rather than written twice.
    constexpr size_t kMostRowsInRecord = 64 * 1024;
    size_t appendedBytes = 0;
    for (const Added& a : added_)
        appendedBytes += a.Bytes.size();
    const bool rowsInRecord = redo.Patches.empty() && appendedBytes <= kMostRowsInRecord;
    for (Added& a : added_) {
        TDbfFile& f = *a.File;
        const size_t i = TableOf(&f);
        const uint32_t n = uint32_t(a.Bytes.size() / f.recordSize_);
        folder.Touched(&f, {a.First, n});
        TDbfRedoTable& t = redo.Tables[i];
        t.Records = a.First + n;
        t.Appended = n;
        t.AppendedCheck = DbfBytesCheck(a.Bytes);
        if (firstOf[i] == ~0u) {
            t.First = a.First;  // the first record the change shows names it
            tables[i].FirstNameCheck = f.NameCheckOf({a.Bytes.data(), f.recordSize_});
        }
        if (rowsInRecord) {
            t.RowsInRecord = true;
            t.Rows = a.Bytes;
        }
        // To be written with the end-of-file byte that follows them, which
        // goes apart, where the file ends as it lands.
        a.Bytes.push_back(DbfEndOfFile);
        held[i].Rows = a.Bytes;
        held[i].RowsAt = f.OffsetOf(a.First);
    }
    // The disk's part (dbf_change_write.h).
    TDbfNewChangeWrite write(std::move(redo), std::move(tables), std::move(held), std::move(writes));
    auto noteMarks = [&] {
        for (size_t i = 0; i < files_.size(); ++i)
            files_[i]->mark_ = write.Tables()[i].Mark;
    };
    try {
        folder.WriteChange(write);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        noteMarks();
        for (Added& a : added_)
            a.Bytes.pop_back();
        // Recorded: the next lock of the folder finishes the change, and
        // every program then reads it whole.
        if (write.Recorded())
            for (TDbfFile* f : files_)
                f->ChangesSeen(DbfCountUnseen);
        throw;
    }
    noteMarks();
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].File->TakeRecords(runs[i].First, runs[i].Bytes, std::move(keys[i]));
    for (size_t i = 0; i < added_.size(); ++i) {
        Added& a = added_[i];
        a.Bytes.pop_back();
        a.File->TakeRecords(a.First, a.Bytes, std::move(addedKeys[i]));
    }
}

void TDbfChange::Commit()
{
    if (Empty())
        return;
    const std::shared_ptr<TDbfFolder> folder = files_.front()->Folder();
    TDbfTransaction lock(folder);
    NeedCommittable(*folder);
    std::vector<Run> runs = MakeRuns();
    PutOnto(runs, ReadRuns(runs, folder->LockSerial()));
    std::vector<uint32_t> firstOf;
    TDbfRedo redo = MakeRedo(runs, firstOf);
    if (!redo.Patches.empty() || !added_.empty())
        HandOver(*folder, std::move(redo), runs, firstOf);
    // Else the records hold the change already.
    patches_.clear();
    added_.clear();
    files_.clear();
}

std::vector<uint32_t> TDbfTag::RecordsOf(const std::string& key) const
{
    std::vector<uint32_t> out;
    for (auto it = Items.lower_bound({key, 0}); it != Items.end() && it->Key == key; ++it)
        out.push_back(it->RecNo);
    return out;
}

bool TDbfTag::Has(const std::string& key) const
{
    const auto it = Items.lower_bound({key, 0});
    return it != Items.end() && it->Key == key;
}

TDbfTag* TDbfFile::BuiltTag(std::string_view name)
{
    for (auto& tag : tags_)
        if (EqualsNoCase(tag->Name, name))
            return tag.get();
    return nullptr;
}

TDbfTag* TDbfFile::FindTag(std::string_view name)
{
    if (TDbfTag* tag = BuiltTag(name))
        return tag;
    for (size_t i = 0; i < defined_.size(); ++i)
        if (EqualsNoCase(defined_[i].Name, name)) {
            const TDbfTagDef def = defined_[i];
            return &Tag(def);
        }
    return nullptr;
}

void TDbfFile::DefineTag(const TDbfTagDef& def)
{
    const TDbfExpression e = TDbfExpression::Compile(*structure_, def.Expression);
    // A tag of that name already built or defined must be the same.
    auto same = [&](const std::string& name, const std::string& text, const std::string& canonical) {
        if (!EqualsNoCase(name, def.Name))
            return false;
        if (canonical != e.Canonical())
            throw EDbfError("the index tag " + def.Name + " of " + Name() + " is already built on " + text);
        return true;
    };
    for (auto& tag : tags_)
        if (same(tag->Name, tag->ExpressionText, tag->Canonical))
            return;
    for (const TDbfTagDef& d : defined_)
        if (same(d.Name, d.Expression, TDbfExpression::Compile(*structure_, d.Expression).Canonical()))
            return;
    defined_.push_back(def);
}

TDbfTag& TDbfFile::Tag(const TDbfTagDef& def, const TDbfProgress& progress)
{
    TDbfExpression e = TDbfExpression::Compile(*structure_, def.Expression);
    if (TDbfTag* tag = BuiltTag(def.Name)) {
        if (tag->Canonical != e.Canonical())
            throw EDbfError("the index tag " + def.Name + " of " + Name() + " is already built on " +
                            tag->ExpressionText);
        return *tag;
    }
    std::erase_if(defined_, [&](const TDbfTagDef& d) { return EqualsNoCase(d.Name, def.Name); });
    auto tag = std::make_unique<TDbfTag>(AsciiUpper(def.Name), def.Expression, std::move(e));
    Fill(*tag, progress);
    tags_.push_back(std::move(tag));
    return *tags_.back();
}

void TDbfFile::RebuildTag(TDbfTag& tag, const TDbfProgress& progress)
{
    Fill(tag, progress);
}

void TDbfFile::Fill(TDbfTag& tag, const TDbfProgress& progress)
{
    std::vector<TDbfTag::Entry> entries;
    entries.reserve(count_);
    int shown = -1;
    for (uint32_t r = 0; r < count_; ++r) {
        if (!Deleted(r))
            entries.push_back({tag.Expression.Key(Record(r)), r});
        if (progress) {
            const int percent = int(uint64_t(r + 1) * 100 / count_);
            if (percent != shown)
                progress(shown = percent);
        }
    }
    if (progress && count_ == 0)
        progress(100);
    // Sorted as small fixed records, the keys' first 16 bytes as two numbers
    // in the keys' byte order: the strings are compared only where those
    // agree, and never moved while sorting.
    struct Sortable {
        uint64_t high, low;
        uint32_t at;
    };
    auto word = [](const std::string& key, size_t from) {
        uint64_t w = 0;
        for (size_t i = 0; i < 8; ++i)
            w = (w << 8) | (from + i < key.size() ? uint8_t(key[from + i]) : 0);
        return w;
    };
    std::vector<Sortable> order;
    order.reserve(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
        order.push_back({word(entries[i].Key, 0), word(entries[i].Key, 8), i});
    const TDbfTag::Less less;
    std::sort(order.begin(), order.end(), [&](const Sortable& a, const Sortable& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return less(entries[a.at], entries[b.at]);
    });
    TDbfTag::Entries items;
    for (const Sortable& o : order)
        items.emplace_hint(items.end(), std::move(entries[o.at]));
    tag.Items = std::move(items);
}

} // namespace kelro
