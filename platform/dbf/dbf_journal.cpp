#include "platform/dbf/dbf_journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_change_write.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_journal_format.h"
#include "platform/dbf/dbf_messages.h"
#include "platform/dbf/dbf_record_weighing.h"
#include "platform/dbf/dbf_structure.h"

namespace kelro {

using namespace dbfbytes;
using namespace dbfjournal;


namespace {

// What a look for a record reads: its header and, where it was cleared, the
// note behind the header (a few marks of some twenty bytes each).
constexpr size_t kLookRead = 512;

// The marks a change leaves as it is made whole: its own tables' at its
// stamp, and of the earlier ones (earlier), those of the other tables, and
// of its own tables the one it was made on (its stamp before). A power cut
// may keep the change's rows and lose its mark, and with it the letting go
// of the mark before: the header then still shows that earlier mark set,
// which was finished all the same.
std::vector<TDbfFinishedMark> FinishedAfter(const TDbfRedo& redo, const std::vector<TDbfFinishedMark>& earlier)
{
    std::vector<TDbfFinishedMark> out;
    for (const TDbfRedoTable& t : redo.Tables)
        out.push_back({t.Name, redo.Stamp});
    for (const TDbfFinishedMark& f : earlier) {
        bool mine = false, madeOn = false;
        for (const TDbfRedoTable& t : redo.Tables)
            if (EqualsNoCase(t.Name, f.Table)) {
                mine = true;
                madeOn = madeOn || (f.Stamp == t.StampBefore && f.Stamp != redo.Stamp);
            }
        if (!mine || madeOn)
            out.push_back(f);
    }
    return out;
}

// Why a record of a later build's form keeps the tables from being used
// here, and what to do (a clause, then what to do where that version is
// not at hand, in the owner's words).
std::string LaterFormWhy(const std::string& journal)
{
    const TDbfWords& words = DbfWords();
    return "a newer version of " + words.Program +
           " began a change to them that this version cannot finish (the journal " + journal +
           " holds it in a form this version does not know). Nothing was changed. Open " + words.Database +
           " with that newer version first: it finishes the change, and " + words.Database +
           " can then be used here again" +
           (words.NoNewerVersionAtHand.empty() ? std::string() : ". " + words.NoNewerVersionAtHand);
}

// The check of the name of the first record the record's change rewrites
// (its table i), as its mark keeps it: the header's where it bears that
// mark, else as the weighing found the record.
uint16_t FirstNameCheck(const TDbfRecordWeighing& r, size_t i)
{
    const TDbfHeaderStart& h = r.Weighed[i].Head;
    return h.ChangeStamp == r.Redo.Stamp && h.ChangeFirst == r.Redo.Tables[i].First ? h.NameCheck
                                                                                    : r.Weighed[i].FirstNameCheck;
}

} // namespace

TDbfJournal::TDbfJournal(std::string folder)
    : folder_(std::move(folder)), path_(JoinPath(folder_, DbfJournalFileName))
{
}

TDbfJournal::~TDbfJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TDbfJournal::OpenFile(bool make, uint64_t serial, bool folderHeld)
{
    if (fd_ >= 0) {
        // Looked at once a change: no other program replaces it under our
        // exclusive lock, save a tool that knows no lock.
        if (serial != 0 && checkedUnder_ == serial && (writable_ || !make))
            return true;
        // Still the file the name shows: another tool may have removed or
        // replaced it (a record put in its place is read from the new one).
        struct stat named {};
        if (::fstatat(dirFd_, DbfJournalFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode) &&
            uint64_t(named.st_dev) == device_ && uint64_t(named.st_ino) == inode_ && (writable_ || !make) &&
            (named.st_nlink == 1 || IsOwnFileIn(dirFd_, fd_))) {
            checkedUnder_ = serial;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
    notWritable_.clear();
    if (dirFd_ < 0)
        return false;
    // A link or another user's file in its place holds no record of ours,
    // and is never read or written through.
    bool writable = false;
    const int fd = OpenOrMakeOwnFile(dirFd_, folder_, DbfJournalFileName, make, folderHeld, true, writable);
    const int err = errno;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        if (make) {
            struct stat there {};
            const std::string folderWhy = DbfFolderRefusesWrites(dirFd_);
            notWritable_ = !folderWhy.empty() ? folderWhy
                           : ::fstatat(dirFd_, DbfJournalFileName, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISDIR(there.st_mode)
                               ? DbfFolderInPlaceOf(DbfJournalFileName,
                                                    "the record that keeps a change until it is whole")
                           : err == ENOSPC || err == EDQUOT ? DbfNoRoomFor("the journal " + path_)
                                           : "the file " + path_ +
                                                 ", which keeps a change until it is whole, cannot be made: " +
                                                 std::strerror(err) + ". Nothing was saved or changed";
        }
        return false;
    }
    fd_ = fd;
    writable_ = writable;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    checkedUnder_ = serial;
    if (!writable_) {
        const std::string folderWhy = DbfFolderRefusesWrites(dirFd_);
        notWritable_ = !folderWhy.empty() ? folderWhy
                                          : DbfOwnFileNotWritable("the journal", path_, fd_);
    }
    return true;
}

bool TDbfJournal::Pending(uint64_t serial)
{
    // One read: the first word says whether a record is there, and the note
    // of finished marks is behind the header of the one cleared, within
    // what was read. A journal cleared by an earlier build has it only
    // right after the record cleared, where the header's length says.
    uint8_t start[kLookRead];
    const ssize_t got = OpenFile(false, serial, false) ? ReadOnce(fd_, 0, start, sizeof start) : -1;
    const std::span<const uint8_t> read(start, size_t(std::max<ssize_t>(got, 0)));
    std::optional<std::vector<TDbfFinishedMark>> note = ClearedNote(fd_, read);
    if (got >= 4 && GetLE(start, 4) != 0) {
        // Cleared but for its first word: no record to apply, only to clear.
        if (note)
            finished_ = std::move(*note);
        return true;
    }
    finished_.clear();
    recordEnd_ = 0;
    if (!note && got >= ssize_t(kHeader) && GetLE(&start[16], 8) <= UINT64_MAX - kHeader)
        note = NoteAt(fd_, kHeader + GetLE(&start[16], 8), read);
    if (note)
        finished_ = std::move(*note);
    return false;
}

bool TDbfJournal::Finished(const std::string& table, uint64_t stamp) const
{
    for (const TDbfFinishedMark& f : finished_)
        if (f.Stamp == stamp && EqualsNoCase(f.Table, table))
            return true;
    return false;
}

void TDbfJournal::Keep(const TDbfRedo& redo)
{
    if (!OpenFile(true, serial_, folderHeld_) || !writable_)
        throw EDbfError("The tables in " + folder_ + " were not changed: " +
                        (notWritable_.empty() ? "the journal " + path_ + " cannot be had: " + std::strerror(errno)
                                              : notWritable_) +
                        ".");
    TDbfRedo carrying = redo;
    carrying.Finished = finished_;
    const std::vector<uint8_t> record = Encode(carrying);
    recordEnd_ = record.size();
    try {
        dbfdisk::WriteAt(fd_, 0, record, path_);
        dbfdisk::Flush(fd_, path_);
    } catch (const EDbfDiskError& e) {
        // Any byte of the record may be in the file, where every program of
        // this machine reads it, whole, though it never reached the disk:
        // the note it replaced goes back in its place, flushed, before the
        // change is refused. A change refused is a change of nothing, also
        // at the next opening.
        const bool full = e.Error() == ENOSPC || e.Error() == EDQUOT;
        const std::string cause =
            full ? "there is no room on the disk for the journal " + path_
                 : "the journal " + path_ + ", which keeps a change until it is whole, could not be written (" +
                       std::strerror(e.Error()) + ")";
        // A record not whole in the file is none (its check fails): only
        // one that is can still be made by the next program.
        std::vector<uint8_t> there(record.size());
        const bool whole = ReadAll(fd_, 0, there.data(), there.size()) && there == record;
        if (ClearRecord(finished_, false, true) || !whole)
            throw EDbfError("The tables in " + folder_ + " were not changed: " +
                            (full ? DbfNoRoomFor("the journal " + path_) : cause + ". Nothing was saved or changed") +
                            ".");
        throw EDbfError("The change to the tables in " + folder_ + " was not made now: " + cause +
                        ", and its record could not be taken back out of the journal. The next copy of the program "
                        "that opens the tables may make it all the same: look at them there before making it again.");
    }
    pendingStamp_ = redo.Stamp;
}

bool TDbfJournal::ClearRecord(const std::vector<TDbfFinishedMark>& finished, bool noteFlushed, bool flush)
{
    if (fd_ < 0 || !writable_)
        return false;
    const uint8_t none[4] = {0, 0, 0, 0};
    try {
        // The note over the record's header (none where the record was
        // never ours to read), then its first word.
        if (recordEnd_ != 0) {
            dbfdisk::WriteAt(fd_, kClearedAt, EncodeCleared(finished), path_);
            if (noteFlushed)
                dbfdisk::Flush(fd_, path_);
        }
        dbfdisk::WriteAt(fd_, 0, none, path_);
        if (flush)
            dbfdisk::Flush(fd_, path_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        return false;
    }
    return true;
}

bool TDbfJournal::Done(const TDbfRedo& redo, bool noteFlushed)
{
    // The note that names the change as done is on the disk before the
    // record is cleared: a power cut that loses the clearing (and the marks
    // let go) but keeps what another program wrote after the change brings
    // back a record that is never applied again. A change that set no flag
    // (it only appended) leaves its stamp with the flag let go, which tells
    // the same.
    pendingStamp_ = 0;
    finished_ = FinishedAfter(redo, finished_);
    return ClearRecord(finished_, noteFlushed, false);
}

bool TDbfJournal::Drop(bool flush)
{
    pendingStamp_ = 0;
    return ClearRecord(finished_, false, flush);
}

bool TDbfJournal::Holds(uint64_t stamp)
{
    // A record of any form: one of an older form is finished as well.
    uint8_t start[kHeader + 8];
    if (fd_ < 0 || !ReadAll(fd_, 0, start, sizeof start))
        return false;
    // (A record whose first word was damaged since is held all the same:
    // its stamp names it.)
    return GetLE(start, 4) != 0 && GetLE(start + kHeader, 8) == stamp;
}

void TDbfJournal::MarkDamaged(const TDbfRecordWeighing& r)
{
    // Nothing a damaged record says is written to a table: its change
    // cannot be finished, and is told as cut short. Each table that bears
    // the change's own mark keeps it for the telling, as carried (its first
    // record as the mark names it); where none does, the table whose rows
    // the change appended past its count is marked, naming no record. The
    // marks are on the disk before those rows are cut (where they lie as
    // the record names them, by their own check) and before the record
    // goes: a program stopped anywhere in between leaves the next one the
    // same to do, or the telling alone.
    auto markable = [&](const TDbfWeighedTable& t) {
        return t.Fd >= 0 && t.Writable && t.Blocked.empty() && !t.Head.Carried;
    };
    auto mark = [&](size_t i, uint32_t first, uint16_t nameCheck) {
        const TDbfWeighedTable& t = r.Weighed[i];
        const std::string path = JoinPath(folder_, r.Redo.Tables[i].Name);
        const TDbfChangeMark m{true, r.Redo.Stamp, first, true, TDbfCutShortWhy::RecordDamaged, nameCheck};
        dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(m, t.Raw.data()), path);
        dbfdisk::Flush(t.Fd, path);
    };
    bool marked = false;
    for (size_t i = 0; i < r.Weighed.size(); ++i) {
        const TDbfWeighedTable& t = r.Weighed[i];
        if (markable(t) && t.Head.Unfinished && t.Head.ChangeStamp == r.Redo.Stamp) {
            mark(i, t.Head.ChangeFirst, t.Head.NameCheck);
            marked = true;
        }
    }
    for (size_t i = 0; i < r.Weighed.size() && !marked; ++i) {
        const TDbfWeighedTable& t = r.Weighed[i];
        if (markable(t) && r.Redo.Tables[i].Appended > 0 && !t.Misfit && !t.Counted) {
            mark(i, DbfNoFirstRecord, 0);
            marked = true;
        }
    }
    DbfCutRowsNamedBy(r, folder_);
    pendingStamp_ = 0;
    Drop(true);
}

void TDbfJournal::Recover(const std::function<void(const std::vector<std::string>&)>& count, uint64_t serial)
{
    if (!Pending(serial))
        return;
    TDbfRecordWeighing r(fd_, dirFd_, own_, true);
    const TDbfRecordFit fit = r.Weigh();
    // A later build's change: its record and its tables are that build's
    // to finish. Nothing here is written, the journal least of all.
    if (fit == TDbfRecordFit::LaterForm)
        throw EDbfError("The tables in " + folder_ + " cannot be changed or read now: " + LaterFormWhy(path_) + ".");
    recordEnd_ = r.End();
    if (fit == TDbfRecordFit::Blocked) {
        pendingStamp_ = r.Redo.Stamp;
        throw EDbfError("The tables in " + folder_ + " cannot be changed or read: " + DbfBlockedWhy(folder_, r) + ".");
    }
    if (r.Parsed)
        finished_ = r.Redo.Finished;
    // Cut short while it was written (its change had not begun), of a form
    // not ours, or past: nothing to finish. Its tables' marks, where they
    // show its change, show a change cut short that nothing finishes.
    if (fit == TDbfRecordFit::NotOurs || fit == TDbfRecordFit::NeverToApply) {
        Drop(false);
        DbfCutRowsNamedBy(r, folder_);
        return;
    }
    pendingStamp_ = r.Redo.Stamp;
    std::vector<std::string> names;
    for (const TDbfRedoTable& t : r.Redo.Tables)
        names.push_back(t.Name);
    if (fit == TDbfRecordFit::Damaged) {
        count(names);
        MarkDamaged(r);
        return;
    }
    if (fit == TDbfRecordFit::Torn) {
        // Another program changed a table since the change began: finishing
        // it would write over what that program wrote, and dropping it in
        // silence would leave it half made. Its tables are marked for the
        // telling (where the record names their first record, that very
        // record), flushed before the record goes.
        count(names);
        std::vector<size_t> marked;
        for (size_t i = 0; i < r.Weighed.size(); ++i) {
            const TDbfWeighedTable& t = r.Weighed[i];
            const bool ours = t.Head.Unfinished && t.Head.ChangeStamp == r.Redo.Stamp;
            if (t.Fd >= 0 && t.Writable && !t.Head.Carried && (ours || t.FirstKnown))
                marked.push_back(i);
        }
        if (marked.empty())
            for (size_t i = 0; i < r.Weighed.size() && marked.empty(); ++i)
                if (r.Weighed[i].Fd >= 0 && r.Weighed[i].Writable && !r.Weighed[i].Head.Carried)
                    marked.push_back(i);
        for (size_t i : marked) {
            const TDbfWeighedTable& t = r.Weighed[i];
            const std::string path = JoinPath(folder_, r.Redo.Tables[i].Name);
            const TDbfChangeMark mark{true,
                                      r.Redo.Stamp,
                                      t.FirstKnown ? r.Redo.Tables[i].First : DbfNoFirstRecord,
                                      true,
                                      TDbfCutShortWhy::TablesChanged,
                                      t.FirstKnown ? FirstNameCheck(r, i) : uint16_t(0)};
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(mark, t.Raw.data()), path);
            dbfdisk::Flush(t.Fd, path);
        }
        pendingStamp_ = 0;
        Drop(true);
        DbfCutRowsNamedBy(r, folder_);
        return;
    }
    // The tables as the steps of a change take them (dbf_change_write.h),
    // each header as it was read. A header still stamped as before the
    // change and marked shows a change cut short before it, whose mark
    // the change was carrying, unless the mark is one of a change made
    // whole (the note the record carries).
    std::vector<TDbfChangeTable> tables;
    for (size_t i = 0; i < r.Weighed.size(); ++i) {
        const TDbfHeaderStart& h = r.Weighed[i].Head;
        const TDbfRedoTable& t = r.Redo.Tables[i];
        TDbfChangeTable table;
        table.Path = JoinPath(folder_, t.Name);
        table.Fd = r.Weighed[i].Fd;
        table.Mark = h.Mark();
        table.FirstNameCheck = FirstNameCheck(r, i);
        // The record says whether the change carried a mark; one of an
        // older form is told by the header.
        const bool carriedByHeader =
            h.Carried || (h.Unfinished && h.ChangeStamp != r.Redo.Stamp && !Finished(t.Name, h.ChangeStamp));
        table.CarriesEarlierMark = t.CarriesEarlierMark || (!r.Form().HasFlags() && carriedByHeader);
        table.Head = r.Weighed[i].Raw;
        table.Counted = r.Weighed[i].Counted;
        tables.push_back(std::move(table));
    }
    if (fit == TDbfRecordFit::AllWritten || fit == TDbfRecordFit::LetGo) {
        // Only its marks are left, let go where this program may write
        // them; one it may not keeps the record, so no mark left unfinished
        // is taken for a change whose record is gone.
        TDbfFinishingWrite(r.Redo, std::move(tables), {}, dirFd_).Release(*this);
        return;
    }
    for (size_t i = 0; i < r.Weighed.size(); ++i)
        if (!r.Weighed[i].Writable)
            throw EDbfError("The tables in " + folder_ + " cannot be changed: another copy of the program stopped in "
                            "the middle of a change to them, and it cannot be finished, because " +
                            r.Redo.Tables[i].Name + " cannot be written (" + std::strerror(r.Weighed[i].Error) +
                            "). The change is finished as soon as a user who may write every table of the folder "
                            "opens " + DbfWords().Database + ".");
    // Every program reads the finished tables again. Nothing that decides
    // whether the record applies is changed but to a state it binds as
    // well (a table's count moves with the change's stamp, a record's bytes
    // go from before to after): a program stopped while it finishes the
    // change leaves it to the next one.
    count(names);
    TDbfFinishingWrite(r.Redo, std::move(tables), r.WritesLeft(), dirFd_).Finish(*this);
}

std::string TDbfJournal::LeavesTablesWhole(const std::string& notWritable)
{
    if (!Pending())
        return {};
    TDbfRecordWeighing r(fd_, dirFd_, own_, false);
    const TDbfRecordFit fit = r.Weigh();
    pendingStamp_ = fit == TDbfRecordFit::NotOurs || fit == TDbfRecordFit::NeverToApply ||
                            fit == TDbfRecordFit::Torn || fit == TDbfRecordFit::LaterForm ||
                            fit == TDbfRecordFit::Damaged
                        ? 0
                        : r.Redo.Stamp;
    switch (fit) {
    case TDbfRecordFit::HalfWritten:
    case TDbfRecordFit::Torn: break;
    case TDbfRecordFit::Blocked: return DbfBlockedWhy(folder_, r);
    case TDbfRecordFit::LaterForm: return LaterFormWhy(path_);
    default: return {};
    }
    return "another copy of the program stopped in the middle of a change to them, and only a copy that can write "
           "the folder can finish it (" +
           notWritable +
           "). The change is finished, and the tables can be read again, as soon as a user who may write the folder "
           "opens " + DbfWords().Database;
}

} // namespace kelro
