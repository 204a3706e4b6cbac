#include "platform/dbf/dbf_journal_format.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/dbf/dbf_bytes.h"

namespace kelro::dbfjournal {

using namespace dbfbytes;

namespace {

// The forms this build reads, oldest first. "RED2" named each record a
// patch rewrites by its bytes alone, one record a patch, and appended
// nothing; "RED3" added records appended and patches repeated over records
// one after another; "RED4" the check of each record patched, the finished
// marks and the byte of flags; "RED5" is on the disk before the rows it
// appends; "RED6" may hold a few rows appended itself, written with their
// count.
constexpr TDbfJournalForm kForms[] = {
    {2, 0x32444552, kTableBytesWithoutAppended, kPatchBytesOneRecord, false, false, false, false},
    {3, 0x33444552, kTableBytesWithAppended, kPatchBytesRepeated, false, false, false, false},
    {4, 0x34444552, kTableBytesWithFlags, kPatchBytesRepeated, true, true, false, false},
    {5, 0x35444552, kTableBytesWithFlags, kPatchBytesRepeated, true, true, true, false},
    {6, 0x36444552, kTableBytesWithFlags, kPatchBytesRepeated, true, true, true, true},
};
constexpr uint32_t kRecordWord = 0x444552;  // "RED", the first three bytes of every form's mark

// The bytes of a record or a note, written in place into a buffer of
// their whole length (a change's record holds a check for each record it
// rewrites: hundreds of them).
class Bytes {
public:
    explicit Bytes(size_t size) : out_(size) {}
    void Le(uint64_t v, int n)
    {
        SetLE(&out_[at_], v, n);
        at_ += size_t(n);
    }
    void Put(std::span<const uint8_t> b)
    {
        std::copy(b.begin(), b.end(), out_.begin() + long(at_));
        at_ += b.size();
    }
    void Put(const std::string& s) { Put({reinterpret_cast<const uint8_t*>(s.data()), s.size()}); }
    std::vector<uint8_t>& Out() { return out_; }

private:
    std::vector<uint8_t> out_;
    size_t at_ = 0;
};

size_t FinishedSize(const std::vector<TDbfFinishedMark>& finished)
{
    size_t n = 0;
    for (const TDbfFinishedMark& f : finished)
        n += kFinishedBytes + f.Table.size();
    return n;
}

void PutFinished(Bytes& out, const std::vector<TDbfFinishedMark>& finished)
{
    for (const TDbfFinishedMark& f : finished) {
        out.Le(f.Stamp, 8);
        out.Le(f.Table.size(), 2);
        out.Put(f.Table);
    }
}

// The header's first four words and the payload's length, then the check
// over those 24 bytes and the payload (which follows, written by fill).
template <class Fill>
std::vector<uint8_t> Framed(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth, uint64_t length,
                            size_t payload, Fill fill)
{
    Bytes out(kHeader + payload);
    out.Le(first, 4);
    out.Le(second, 4);
    out.Le(third, 4);
    out.Le(fourth, 4);
    out.Le(length, 8);
    out.Le(0, 8);
    fill(out);
    std::vector<uint8_t>& b = out.Out();
    SetLE(&b[24], OwnCheck({b.data() + kHeader, payload}, OwnCheck({b.data(), 24})), 8);
    return std::move(b);
}

} // namespace

uint64_t TDbfJournalForm::AppendedCheckOf(std::span<const uint8_t> rows) const
{
    return HasChecks ? DbfBytesCheck(rows) : DbfAppendedCheck(rows);
}

std::span<const TDbfJournalForm> JournalForms()
{
    return kForms;
}

const TDbfJournalForm* JournalForm(int number)
{
    for (const TDbfJournalForm& f : kForms)
        if (f.Number == number)
            return &f;
    return nullptr;
}

namespace {

// "RED" and a digit past this build's newest form.
bool IsLaterMark(uint64_t mark)
{
    return (mark & 0xFFFFFF) == kRecordWord && (mark >> 24) > uint64_t('0' + kForms[std::size(kForms) - 1].Number);
}

} // namespace

TDbfRecordForm RecordFormOf(const uint8_t* header)
{
    const uint64_t mark = GetLE(header, 4);
    for (const TDbfJournalForm& f : kForms)
        if (f.Mark == mark)
            return {&f, false, 4};
    if (!IsLaterMark(mark))
        return {};
    // A later form: read as the form its byte 14 names, its finished marks
    // counted in two bytes.
    return {JournalForm(header[kReadAsAt]), true, 2};
}

bool IsRecordMark(uint64_t mark)
{
    for (const TDbfJournalForm& f : kForms)
        if (f.Mark == mark)
            return true;
    return IsLaterMark(mark);
}

const TDbfJournalForm& FormFor(const TDbfRedo& redo)
{
    // What every change of this build writes: its record before its rows,
    // the check of each record it rewrites, its finished marks, its flags,
    // patches repeated; and the records appended where it holds them.
    bool rowsInRecord = false;
    for (const TDbfRedoTable& t : redo.Tables)
        rowsInRecord = rowsInRecord || t.RowsInRecord;
    for (const TDbfJournalForm& f : kForms)
        if (f.NamedBeforeRows && f.HasChecks && f.HasFinishedMarks && f.HasFlags() && f.HasRepeats() &&
            (f.HasRowsInRecord || !rowsInRecord))
            return f;
    return kForms[std::size(kForms) - 1];
}

std::vector<uint8_t> Encode(const TDbfRedo& redo)
{
    const TDbfJournalForm& form = FormFor(redo);
    size_t size = 8 + FinishedSize(redo.Finished);
    for (const TDbfRedoTable& t : redo.Tables) {
        size += form.TableBytes + t.Name.size();
        if (t.RowsInRecord)
            size += 4 + t.Rows.size();
    }
    for (const TDbfRedoPatch& p : redo.Patches)
        size += form.PatchBytes + p.Before.size() + p.After.size() + 8 * size_t(p.Repeat);
    return Framed(form.Mark, uint32_t(redo.Tables.size()), uint32_t(redo.Patches.size()),
                  uint32_t(redo.Finished.size()), size, size, [&](Bytes& out) {
                      out.Le(redo.Stamp, 8);
                      for (const TDbfRedoTable& t : redo.Tables) {
                          out.Le(t.Records, 4);
                          out.Le(t.First, 4);
                          out.Le(t.StampBefore, 8);
                          out.Le(t.Appended, 4);
                          out.Le(t.AppendedCheck, 8);
                          out.Le((t.CarriesEarlierMark ? kCarriesFlag : 0) | (t.RowsInRecord ? kRowsInRecordFlag : 0),
                                 1);
                          out.Le(t.Name.size(), 2);
                          out.Put(t.Name);
                      }
                      for (const TDbfRedoPatch& p : redo.Patches) {
                          out.Le(p.Table, 4);
                          out.Le(p.After.size(), 4);
                          out.Le(p.Offset, 8);
                          out.Le(p.Repeat, 4);
                          out.Put(p.Before);
                          out.Put(p.After);
                          for (uint32_t k = 0; k < p.Repeat; ++k)
                              out.Le(k < p.Checks.size() ? p.Checks[k] : 0, 8);
                      }
                      PutFinished(out, redo.Finished);
                      for (const TDbfRedoTable& t : redo.Tables)
                          if (t.RowsInRecord) {
                              out.Le(t.Rows.size(), 4);
                              out.Put(t.Rows);
                          }
                  });
}

std::vector<uint8_t> EncodeNote(const std::vector<TDbfFinishedMark>& finished)
{
    const size_t size = FinishedSize(finished);
    return Framed(kNoteMark, uint32_t(finished.size()), 0, 0, size, size,
                  [&](Bytes& out) { PutFinished(out, finished); });
}

std::vector<uint8_t> EncodeCleared(const std::vector<TDbfFinishedMark>& finished)
{
    std::vector<uint8_t> out(kHeader - kClearedAt, 0);
    SetLE(out.data(), kNoteMark, 4);
    const std::vector<uint8_t> note = EncodeNote(finished);
    out.insert(out.end(), note.begin(), note.end());
    return out;
}

std::optional<std::vector<TDbfFinishedMark>> ClearedNote(int fd, std::span<const uint8_t> start)
{
    if (start.size() < kHeader || GetLE(start.data() + kClearedAt, 4) != kNoteMark || GetLE(start.data() + 16, 8) != 0)
        return std::nullopt;
    return NoteAt(fd, kHeader, start);
}

bool ValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMostName)
        return false;
    for (char c : name)
        if (c == '/' || c == '\0')
            return false;
    return true;
}

