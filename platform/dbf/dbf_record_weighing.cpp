#include "platform/dbf/dbf_record_weighing.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {

using namespace dbfbytes;
using namespace dbfjournal;

namespace {

// What a look at a record reads first: the whole of most records.
constexpr size_t kFirstRead = 16 * 1024;
// The longest run of rows a record's patches name that is made room for
// without a look at the file's length: a loan's schedule of several
// thousand lines.
constexpr uint64_t kMostRunUnweighed = 4 * 1024 * 1024;

// A name the record may give a table: a file of the folder itself (no
// folder part, no way up), a table by its extension, not one of the hidden
// files of ours; one of the folder's own tables where they are known.
bool IsTableName(const std::string& name, const std::set<std::string>& own)
{
    if (!ValidName(name) || name[0] == '.' || name.size() < 5)
        return false;
    if (!EqualsNoCase(name.substr(name.size() - 4), ".dbf"))
        return false;
    return own.empty() || own.count(AsciiUpper(name)) > 0;
}

// DbfNameCheck of a record's name (its first field, width bytes; 0: not
// known) as a patch that writes the record from `within` leaves it.
uint16_t NameAfter(const TDbfRedoPatch& p, const uint8_t* record, uint64_t within, uint8_t width, uint64_t size)
{
    // A first field wider than the record (a header another program wrote
    // so) names nothing: never read past the record.
    if (width == 0 || 1u + uint64_t(width) > size)
        return 0;
    std::vector<uint8_t> name(record + 1, record + 1 + width);
    for (size_t i = 0; i < p.After.size(); ++i)
        if (within + i >= 1 && within + i < 1u + width)
            name[size_t(within + i - 1)] = p.After[i];
    return DbfNameCheck(name);
}

} // namespace

bool DbfPrefixOf(uint64_t now, uint64_t newer, uint64_t older, int bytes)
{
    if (now == older)
        return false;
    int i = 0;
    while (i < bytes && uint8_t(now >> (8 * i)) == uint8_t(newer >> (8 * i)))
        ++i;
    for (; i < bytes; ++i)
        if (uint8_t(now >> (8 * i)) != uint8_t(older >> (8 * i)))
            return false;
    return true;
}

bool TDbfRecordWeighing::ReadPayload(uint64_t upTo)
{
    const size_t had = payload_.size();
    if (upTo <= had)
        return true;
    payload_.resize(size_t(upTo));
    return ReadAll(fd_, kHeader + had, payload_.data() + had, payload_.size() - had);
}

bool TDbfRecordWeighing::ReadTables(const TDbfJournalForm& form, std::vector<TDbfRedoTable>& out,
                                    uint64_t& tableBytes)
{
    const uint64_t tables = GetLE(header_ + 4, 4);
    const size_t fixed = form.TableBytes;
    const uint64_t most = 8 + tables * (fixed + kMostName);
    if (!ReadPayload(std::min(size_, most)))
        return false;
    size_t at = 0;
    auto has = [&](size_t n) { return n <= payload_.size() - at; };
    if (!has(8))
        return false;
    at = 8;
    for (uint64_t i = 0; i < tables; ++i) {
        if (!has(fixed))
            return false;
        TDbfRedoTable t;
        t.Records = uint32_t(GetLE(&payload_[at], 4));
        t.First = uint32_t(GetLE(&payload_[at + 4], 4));
        t.StampBefore = GetLE(&payload_[at + 8], 8);
        if (form.HasAppended()) {
            t.Appended = uint32_t(GetLE(&payload_[at + 16], 4));
            t.AppendedCheck = GetLE(&payload_[at + 20], 8);
        }
        if (form.HasFlags()) {
            const uint8_t flags = payload_[at + 28];
            t.CarriesEarlierMark = form.HasRowsInRecord ? (flags & kCarriesFlag) != 0 : flags != 0;
            t.RowsInRecord = form.HasRowsInRecord && (flags & kRowsInRecordFlag) != 0;
        }
        const size_t len = size_t(GetLE(&payload_[at + fixed - 2], 2));
        at += fixed;
        if (!has(len) || t.Appended > t.Records)
            return false;
        t.Name.assign(reinterpret_cast<const char*>(&payload_[at]), len);
        at += len;
        out.push_back(std::move(t));
    }
    tableBytes = at;
    return true;
}

bool TDbfRecordWeighing::TablesOfTheFolder(const std::vector<TDbfRedoTable>& tables) const
{
    for (const TDbfRedoTable& t : tables) {
        if (!IsTableName(t.Name, own_))
            return false;
        for (const TDbfRedoTable& other : tables)
            if (&other != &t && EqualsNoCase(other.Name, t.Name))
                return false;
    }
    return true;
}

const TDbfJournalForm* TDbfRecordWeighing::DamagedReadAs(const TDbfRecordForm& named)
{
    // The form its first word names, where that is one this build knows and
    // not a later one's; else (its first word damaged, maybe into another
    // form's) the form whose layout reads its tables as tables of the
    // folder's own, the newest first.
    std::vector<const TDbfJournalForm*> tried;
    if (named.ReadAs && !named.Later)
        tried.push_back(named.ReadAs);
    const std::span<const TDbfJournalForm> forms = JournalForms();
    for (auto f = forms.rbegin(); f != forms.rend(); ++f)
        if (std::find(tried.begin(), tried.end(), &*f) == tried.end())
            tried.push_back(&*f);
    for (const TDbfJournalForm* f : tried) {
        std::vector<TDbfRedoTable> tables;
        uint64_t bytes = 0;
        if (ReadTables(*f, tables, bytes) && TablesOfTheFolder(tables))
            return f;
    }
    return nullptr;
}

