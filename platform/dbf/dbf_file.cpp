#include "platform/dbf/dbf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/dates/clock.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

namespace fs = std::filesystem;

namespace {

// The open files of this process by their full path.
std::map<std::string, std::weak_ptr<TDbfFile>>& OpenFiles()
{
    static std::map<std::string, std::weak_ptr<TDbfFile>> files;
    return files;
}

std::string FileKey(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return p.string();
}

std::string Why() { return std::strerror(errno); }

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
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EDbfError("cannot read " + what + ": " + Why());
        if (got == 0)
            break;
        done += size_t(got);
    }
    return done;
}

void WriteAll(int fd, uint64_t offset, std::span<const uint8_t> bytes, const std::string& what)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EDbfError("cannot write " + what + ": " + Why());
        done += size_t(n);
    }
}

void PutDate(uint8_t* header7)
{
    int d = 1, m = 1, y = 1980;
    const TStDate today = Today();
    if (IsValidStDate(today))
        StDateToDMY(today, d, m, y);
    header7[0] = uint8_t(std::clamp(y - 1900, 0, 255));
    header7[1] = uint8_t(m);
    header7[2] = uint8_t(d);
}

} // namespace

std::shared_ptr<TDbfFile> TDbfFile::Open(const std::string& path, TDbfShare share)
{
    const std::string key = FileKey(path);
    auto& files = OpenFiles();
    if (auto it = files.find(key); it != files.end()) {
        if (auto open = it->second.lock()) {
            if (share == TDbfShare::Exclusive || open->share_ == TDbfShare::Exclusive)
                throw EDbfError("The table " + path + " is in use" +
                                std::string(share == TDbfShare::Exclusive ? " and cannot be opened exclusively"
                                                                          : " exclusively") +
                                ". Close the windows that use the loan database and try again.");
            return open;
        }
    }

    std::shared_ptr<TDbfFile> f(new TDbfFile());
    f->path_ = path;
    f->key_ = key;
    f->share_ = share;
    f->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (f->fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        f->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        f->readOnly_ = true;
    }
    if (f->fd_ < 0)
        throw EDbfError("cannot open the table " + path + ": " + Why());
    const int lock = (share == TDbfShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(f->fd_, lock) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            throw EDbfError("The table " + path + " is in use by another program" +
                            std::string(share == TDbfShare::Exclusive ? " and cannot be opened exclusively." : "."));
        throw EDbfError("cannot lock the table " + path + ": " + Why());
    }
    f->Load(path);
    files[key] = f;
    return f;
}

void TDbfFile::Create(const std::string& path, const TDbfStructure& structure)
{
    if (FileExistsNoCase(FolderOf(path), FileNameOf(path)))
        throw EDbfError("The table " + path + " was not created: a file of that name exists already.");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EDbfError("The table " + path + " was not created: " + Why());
    std::vector<uint8_t> bytes = structure.EncodeHeader(0, Today());
    bytes.push_back(DbfEndOfFile);
    try {
        WriteAll(fd, 0, bytes, path);
        if (::fsync(fd) != 0)
            throw EDbfError("cannot write " + path + ": " + Why());
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    ::close(fd);
    // The index of an older table of this name would describe other rows.
    const std::string folder = FolderOf(path);
    DeleteFilesNoCase(folder, fs::path(FileNameOf(path)).stem().string() + ".nsx");
}

TDbfFile::~TDbfFile()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
    auto& files = OpenFiles();
    if (auto it = files.find(key_); it != files.end() && it->second.expired())
        files.erase(it);
}

std::string TDbfFile::Name() const
{
    return FileNameOf(path_);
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
    Reserve(count_);
    for (uint32_t first = 0; first < count_; first += kBlockRecords) {
        const size_t n = size_t(std::min(kBlockRecords, count_ - first)) * recordSize_;
        if (ReadAt(fd_, headerSize_ + uint64_t(first) * recordSize_, RecordAt(first), n, what) != n)
            throw EDbfError(what + " is not a dBASE table that can be read: the file ends before its last record.");
    }
    for (uint32_t r = 0; r < count_; ++r) {
        const uint8_t flag = *RecordAt(r);
        if (flag != ' ' && flag != '*')
            throw EDbfError(what + " is not a dBASE table that can be read: record " + std::to_string(r + 1) +
                            " has no deletion mark.");
    }
}

void TDbfFile::Reserve(uint32_t count)
{
    const size_t blocks = (size_t(count) + kBlockRecords - 1) >> kBlockShift;
    while (blocks_.size() < blocks)
        blocks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[size_t(kBlockRecords) * recordSize_]));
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

void TDbfFile::BeforeWrite()
{
    if (readOnly_)
        throw EDbfError("The table " + path_ + " is read-only.");
    if (!staleIndexGone_) {
        DeleteFilesNoCase(FolderOf(path_), fs::path(Name()).stem().string() + ".nsx");
        staleIndexGone_ = true;
    }
}

void TDbfFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes)
{
    WriteAll(fd_, offset, bytes, path_);
}