bool ReadFinished(std::span<const uint8_t> bytes, size_t& at, uint64_t count, std::vector<TDbfFinishedMark>& out)
{
    if (count > kMostTables)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        if (bytes.size() - at < kFinishedBytes)
            return false;
        TDbfFinishedMark f;
        f.Stamp = GetLE(&bytes[at], 8);
        const size_t len = size_t(GetLE(&bytes[at + 8], 2));
        at += kFinishedBytes;
        if (bytes.size() - at < len)
            return false;
        f.Table.assign(reinterpret_cast<const char*>(&bytes[at]), len);
        at += len;
        if (!ValidName(f.Table))
            return false;
        out.push_back(std::move(f));
    }
    return true;
}

std::optional<std::vector<TDbfFinishedMark>> NoteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes)
{
    // offset comes from the file (a record's length): never so large that
    // adding to it wraps round into the bytes already read.
    struct stat st {};
    const bool inRead = offset <= bytes.size() && bytes.size() - offset >= kHeader;
    if (!inRead &&
        (::fstat(fd, &st) != 0 || offset > uint64_t(st.st_size) || uint64_t(st.st_size) - offset < kHeader))
        return std::nullopt;
    uint8_t head[kHeader];
    if (inRead)
        std::copy(bytes.begin() + long(offset), bytes.begin() + long(offset + kHeader), head);
    else if (!ReadAll(fd, offset, head, kHeader))
        return std::nullopt;
    const uint64_t count = GetLE(head + 4, 4), size = GetLE(head + 16, 8);
    if (GetLE(head, 4) != kNoteMark || count > kMostTables || size > count * (kFinishedBytes + kMostName))
        return std::nullopt;
    std::vector<uint8_t> payload(static_cast<size_t>(size));
    const uint64_t from = offset + kHeader;
    if (from <= bytes.size() && bytes.size() - from >= size)
        std::copy(bytes.begin() + long(from), bytes.begin() + long(from + size), payload.begin());
    else if (!ReadAll(fd, from, payload.data(), payload.size()))
        return std::nullopt;
    size_t at = 0;
    std::vector<TDbfFinishedMark> finished;
    if (OwnCheck(payload, OwnCheck({head, 24})) != GetLE(head + 24, 8) || !ReadFinished(payload, at, count, finished) ||
        at != payload.size())
        return std::nullopt;
    return finished;
}

std::optional<uint64_t> RecordCheck(int fd, std::span<const uint8_t> start, uint64_t payloadSize)
{
    if (start.size() < kHeader)
        return std::nullopt;
    uint64_t h = OwnCheck(start.first(24));
    const uint64_t inStart = std::min<uint64_t>(payloadSize, start.size() - kHeader);
    h = OwnCheck(start.subspan(kHeader, size_t(inStart)), h);
    // The rest a piece at a time: a record's length is the file's to bound,
    // never the memory's.
    ReadBytes piece(64 * 1024);
    for (uint64_t at = kHeader + inStart, end = kHeader + payloadSize; at < end;) {
        const size_t n = size_t(std::min<uint64_t>(piece.size(), end - at));
        if (!ReadAll(fd, at, piece.data(), n))
            return std::nullopt;
        h = OwnCheck({piece.data(), n}, h);
        at += n;
    }
    return h;
}

} // namespace kelro::dbfjournal