bool TDbfRecordWeighing::ReadRowsInRecord(size_t& at)
{
    for (size_t i = 0; i < Redo.Tables.size(); ++i) {
        TDbfRedoTable& t = Redo.Tables[i];
        if (!t.RowsInRecord)
            continue;
        const TDbfWeighedTable& target = Weighed[i];
        const uint64_t size = target.Head.RecordSize;
        if (payload_.size() - at < 4)
            return false;
        const uint64_t len = GetLE(&payload_[at], 4);
        at += 4;
        if (size == 0 || len != uint64_t(t.Appended) * size || payload_.size() - at < len)
            return false;
        const std::span<const uint8_t> rows(payload_.data() + at, size_t(len));
        for (uint64_t r = 0; r < len; r += size)
            if (rows[size_t(r)] != ' ' && rows[size_t(r)] != '*')
                return false;
        if (DbfBytesCheck(rows) != t.AppendedCheck)
            return false;
        t.Rows.assign(rows.begin(), rows.end());
        at += size_t(len);
        if (target.RowsToCompare)
            WeighRowsInRecord(i);
        if (Weighed[i].RowsLost && target.NameWidth != 0 && 1u + target.NameWidth <= size)
            Weighed[i].FirstNameCheck = DbfNameCheck(rows.subspan(1, target.NameWidth));
    }
    return true;
}

void TDbfRecordWeighing::WeighRowsInRecord(size_t i)
{
    TDbfWeighedTable& target = Weighed[i];
    const TDbfRedoTable& t = Redo.Tables[i];
    const uint64_t size = target.Head.RecordSize, len = t.Rows.size();
    const uint64_t at = target.Head.HeaderSize + uint64_t(t.Records - t.Appended) * size;
    target.LostRows.clear();
    ReadBytes disk(static_cast<size_t>(len));
    if (size == 0 || !ReadAll(target.Fd, at, disk.data(), disk.size()))
        return;
    for (uint64_t r = 0; r < len / size; ++r) {
        const uint8_t* now = disk.data() + r * size;
        const uint8_t* inRecord = t.Rows.data() + r * size;
        if (std::equal(now, now + size, inRecord))
            continue;
        // Bytes the disk never got read back as zeros (or as what the file
        // had there before it grew: the end mark, then zeros): no dBASE
        // writer leaves a row so.
        bool lost = now[0] != ' ' && now[0] != '*';
        for (uint64_t b = 1; b < size && !lost; ++b)
            lost = now[b] == 0 && inRecord[b] != 0;
        if (lost)
            target.LostRows.push_back(uint32_t(r));
    }
    if (target.LostRows.empty())
        return;
    // As a table whose file ends before them: the change is finished from
    // the record, which writes them.
    target.RowsLost = true;
    target.Counted = target.Head.Records == t.Records;
    target.Misfit = false;
    target.LetGoByHead = false;
    borne_ = true;
    begun_ = true;
    facts_.Tables = TablesFit();
}

TDbfRecordFit TDbfRecordWeighing::TablesFit() const
{
    bool letGo = false, blocked = false;
    for (const TDbfWeighedTable& t : Weighed) {
        letGo = letGo || t.LetGoByHead;
        blocked = blocked || !t.Blocked.empty();
    }
    return letGo ? TDbfRecordFit::LetGo : blocked ? TDbfRecordFit::Blocked : TDbfRecordFit::AllWritten;
}

bool TDbfRecordWeighing::RowsThere(const TDbfRedoTable& t, const TDbfWeighedTable& target, uint64_t first,
                                   uint16_t* firstName) const
{
    const uint64_t size = target.Head.RecordSize, at = target.Head.HeaderSize + first * size;
    struct stat file {};
    if (size == 0 || ::fstat(target.Fd, &file) != 0 || uint64_t(file.st_size) < at + uint64_t(t.Appended) * size)
        return false;
    std::vector<uint8_t> rows(size_t(uint64_t(t.Appended) * size));
    if (!ReadAll(target.Fd, at, rows.data(), rows.size()) ||
        form_->AppendedCheckOf(rows) != t.AppendedCheck)
        return false;
    if (firstName && target.NameWidth != 0 && 1u + target.NameWidth <= size)
        *firstName = DbfNameCheck({rows.data() + 1, target.NameWidth});
    return true;
}