void TDbfFile::WriteHeaderCount()
{
    uint8_t h[7];
    PutDate(h);
    for (int i = 0; i < 4; ++i)
        h[3 + i] = uint8_t((count_ >> (8 * i)) & 0xFF);
    WriteAt(1, h);
}

uint32_t TDbfFile::Append(std::span<const TDbfRecord> records)
{
    BeforeWrite();
    if (records.empty())
        return count_;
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
    WriteAt(headerSize_ + uint64_t(count_) * recordSize_, bytes);
    const uint32_t first = count_;
    Reserve(count_ + uint32_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(RecordAt(first + uint32_t(i)), records[i].Bytes().data(), recordSize_);
    count_ += uint32_t(records.size());
    ++version_;
    WriteHeaderCount();
    for (auto& tag : tags_)
        for (uint32_t r = first; r < count_; ++r)
            if (!Deleted(r))
                tag->Items.insert({tag->Expression.Key(Record(r)), r});
    return first;
}

void TDbfFile::Update(uint32_t recNo, const TDbfRecord& record)
{
    BeforeWrite();
    const auto old = Record(recNo);
    if (record.Bytes().size() != recordSize_)
        throw EDbfError("a record of another table was given to " + Name());
    std::vector<uint8_t> bytes(record.Bytes().begin(), record.Bytes().end());
    bytes[0] = old[0];
    const bool deleted = old[0] == '*';
    // New keys are made first: a record whose key cannot be made is not written.
    std::vector<std::string> newKeys;
    for (auto& tag : tags_)
        newKeys.push_back(tag->Expression.Key(bytes));
    WriteAt(headerSize_ + uint64_t(recNo) * recordSize_, bytes);
    for (size_t t = 0; t < tags_.size(); ++t) {
        if (deleted)
            continue;
        tags_[t]->Items.erase({tags_[t]->Expression.Key(old), recNo});
    }
    std::memcpy(RecordAt(recNo), bytes.data(), recordSize_);
    for (size_t t = 0; t < tags_.size(); ++t)
        if (!deleted)
            tags_[t]->Items.insert({std::move(newKeys[t]), recNo});
    ++version_;
}

void TDbfFile::Delete(uint32_t recNo)
{
    BeforeWrite();
    if (Deleted(recNo))
        return;
    const uint8_t mark = '*';
    WriteAt(headerSize_ + uint64_t(recNo) * recordSize_, std::span<const uint8_t>(&mark, 1));
    for (auto& tag : tags_)
        tag->Items.erase({tag->Expression.Key(Record(recNo)), recNo});
    *RecordAt(recNo) = mark;
    ++version_;
}

void TDbfFile::Pack(const TDbfProgress& progress)
{
    if (share_ != TDbfShare::Exclusive)
        throw EDbfError("The table " + path_ + " must be opened exclusively to be packed.");
    BeforeWrite();
    std::vector<uint8_t> kept;
    uint32_t keptCount = 0;
    int shown = -1;
    for (uint32_t r = 0; r < count_; ++r) {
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
    file.insert(file.end(), kept.begin(), kept.end());
    file.push_back(DbfEndOfFile);

    std::string temp = path_ + ".pack.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EDbfError("The table " + path_ + " was not packed: " + Why());
    try {
        WriteAll(fd, 0, file, temp);
        if (::fsync(fd) != 0)
            throw EDbfError("The table " + path_ + " was not packed: " + Why());
        struct stat st {};
        if (::fstat(fd_, &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // The packed file takes the table's place in one step: a failure up to
    // here leaves the table as it was.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(temp.c_str(), path_.c_str()) != 0) {
        const std::string why = Why();
        ::close(fd);
        ::unlink(temp.c_str());
        throw EDbfError("The table " + path_ + " was not packed: " + why);
    }
    ::close(fd_);
    fd_ = fd;
    headerSize_ = structure_->HeaderSize();
    // The kept rows move down over the deleted ones, in place.
    uint32_t to = 0;
    for (uint32_t r = 0; r < count_; ++r)
        if (!Deleted(r)) {
            if (to != r)
                std::memcpy(RecordAt(to), RecordAt(r), recordSize_);
            ++to;
        }
    count_ = keptCount;
    blocks_.resize((size_t(count_) + kBlockRecords - 1) >> kBlockShift);
    ++version_;
    for (auto& tag : tags_)
        Fill(*tag, {});
}

TDbfTag* TDbfFile::FindTag(std::string_view name)
{
    for (auto& tag : tags_)
        if (EqualsNoCase(tag->Name, name))
            return tag.get();
    return nullptr;
}

TDbfTag& TDbfFile::Tag(const TDbfTagDef& def, const TDbfProgress& progress)
{
    TDbfExpression e = TDbfExpression::Compile(*structure_, def.Expression);
    if (TDbfTag* tag = FindTag(def.Name)) {
        if (tag->Expression.Canonical() != e.Canonical())
            throw EDbfError("the index tag " + def.Name + " of " + Name() + " is already built on " +
                            tag->ExpressionText);
        return *tag;
    }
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
    std::sort(entries.begin(), entries.end(), TDbfTag::Less());
    tag.Items = TDbfTag::Entries(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

} // namespace kelro