TDbfRecordFit TDbfRecordWeighing::WeighTable(const TDbfRedoTable& t, TDbfWeighedTable& target)
{
    const TDbfHeaderStart& head = target.Head;
    // Stamped by a later change of ours, or written anew by a pack: past.
    // Stamp 0 is borne by every table another program made or rewrote: it
    // binds only where the table's records bear the change out (a record
    // of an older form, which holds no check of the records it rewrites,
    // never binds it). A write of the change's mark that stopped part way
    // (a full copy-on-write file system, a share) leaves the first bytes
    // of the change's stamp before those of the stamp it had: the change
    // had begun there.
    const bool torn = form_->HasChecks && t.StampBefore != 0 && head.ChangeStamp != t.StampBefore &&
                      DbfPrefixOf(head.ChangeStamp, Redo.Stamp, t.StampBefore, 8);
    const bool ours = head.ChangeStamp == Redo.Stamp || torn;
    const bool before = t.StampBefore != 0 && head.ChangeStamp == t.StampBefore;
    target.Rewritten = head.ChangeStamp == 0 && !before && !ours;
    if (!ours && !before && !(target.Rewritten && form_->HasChecks))
        return TDbfRecordFit::NeverToApply;
    // Counted (or its count's write begun), its file ending before the
    // records the record holds: they shared the flush of their count, and a
    // power cut kept the count's write and not theirs. The table counts
    // records it does not hold, which no other program's change leaves
    // (its rows come after the ones it counts): they are written from the
    // record.
    if (t.RowsInRecord && head.RecordSize != 0) {
        const uint32_t from = t.Records - t.Appended;
        const bool counting = head.Records == t.Records || DbfPrefixOf(head.Records, t.Records, from, 4);
        struct stat file {};
        if (counting && ::fstat(target.Fd, &file) == 0) {
            if (uint64_t(file.st_size) < head.HeaderSize + uint64_t(t.Records) * head.RecordSize) {
                target.RowsLost = true;
                target.Counted = head.Records == t.Records;
                borne_ = true;
                begun_ = true;
                return TDbfRecordFit::AllWritten;
            }
            // Long enough, which a file system that keeps a file's new
            // length and loses its data leaves as well: the rows are
            // compared with the record's once it is read.
            target.RowsToCompare = true;
        }
    }
    // Let go: the change was whole on the disk before any of its marks was
    // let go. What another program wrote since is never undone.
    if (ours && !head.Unfinished)
        return TDbfRecordFit::LetGo;
    borne_ = borne_ || !target.Rewritten;
    begun_ = begun_ || ours;
    if (t.Appended == 0) {
        target.Misfit = head.Records != t.Records;
        return TDbfRecordFit::AllWritten;
    }
    const uint32_t from = t.Records - t.Appended;
    if (head.Records == t.Records) {
        // Counted: in a header the change wrote (its stamp and count), or
        // one whose count another writer set (a write of the count that
        // stopped before the mark, a repair that counts from the file's
        // size, another program's header written anew), where the records
        // are there as the change wrote them.
        target.Counted = ours || RowsThere(t, target, from, &target.FirstNameCheck);
        target.Misfit = !target.Counted;
    } else {
        // Not counted: bound while the records lie past the end as the
        // change wrote them, flushed before its record. A write of the
        // count that stopped part way (its first bytes the new count's):
        // the change had begun, and writes the count whole.
        const bool counting = form_->HasChecks && DbfPrefixOf(head.Records, t.Records, from, 4);
        begun_ = begun_ || counting;
        target.Misfit = (head.Records != from && !counting) || !RowsThere(t, target, from, &target.FirstNameCheck);
    }
    // Its records counted where another program's pack moved them down:
    // the change had begun, and cannot be finished.
    begun_ = begun_ || target.Counted ||
             (target.Misfit && head.Records >= t.Appended && RowsThere(t, target, head.Records - t.Appended));
    return TDbfRecordFit::AllWritten;
}

TDbfRecordFit TDbfRecordWeighing::OpenTables()
{
    if (!TablesOfTheFolder(Redo.Tables))
        return TDbfRecordFit::NotOurs;
    for (const TDbfRedoTable& t : Redo.Tables) {
        TDbfWeighedTable target;
        TOwnFileState state;
        int denied = 0;
        target.Fd = wantWrite_ ? OpenOwnFileAsAllowed(dir_, t.Name, true, target.Writable, denied, state)
                               : OpenOwnFile(dir_, t.Name, false, state);
        target.Error = target.Writable ? 0 : denied;
        if (target.Fd < 0 && state == TOwnFileState::NotRegular) {
            // A link or a second name in the table's place. When it leads to
            // the very table the change was writing (its header marked by
            // this change, unfinished), the change is never finished through
            // it, nor given up while the table is out there. Read only, and
            // never waited on (a pipe).
            const int through = OpenFolderFileThrough(dir_, t.Name);
            struct stat st {};
            const bool link = ::fstatat(dir_, t.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            std::optional<TDbfHeaderStart> head;
            if (through >= 0) {
                head = ReadDbfHeaderStart(through);
                ::close(through);
            }
            if (!head || !head->Unfinished || head->ChangeStamp != Redo.Stamp)
                return TDbfRecordFit::NeverToApply;
            target.Head = *head;
            target.Counted = true;
            target.Blocked = link ? "is a link to a file outside the folder"
                                  : "has a second name outside the folder (a hard link)";
            begun_ = borne_ = true;
            Weighed.push_back(std::move(target));
            continue;
        }
        // Gone, or no file to be had: past the change.
        if (target.Fd < 0)
            return TDbfRecordFit::NeverToApply;
        // The header's first bytes and its first field's width, in one read.
        uint8_t head[2 * DbfHeaderStartBytes];
        const ssize_t got = ReadUpTo(target.Fd, 0, head, sizeof head);
        if (got < ssize_t(DbfHeaderStartBytes))
            return TDbfRecordFit::NeverToApply;
        std::copy(head, head + DbfHeaderStartBytes, target.Raw.begin());
        target.Head = DecodeDbfHeaderStart(target.Raw);
        target.NameWidth = DbfFirstFieldWidth({head, size_t(got)});
        const TDbfRecordFit fit = WeighTable(t, target);
        if (fit == TDbfRecordFit::NeverToApply)
            return TDbfRecordFit::NeverToApply;
        target.LetGoByHead = fit == TDbfRecordFit::LetGo;
        Weighed.push_back(std::move(target));
    }
    return TablesFit();
}

TDbfPlace TDbfRecordWeighing::PlaceOf(const TDbfRedoPatch& p, uint64_t k, uint8_t* record, uint64_t within)
{
    uint8_t* now = record + within;
    if (p.Checks.empty()) {
        // A record of an older form: its bytes alone.
        if (std::equal(p.After.begin(), p.After.end(), now))
            return TDbfPlace::AsAfter;
        return std::equal(p.Before.begin(), p.Before.end(), now) ? TDbfPlace::AsBefore : TDbfPlace::AnotherRecord;
    }
    // That very record: as it was before, but for the bytes the patch
    // writes, each of which is the one from before or the one after (a
    // write stopped in the middle of the record leaves some of each).
    bool before = true, after = true;
    for (size_t i = 0; i < p.After.size(); ++i) {
        before = before && now[i] == p.Before[i];
        after = after && now[i] == p.After[i];
        if (now[i] != p.Before[i] && now[i] != p.After[i])
            return TDbfPlace::AnotherRecord;
    }
    // Checked as it was before: the bytes from before put in their place
    // for the check, and the record's own put back after it.
    const size_t size = size_t(Weighed[p.Table].Head.RecordSize);
    if (!before) {
        now_.assign(now, now + p.Before.size());
        std::copy(p.Before.begin(), p.Before.end(), now);
    }
    const uint64_t check = DbfBytesCheck({record, size});
    if (!before)
        std::copy(now_.begin(), now_.end(), now);
    if (check != p.Checks[size_t(k)])
        return TDbfPlace::AnotherRecord;
    return after ? TDbfPlace::AsAfter : before ? TDbfPlace::AsBefore : TDbfPlace::PartWritten;
}

std::optional<TDbfRecordFit> TDbfRecordWeighing::WeighPatches()
{
    // The patches by table and place, next ones read together.
    std::vector<size_t> order(Redo.Patches.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const TDbfRedoPatch &p = Redo.Patches[a], &q = Redo.Patches[b];
        return p.Table != q.Table ? p.Table < q.Table : p.Offset < q.Offset;
    });
    uint64_t reach = 0;  // where the patch before ends (its last record's bytes)
    for (size_t i : order) {
        const TDbfRedoPatch& p = Redo.Patches[i];
        const TDbfWeighedTable& t = Weighed[p.Table];
        if (!t.Blocked.empty())
            continue;  // not read through a link either
        const uint64_t headerSize = t.Head.HeaderSize, recordSize = t.Head.RecordSize;
        const uint64_t records = uint64_t(Redo.Tables[p.Table].Records) - Redo.Tables[p.Table].Appended;
        // Inside records of the table it had before the change, its
        // deletion mark left one, never over another patch.
        if (recordSize == 0 || p.Offset < headerSize || p.Repeat == 0)
            return Refused(TStage::Patches);
        const uint64_t record = (p.Offset - headerSize) / recordSize;
        const uint64_t within = (p.Offset - headerSize) % recordSize;
        const uint64_t last = record + p.Repeat - 1;
        if (last >= records || within + p.After.size() > recordSize)
            return Refused(TStage::Patches);
        if (within == 0 && p.After[0] != ' ' && p.After[0] != '*')
            return Refused(TStage::Patches);
        const bool joins = !Runs.empty() && Runs.back().Table == p.Table;
        if (joins && p.Offset < reach)
            return Refused(TStage::Patches);
        reach = p.Offset + (p.Repeat - 1) * recordSize + p.After.size();
        if (joins && record <= Runs.back().LastRecord + 1) {
            Runs.back().LastRecord = std::max(Runs.back().LastRecord, last);
        } else {
            Runs.push_back({p.Table, headerSize + record * recordSize, last, {}, {}});
        }
        Runs.back().Patches.push_back(i);
    }
    // A record whose table is cut before it is read as far as it goes: it
    // is no record of the change's any more.
    size_t after = 0, before = 0, between = 0, other = 0;
    for (TDbfPatchRun& run : Runs) {
        TDbfWeighedTable& target = Weighed[run.Table];
        const uint64_t size = target.Head.RecordSize;
        // The records the run names, as far as the file holds them: the
        // record's counts are no measure of what is read, nor of what is
        // made room for. (A run of a change's own size is read as it is,
        // the read ending where the file does; a longer one is first
        // weighed against the file's length.)
        const uint64_t named = (run.LastRecord + 1) * size + target.Head.HeaderSize - run.Offset;
        uint64_t inFile = named;
        if (named > kMostRunUnweighed) {
            struct stat file {};
            if (::fstat(target.Fd, &file) != 0) {
                facts_.Unreadable = true;
                return std::nullopt;
            }
            inFile = uint64_t(file.st_size) > run.Offset ? uint64_t(file.st_size) - run.Offset : 0;
        }
        run.Bytes.resize(size_t(std::min(named, inFile)));
        const ssize_t got = ReadUpTo(target.Fd, run.Offset, run.Bytes.data(), run.Bytes.size());
        if (got < 0) {
            facts_.Unreadable = true;
            return std::nullopt;
        }
        // Records read whole only: one the file ends in (or that grew
        // shorter since the look at its length) is no record of the change's.
        run.Bytes.resize(size_t(uint64_t(got) / size * size));
        const uint32_t first = Redo.Tables[run.Table].First;
        ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t k, uint64_t offset, uint8_t* rec) {
            const uint64_t at = (offset - target.Head.HeaderSize) / size;
            const uint64_t within = (offset - target.Head.HeaderSize) % size;
            const TDbfPlace place = rec ? PlaceOf(p, k, rec, within) : TDbfPlace::AnotherRecord;
            ++(place == TDbfPlace::AsAfter    ? after
               : place == TDbfPlace::AsBefore   ? before
               : place == TDbfPlace::PartWritten ? between
                                          : other);
            if (at == first && place != TDbfPlace::AnotherRecord) {
                target.FirstKnown = true;
                target.FirstNameCheck = NameAfter(p, rec, within, target.NameWidth, size);
            }
            return true;
        });
    }
    // Records appended count once their header counts them.
    bool misfit = false;
    for (size_t i = 0; i < Weighed.size(); ++i) {
        misfit = misfit || Weighed[i].Misfit;
        if (Redo.Tables[i].Appended > 0 && Weighed[i].Blocked.empty() && !Weighed[i].Misfit) {
            ++(Weighed[i].RowsLost ? between : Weighed[i].Counted ? after : before);
            // What the change shows first of a table it only appends to.
            if (Redo.Tables[i].First == Redo.Tables[i].Records - Redo.Tables[i].Appended)
                Weighed[i].FirstKnown = true;
        }
    }
    begun_ = begun_ || after > 0 || between > 0;
    facts_.ChangedSince = misfit || other > 0;
    facts_.Begun = begun_;
    facts_.Borne = borne_;
    facts_.After = after;
    facts_.Before = before;
    facts_.Between = between;
    return std::nullopt;
}

namespace {

using Facts = TDbfRecordWeighing::TFacts;
using Stage = TDbfRecordWeighing::TStage;

// The cases of a weighing, in their order: the first that holds decides.
// Each is decided once the facts of its stage are read (a record found not
// to be ours at any stage is read no further; its tables are weighed before
// its records are read).
struct TWeighCase {
    Stage stage;
    const char* when;
    bool (*holds)(TDbfRecordWeighing& w, const Facts& f);
    TDbfRecordFit fit;
};

const TWeighCase kCases[] = {
    {Stage::Record, "of a later build's form that names none this build knows, whole by its check: only such a "
                    "build finishes it",
     [](TDbfRecordWeighing&, const Facts& f) { return f.LaterForm; }, TDbfRecordFit::LaterForm},
    {Stage::Record, "not a record of ours: of another form, cut short while it was written, or naming files or "
                    "places no change of ours writes",
     [](TDbfRecordWeighing&, const Facts& f) { return !f.Ours; }, TDbfRecordFit::NotOurs},
    {Stage::Tables, "a table it names is gone, written anew by a pack, or stamped by a later change",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Tables == TDbfRecordFit::NeverToApply; },
     TDbfRecordFit::NeverToApply},
    {Stage::Patches, "the note after it names it done (its clearing lost, or it was put back)",
     [](TDbfRecordWeighing&, const Facts& f) { return f.DoneByNote; }, TDbfRecordFit::LetGo},
    {Stage::Patches, "a table bears its mark let go: it was whole",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Tables == TDbfRecordFit::LetGo; }, TDbfRecordFit::LetGo},
    {Stage::Patches, "its check fails while the tables show its change begun: damaged since it was whole, never "
                     "finished; its change is told as cut short",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Damaged && f.Shown; }, TDbfRecordFit::Damaged},
    {Stage::Patches, "its check fails and nothing of its change shows: cut short while it was written",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Damaged; }, TDbfRecordFit::NotOurs},
    {Stage::Written, "a record it writes cannot be read",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Unreadable; }, TDbfRecordFit::NeverToApply},
    {Stage::Written, "another program changed a table before the change began",
     [](TDbfRecordWeighing&, const Facts& f) { return f.ChangedSince && !f.Begun; }, TDbfRecordFit::NeverToApply},
    {Stage::Written, "another program moved or added rows after it was whole",
     [](TDbfRecordWeighing& w, const Facts& f) { return f.ChangedSince && w.WholeWhereRowsMoved(); },
     TDbfRecordFit::LetGo},
    {Stage::Written, "another program changed a table since the change began",
     [](TDbfRecordWeighing&, const Facts& f) { return f.ChangedSince; }, TDbfRecordFit::Torn},
    // Every table written anew by another program: nothing shows whether
    // the change was whole once and undone since by a later change, or
    // never made. Records as before it or as after it are left as they are;
    // records between are told.
    {Stage::Written, "every table written anew by another program, records between",
     [](TDbfRecordWeighing&, const Facts& f) {
         return !f.Borne && (f.Between != 0 || (f.Before != 0 && f.After != 0));
     },
     TDbfRecordFit::Torn},
    {Stage::Written, "every table written anew by another program, records as after it",
     [](TDbfRecordWeighing&, const Facts& f) { return !f.Borne && f.Before == 0; }, TDbfRecordFit::AllWritten},
    {Stage::Written, "every table written anew by another program, records as before it",
     [](TDbfRecordWeighing&, const Facts& f) { return !f.Borne; }, TDbfRecordFit::NeverToApply},
    {Stage::Written, "the tables hold the whole change",
     [](TDbfRecordWeighing&, const Facts& f) { return f.Before == 0 && f.Between == 0; },
     TDbfRecordFit::AllWritten},
    {Stage::Written, "the tables hold none of it",
     [](TDbfRecordWeighing&, const Facts& f) { return f.After == 0 && f.Between == 0; },
     TDbfRecordFit::NoneWritten},
    {Stage::Written, "the tables hold part of it", [](TDbfRecordWeighing&, const Facts&) { return true; },
     TDbfRecordFit::HalfWritten},
};

} // namespace

std::optional<TDbfRecordFit> TDbfRecordWeighing::Decided(TStage stage)
{
    for (const TWeighCase& c : kCases) {
        if (c.stage > stage)
            return std::nullopt;
        if (c.holds(*this, facts_)) {
            // A table it wrote out of the folder's hands (a link) keeps a
            // change that applies from being finished or given up.
            const bool applies = c.fit != TDbfRecordFit::NotOurs && c.fit != TDbfRecordFit::NeverToApply;
            return facts_.Tables == TDbfRecordFit::Blocked && applies && c.stage == TStage::Written
                       ? TDbfRecordFit::Blocked
                       : c.fit;
        }
    }
    return std::nullopt;
}

bool TDbfRecordWeighing::WholeWhereRowsMoved()
{
    for (const TDbfWeighedTable& t : Weighed)
        if (t.Fd < 0 || !t.Blocked.empty() || t.Head.ChangeStamp != Redo.Stamp || !t.Head.Unfinished ||
            t.Head.RecordSize == 0)
            return false;
    // Each table's records, read once: the records its header counts,
    // where the file holds them all (else none: the table lost rows).
    std::vector<std::vector<uint8_t>> tables(Weighed.size());
    auto rowsOf = [&](size_t table) -> const std::vector<uint8_t>& {
        std::vector<uint8_t>& rows = tables[table];
        const TDbfWeighedTable& t = Weighed[table];
        const uint64_t bytes = uint64_t(t.Head.Records) * t.Head.RecordSize;
        struct stat file {};
        if (rows.empty() && bytes > 0 && ::fstat(t.Fd, &file) == 0 &&
            uint64_t(file.st_size) >= t.Head.HeaderSize + bytes) {
            rows.resize(size_t(bytes));
            if (!ReadAll(t.Fd, t.Head.HeaderSize, rows.data(), rows.size()))
                rows.clear();
        }
        return rows;
    };
    // Where the records appended lie now: where they were written, or at
    // the table's end (a pack moved them down). A table that counts fewer
    // records than the change appended has lost them (emptied, or its count
    // set lower): they are nowhere.
    std::vector<uint64_t> appendedAt(Weighed.size(), ~0ull);
    for (size_t i = 0; i < Weighed.size(); ++i) {
        const TDbfRedoTable& named = Redo.Tables[i];
        if (named.Appended == 0)
            continue;
        const TDbfWeighedTable& t = Weighed[i];
        const uint64_t size = t.Head.RecordSize, n = named.Appended, counted = t.Head.Records;
        if (counted < n)
            return false;
        const std::vector<uint8_t>& rows = rowsOf(i);
        for (const uint64_t at : {uint64_t(named.Records - named.Appended), counted - n}) {
            if (appendedAt[i] != ~0ull || at + n > counted || (at + n) * size > rows.size())
                continue;
            const std::span<const uint8_t> block(rows.data() + at * size, size_t(n * size));
            if (form_->AppendedCheckOf(block) == named.AppendedCheck)
                appendedAt[i] = at;
        }
        if (appendedAt[i] == ~0ull)
            return false;
    }
    // Each record a patch rewrites, looked for by its check as it was
    // before (the patch's bytes from before put back in place) among the
    // records the change did not append.
    for (const TDbfRedoPatch& p : Redo.Patches) {
        if (p.Checks.size() != p.Repeat)
            return false;  // a record of an older form names records by their bytes alone
        const TDbfWeighedTable& t = Weighed[p.Table];
        const uint64_t size = t.Head.RecordSize;
        const uint64_t within = (p.Offset - t.Head.HeaderSize) % size;
        const uint64_t appended = appendedAt[p.Table], n = Redo.Tables[p.Table].Appended;
        const std::vector<uint8_t>& rows = rowsOf(p.Table);
        std::vector<uint8_t> was(static_cast<size_t>(size), 0);
        std::multimap<uint64_t, uint64_t> before;
        for (uint64_t r = 0; (r + 1) * size <= rows.size(); ++r) {
            if (appended != ~0ull && r >= appended && r < appended + n)
                continue;
            std::copy(rows.begin() + long(r * size), rows.begin() + long((r + 1) * size), was.begin());
            std::copy(p.Before.begin(), p.Before.end(), was.begin() + long(within));
            before.emplace(DbfBytesCheck(was), r);
        }
        const bool deletes = within == 0 && p.After.size() == 1 && p.After[0] == '*';
        for (uint64_t k = 0; k < p.Repeat; ++k) {
            bool after = false, elsewhere = false;
            const auto [from, to] = before.equal_range(p.Checks[size_t(k)]);
            for (auto it = from; it != to; ++it) {
                const uint8_t* now = rows.data() + it->second * size + within;
                (std::equal(p.After.begin(), p.After.end(), now) ? after : elsewhere) = true;
            }
            // Found as before (or half written): not whole. Found nowhere:
            // a record the change marked deleted that a pack took away is
            // whole; any other was changed since by another program.
            if (elsewhere || (!after && !deletes))
                return false;
        }
    }
    return true;
}

std::vector<TDbfChangeBytes> TDbfRecordWeighing::WritesLeft()
{
    std::vector<TDbfChangeBytes> writes;
    for (TDbfPatchRun& run : Runs) {
        uint64_t from = ~0ull, to = 0;
        ForEachPlace(run, [&](const TDbfRedoPatch& p, uint64_t, uint64_t offset, uint8_t* rec) {
            if (!rec)
                return false;  // never so where the change is still to be written: each record was read
            const uint64_t within = (offset - Weighed[run.Table].Head.HeaderSize) % RecordSizeOf(run.Table);
            uint8_t* now = rec + within;
            if (!std::equal(p.After.begin(), p.After.end(), now)) {
                std::copy(p.After.begin(), p.After.end(), now);
                from = std::min(from, offset);
                to = offset + p.After.size();
            }
            return true;
        });
        if (from < to)
            writes.push_back({run.Table, from, {run.Bytes.data() + (from - run.Offset), size_t(to - from)}});
    }
    for (size_t i = 0; i < Weighed.size(); ++i) {
        const TDbfRedoTable& t = Redo.Tables[i];
        const TDbfWeighedTable& w = Weighed[i];
        if (!w.RowsLost)
            continue;
        const uint64_t size = RecordSizeOf(i), at = w.Head.HeaderSize + uint64_t(t.Records - t.Appended) * size;
        if (w.LostRows.empty()) {
            writes.push_back({i, at, t.Rows});
            continue;
        }
        // Only the rows lost: a row another program wrote since is its own.
        for (const uint32_t r : w.LostRows)
            writes.push_back({i, at + r * size, std::span<const uint8_t>(t.Rows).subspan(size_t(r * size), size)});
    }
    return writes;
}

TDbfRecordFit TDbfRecordWeighing::Weigh()
{
    // Its first bytes in one read, which mostly holds the whole of it.
    ReadBytes start(kFirstRead);
    ssize_t got = ReadOnce(fd_, 0, start.data(), start.size());
    if (got < ssize_t(kHeader)) {
        // A short read: the header through every read it takes.
        if (!ReadAll(fd_, 0, start.data(), kHeader))
            return *Refused(TStage::Record);
        got = ssize_t(kHeader);
    }
    start.resize(size_t(got));
    std::copy(start.begin(), start.begin() + long(kHeader), header_);
    // Cleared as every form is cleared (the note of finished marks over its
    // header), but for its first word: no record, whatever its form.
    if (GetLE(header_ + kClearedAt, 4) == kNoteMark)
        return *Refused(TStage::Record);
    size_ = GetLE(header_ + 16, 8);
    // Never more than the file holds.
    struct stat st {};
    if (size_ > uint64_t(got) - kHeader && (::fstat(fd_, &st) != 0 || uint64_t(st.st_size) < kHeader ||
                                            size_ > uint64_t(st.st_size) - kHeader))
        return *Refused(TStage::Record);
    payload_.assign(start.begin() + long(kHeader),
                    start.begin() + long(kHeader + std::min<uint64_t>(size_, uint64_t(got) - kHeader)));
    // Its check before its form: a record whose check fails was damaged
    // since it was written (or cut short while it was written), whatever its
    // first word now says; never a later build's, never finished. The
    // check is read through the file a piece at a time: its length is the
    // file's to bound, not the memory's.
    const std::optional<uint64_t> check = RecordCheck(fd_, {start.data(), start.size()}, size_);
    facts_.Damaged = !check || *check != GetLE(header_ + 24, 8);
    const TDbfRecordForm named = RecordFormOf(header_);
    if (facts_.Damaged) {
        form_ = DamagedReadAs(named);
    } else {
        form_ = named.ReadAs;
        later_ = named.Later;
        facts_.LaterForm = later_ && !form_;
        if (facts_.LaterForm)
            return *Decided(TStage::Record);
    }
    if (!form_) {
        form_ = &JournalForms().back();
        return *Refused(TStage::Record);
    }
    const uint64_t tables = GetLE(header_ + 4, 4), patches = GetLE(header_ + 8, 4);
    // (A damaged record's count of finished marks is not believed: they are
    // read as far as they go, below.)
    const uint64_t finished =
        form_->HasFinishedMarks ? GetLE(header_ + 12, later_ ? named.FinishedCountBytes : 4) : 0;
    if (tables == 0 || tables > kMostTables || (!own_.empty() && tables > own_.size()) ||
        (finished > kMostTables && !facts_.Damaged))
        return *Refused(TStage::Record);
    uint64_t tableBytes = 0;
    if (!ReadTables(*form_, Redo.Tables, tableBytes))
        return *Refused(TStage::Record);
    Redo.Stamp = GetLE(payload_.data(), 8);
    // A change writes records in place, or appends to some table, or both.
    bool appends = false;
    for (const TDbfRedoTable& t : Redo.Tables)
        appends = appends || t.Appended > 0;
    if (patches == 0 && !appends)
        return *Refused(TStage::Record);
    facts_.Tables = OpenTables();
    if (facts_.Tables == TDbfRecordFit::NotOurs)
        return *Refused(TStage::Tables);
    if (const std::optional<TDbfRecordFit> fit = Decided(TStage::Tables))
        return *fit;
    const bool read = ReadRest(size_t(tableBytes), patches, finished);
    if (!read && !facts_.Damaged)
        return *Refused(TStage::Patches);
    Parsed = read;
    // What the tables show of a damaged record's change: a table marked by
    // it or counting its rows, or its rows lying past a count as it names
    // them. Shown, the record was whole once, as its change began.
    for (size_t i = 0; i < Weighed.size(); ++i)
        facts_.Shown = facts_.Shown || (Redo.Tables[i].Appended > 0 && !Weighed[i].Misfit);
    facts_.Shown = facts_.Shown || begun_;
    // Done, by the note after it: its clearing was lost, or the record was
    // put back after it was done. What was written since is never undone.
    if (const std::optional<std::vector<TDbfFinishedMark>> note = NoteAt(fd_, kHeader + size_, start))
        for (const TDbfFinishedMark& f : *note)
            facts_.DoneByNote = facts_.DoneByNote || f.Stamp == Redo.Stamp;
    if (const std::optional<TDbfRecordFit> fit = Decided(TStage::Patches))
        return *fit;
    if (const std::optional<TDbfRecordFit> fit = WeighPatches())
        return *fit;
    return *Decided(TStage::Written);
}

bool TDbfRecordWeighing::ReadRest(size_t tableBytes, uint64_t patches, uint64_t finished)
{
    // No more patches, and no more bytes, than a change of ours to these
    // tables writes: one patch a record, none longer than its record.
    const size_t patchFixed = form_->PatchBytes;
    const uint64_t checkBytes = form_->HasChecks ? 8 : 0;
    uint64_t mostPatches = 0,
             mostBytes = tableBytes + std::min<uint64_t>(finished, kMostTables) * (kFinishedBytes + kMostName);
    // The records each table holds now, or had as the change found it
    // (another program may have packed it since): the file's own length
    // bounds what is read in any case.
    for (size_t i = 0; i < Weighed.size(); ++i) {
        const TDbfWeighedTable& t = Weighed[i];
        const uint64_t records =
            std::max<uint64_t>(t.Head.Records, Redo.Tables[i].Records - Redo.Tables[i].Appended);
        mostPatches += records;
        mostBytes += records * (patchFixed + checkBytes + 2 * uint64_t(t.Head.RecordSize));
        if (Redo.Tables[i].RowsInRecord)
            mostBytes += 4 + uint64_t(Redo.Tables[i].Appended) * t.Head.RecordSize;
    }
    // (What a later form adds is its own: its length is bounded by the
    // file alone.)
    if (patches > mostPatches || (size_ > mostBytes && !later_) || !ReadPayload(size_))
        return false;
    size_t at = tableBytes;
    auto has = [&](uint64_t n) { return n <= payload_.size() - at; };
    uint64_t repeats = 0;
    for (uint64_t i = 0; i < patches; ++i) {
        if (!has(patchFixed))
            return false;
        TDbfRedoPatch p;
        p.Table = size_t(GetLE(&payload_[at], 4));
        const size_t len = size_t(GetLE(&payload_[at + 4], 4));
        p.Offset = GetLE(&payload_[at + 8], 8);
        if (form_->HasRepeats())
            p.Repeat = uint32_t(GetLE(&payload_[at + 16], 4));
        at += patchFixed;
        if (p.Table >= Redo.Tables.size() || len == 0 || len > 0xFFFF || !has(2 * uint64_t(len)))
            return false;
        repeats += p.Repeat;
        if (repeats > mostPatches || !has(2 * uint64_t(len) + checkBytes * p.Repeat))
            return false;
        p.Before.assign(payload_.begin() + long(at), payload_.begin() + long(at + len));
        p.After.assign(payload_.begin() + long(at + len), payload_.begin() + long(at + 2 * len));
        at += 2 * len;
        if (form_->HasChecks)
            for (uint32_t k = 0; k < p.Repeat; ++k, at += 8)
                p.Checks.push_back(GetLE(&payload_[at], 8));
        Redo.Patches.push_back(std::move(p));
    }
    const size_t marksAt = at;
    if (!ReadFinished(payload_, at, finished, Redo.Finished) || !ReadRowsInRecord(at) ||
        (at != payload_.size() && !later_)) {
        if (!facts_.Damaged)
            return false;
        // A damaged count of finished marks: the marks as far as they go,
        // up to the rows the record holds.
        at = marksAt;
        Redo.Finished.clear();
        for (TDbfRedoTable& t : Redo.Tables)
            t.Rows.clear();
        if (!ReadFinishedUpToRows(at) || !ReadRowsInRecord(at) || at != payload_.size())
            return false;
    }
    return true;
}

bool TDbfRecordWeighing::ReadFinishedUpToRows(size_t& at)
{
    uint64_t rows = 0;
    for (size_t i = 0; i < Redo.Tables.size(); ++i)
        if (Redo.Tables[i].RowsInRecord)
            rows += 4 + uint64_t(Redo.Tables[i].Appended) * RecordSizeOf(i);
    if (payload_.size() - at < rows)
        return false;
    const std::span<const uint8_t> marks(payload_.data(), payload_.size() - size_t(rows));
    while (at < marks.size())
        if (Redo.Finished.size() >= kMostTables || !ReadFinished(marks, at, 1, Redo.Finished))
            return false;
    return true;
}

std::optional<TDbfRecordFit> TDbfRecordWeighing::Refused(TStage stage)
{
    facts_.Ours = false;
    return Decided(stage);
}

std::string DbfBlockedWhy(const std::string& folder, const TDbfRecordWeighing& r)
{
    for (size_t i = 0; i < r.Weighed.size(); ++i)
        if (!r.Weighed[i].Blocked.empty())
            return "another copy of the program stopped in the middle of a change to them, and it cannot be "
                   "finished, because " +
                   JoinPath(folder, r.Redo.Tables[i].Name) + " " + r.Weighed[i].Blocked +
                   ", which is not written through. Put the table itself back into the folder in the link's "
                   "place; the change is finished the next time " + DbfWords().Database + " is opened";
    return {};
}

void DbfCutRowsNamedBy(const TDbfRecordWeighing& r, const std::string& folder)
{
    for (size_t i = 0; i < r.Weighed.size(); ++i) {
        const TDbfWeighedTable& t = r.Weighed[i];
        const TDbfRedoTable& named = r.Redo.Tables[i];
        if (named.Appended == 0 || t.Fd < 0 || !t.Writable || !t.Blocked.empty() || t.Head.RecordSize == 0)
            continue;
        const uint64_t from = named.Records - named.Appended;
        try {
            DbfCutNamedRows(t.Fd, JoinPath(folder, named.Name),
                            {t.Head.HeaderSize + from * t.Head.RecordSize, uint64_t(named.Appended) * t.Head.RecordSize,
                             {}, named.AppendedCheck, !r.Form().HasChecks, r.Form().NamedBeforeRows && !r.Damaged()},
                            true);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // Left for the next program: no reader that goes by the count
            // sees them.
        }
    }
}

} // namespace kelro
