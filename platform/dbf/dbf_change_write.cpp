#include "platform/dbf/dbf_change_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/dates/clock.h"
#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_lock_file.h"
#include "platform/dbf/dbf_messages.h"

namespace kelro {

void DbfLetGoMark(int fd, const std::string& path)
{
    const uint8_t finished = 0;
    dbfdisk::WriteAt(fd, DbfChangeMarkAt, {&finished, 1}, path);
}

// ------------------------------------------------------------------ the steps both kinds take

TDbfChangeWrite::TDbfChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables,
                                 std::vector<TDbfChangeBytes> writes)
    : redo_(std::move(redo)), tables_(std::move(tables)), writes_(std::move(writes))
{
    if (tables_.size() != redo_.Tables.size())
        throw EDbfError("a change names other tables than it writes");
}

TDbfChangeMark TDbfChangeWrite::MarkOf(size_t table) const
{
    const TDbfChangeTable& t = tables_[table];
    // A mark carried keeps whose it is: another program's names no record
    // of ours, and is told as that program's. A change that only appends
    // leaves nothing to let go: its flag is never set.
    return {t.CarriesEarlierMark || !AppendsOnly(),
            redo_.Stamp,
            redo_.Tables[table].First,
            t.CarriesEarlierMark,
            t.CarriesEarlierMark ? t.Mark.WhyCutShort() : TDbfCutShortWhy::RecordGone,
            t.CarriesEarlierMark ? t.Mark.NameCheck : t.FirstNameCheck};
}

void TDbfChangeWrite::MarkRewritten()
{
    // The tables only rewritten first, the first of them right after
    // LookAgain looked at it: between that look and the write it guards no
    // other write waits. Every table is looked at again just before its
    // write, once another was written.
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        const TDbfChangeMark mark = MarkOf(i);
        if (Appends(i) || t.Mark == mark)
            continue;
        if (begun_)
            LookBeforeWrite(i);
        if (t.Mark == mark)
            continue;
        begun_ = true;
        dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(mark, t.Head.data()), t.Path);
        t.Mark = mark;
    }
}

void TDbfChangeWrite::CountAndMarkAppended()
{
    // After the tables only rewritten: each table appended to takes its
    // count with its mark, so that a program stopped between shows what the
    // change was (the number a new loan took) by the first mark, before any
    // row of it is shown. Each is looked at again just before its write,
    // once another was written, with the rows it appended: never a count of
    // rows no longer in the file (a program that dropped this change's
    // record meanwhile took them away).
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        if (!Appends(i) || (t.Counted && t.Mark == MarkOf(i)))
            continue;
        if (begun_) {
            if (t.Counted)
                LookBeforeWrite(i);
            else
                LookBeforeCount(i);
        }
        if (t.Counted) {
            // Counted already (a change being finished whose count write
            // stopped after the count, or found so by the look): its mark
            // alone.
            const TDbfChangeMark mark = MarkOf(i);
            if (t.Mark == mark)
                continue;
            begun_ = true;
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(mark, t.Head.data()), t.Path);
            t.Mark = mark;
            continue;
        }
        // The date, the count and the mark (the sizes between them as the
        // header holds them) in one write: the records appended are counted
        // only in a header that bears the change's stamp.
        const TDbfChangeMark mark = MarkOf(i);
        const std::vector<uint8_t> bytes = EncodeDbfChangeMark(mark, t.Head.data());
        std::array<uint8_t, DbfHeaderStartBytes> head = t.Head;
        PutDbfUpdateDate(&head[1], Today());
        dbfbytes::SetLE(&head[4], redo_.Tables[i].Records, 4);
        std::copy(bytes.begin(), bytes.end(), head.begin() + long(DbfChangeMarkAt));
        const size_t end = DbfChangeMarkAt + bytes.size();
        begun_ = true;
        dbfdisk::WriteAt(t.Fd, 1, {head.data() + 1, end - 1}, t.Path);
        t.Head = head;
        t.Counted = true;
        t.Mark = mark;
    }
}

void TDbfChangeWrite::WriteRecords()
{
    // Each run of records after its table's header is looked at again, also
    // right after the table's mark or another run of it: another program
    // that wrote the table in between (a Delete Loan of the loan whose row
    // comes next) is seen before its change is written over.
    for (const TDbfChangeBytes& w : writes_) {
        if (begun_)
            LookBeforeWrite(w.Table);
        begun_ = true;
        dbfdisk::WriteAt(tables_[w.Table].Fd, w.Offset, w.Bytes, tables_[w.Table].Path);
    }
}

void TDbfChangeWrite::FlushTables()
{
    for (const TDbfChangeTable& t : tables_)
        dbfdisk::Flush(t.Fd, t.Path);
}

std::string TDbfChangeWrite::LetGoMarksWrittenSince()
{
    // A mark of this change's written after the other program dealt with
    // the change is let go where the header still bears it: the change was
    // whole, or is told by the other's marks.
    std::string left;
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        try {
            const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(t.Fd);
            if (head && head->Unfinished && !head->Carried && head->ChangeStamp == redo_.Stamp && NameShowsFile(i))
                DbfLetGoMark(t.Fd, t.Path);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError& e) {
            left += " The mark this change set in the header of " + t.Path + " could not be taken off (" + e.what() +
                    "): the next copy of the program that opens the tables may say that this change was cut short; "
                    "the tables hold it as said here.";
        }
    }
    return left;
}

void TDbfChangeWrite::LetGo(TDbfChangeRecord& record)
{
    // Another program of ours that found the record meanwhile (through a
    // mount whose locks do not meet ours) found the change whole, and let
    // its marks go itself: what the tables bear now may be a later change
    // of its own, and the journal's note its own, newer one. Neither is
    // written over.
    if (!record.Holds(redo_.Stamp)) {
        // The change is whole: a mark that could not be let go is the next
        // opening's to tell (as a change cut short), never this change's
        // failure, which a user would make again.
        (void)LetGoMarksWrittenSince();
        return;
    }
    // A mark this program may not let go (a table it may only read) keeps
    // the record: the next program finds the change whole, and lets go of
    // the mark then. The marks go in the order opposite to the one they
    // were set in: a program stopped among them leaves set the mark of the
    // first table, whose first record names what the change was (the
    // number a new loan took, the loan being deleted), should its record
    // then be lost. They are not flushed: the note that replaces the
    // record, flushed, says that they are finished.
    bool all = true, letGo = false;
    for (size_t i = tables_.size(); i-- > 0;) {
        TDbfChangeTable& t = tables_[i];
        // Only this change's mark: another's (a later change cut short, a
        // mark carried) is never let go unseen.
        if (!t.Mark.Unfinished || t.CarriesEarlierMark || t.Mark.Stamp != redo_.Stamp)
            continue;
        try {
            DbfLetGoMark(t.Fd, t.Path);
            t.Mark.Unfinished = false;
            letGo = true;
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            all = false;
        }
    }
    if (all)
        record.Done(redo_, letGo);
}

// ------------------------------------------------------------------ a new change

TDbfNewChangeWrite::TDbfNewChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables,
                                       std::vector<TDbfHeldTable> held, std::vector<TDbfChangeBytes> writes)
    : TDbfChangeWrite(std::move(redo), std::move(tables), std::move(writes)), held_(std::move(held)),
      rowsOut_(held_.size(), false)
{
    if (held_.size() != tables_.size())
        throw EDbfError("a change holds other tables than it writes");
    for (const TDbfHeldTable& h : held_)
        if (!h.Holder)
            throw EDbfError("a change was written for tables no program holds");
}

void TDbfNewChangeWrite::Write(TDbfChangeRecord& record)
{
    StampAnew();
    KeepRecord(record);
    AppendRows(record);
    if (LookAgain(record))
        return;
    try {
        MarkRewritten();
        CountAndMarkAppended();
        WriteRecords();
        FlushTables();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfChangeTakenOver& e) {
        // No program of ours locked the folder since (it would have found
        // the record): the record finishes the change, or tells it, at the
        // next lock.
        if (record.Holds(redo_.Stamp))
            throw EDbfError(std::string(e.what()) +
                            " The change was recorded: it is completed the next time the tables are opened, or, "
                            "where what that program wrote does not let it be, told as cut short. " +
                            DbfLocksApartAdvice());
        TakenOver(e);
        return;
    } catch (const EDbfError& e) {
        throw EDbfError(std::string(e.what()) +
                        ". The change was recorded and will be completed the next time the tables are opened.");
    }
    // Whole on the disk: from here on nothing makes the change fail. A user
    // told it failed would make it again.
    LetGo(record);
}

void TDbfNewChangeWrite::StampAnew()
{
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        if (t.Mark.Stamp == 0) {
            // Stamp 0 is what every table another program made or rewrote
            // bears: a record naming it could be taken for any of them. A
            // mark of such a program's own (its flag set) names no record
            // of ours, and is carried as that program's.
            const bool carries = t.CarriesEarlierMark;
            const TDbfChangeMark stamped{carries, TDbfLockFile::NewNumber(), carries ? DbfNoFirstRecord : 0, carries,
                                         carries ? t.Mark.WhyCutShort() : TDbfCutShortWhy::RecordGone};
            NeedUnchanged(i, BeforeRecord(i, true));
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(stamped, t.Head.data()), t.Path);
            dbfdisk::Flush(t.Fd, t.Path);
            t.Mark = stamped;
        }
        redo_.Tables[i].StampBefore = t.Mark.Stamp;
        redo_.Tables[i].CarriesEarlierMark = t.CarriesEarlierMark;
        if (t.CarriesEarlierMark)
            redo_.Tables[i].First = t.Mark.First;
    }
}

void TDbfNewChangeWrite::KeepRecord(TDbfChangeRecord& record)
{
    // The record names the rows it appends by where they go: nothing may lie
    // there but the end mark (rows another program is adding, which it
    // would name as this change's). Looked at once more before they are
    // written.
    for (size_t i = 0; i < tables_.size(); ++i)
        if (Appends(i))
            NeedUnchanged(i, BeforeRecord(i));
    try {
        record.Keep(redo_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // The record may be in the journal (the journal says so): the
        // tables are read again at the next lock.
        recorded_ = true;
        throw;
    }
    recorded_ = true;
}

void TDbfNewChangeWrite::AppendRows(TDbfChangeRecord& record)
{
    try {
        for (size_t i = 0; i < tables_.size(); ++i) {
            if (!Appends(i))
                continue;
            const TDbfHeldTable& h = held_[i];
            // Where the count still ends the records, nothing after it.
            NeedUnchanged(i, BeforeRecord(i));
            rowsOut_[i] = true;
            // Whole rows, then the end mark where the file ends as it lands:
            // a copy whose lock does not meet ours that appended its own
            // rows in the moment after the look keeps a table every reader
            // reads (rows over its rows, never an end mark in place of a
            // row's deletion flag).
            const uint64_t rows = h.Rows.size() - 1;
            dbfdisk::WriteAt(tables_[i].Fd, h.RowsAt, h.Rows.first(rows), tables_[i].Path);
            h.Holder->AppendEndMark(h.RowsAt + rows);
            // Rows the record holds share the flush of their count.
            if (!redo_.Tables[i].RowsInRecord)
                dbfdisk::Flush(tables_[i].Fd, tables_[i].Path);
        }
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        Refuse(record, e);
    }
}

size_t TDbfNewChangeWrite::FirstWritten() const
{
    for (size_t i = 0; i < tables_.size(); ++i)
        if (!Appends(i) && !(tables_[i].Mark == MarkOf(i)))
            return i;
    for (size_t i = 0; i < tables_.size(); ++i)
        if (Appends(i) && (!tables_[i].Counted || !(tables_[i].Mark == MarkOf(i))))
            return i;
    return writes_.empty() ? 0 : writes_.front().Table;
}

bool TDbfNewChangeWrite::LookAgain(TDbfChangeRecord& record)
{
    // The table written first after it is looked at last: its write
    // follows this look with no other write between.
    const size_t first = FirstWritten();
    std::vector<size_t> order;
    for (size_t i = 0; i < tables_.size(); ++i)
        if (i != first)
            order.push_back(i);
    order.push_back(first);
    try {
        for (size_t i : order)
            NeedUnchanged(i, AfterRows(i));
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        // Another program of ours found the record (through a mount whose
        // locks do not meet ours) and finished the change, or dropped it:
        // the record is no longer this program's to take back, nor the
        // journal's note its to write.
        if (!record.Holds(redo_.Stamp)) {
            TakenOver(e);
            return true;
        }
        Refuse(record, e);
    }
    return false;
}

void TDbfNewChangeWrite::Refuse(TDbfChangeRecord& record, const EDbfError& e)
{
    // The record binds the tables only as it found them: nothing of the
    // change is to be seen, and the record goes before the refusal.
    TakeBackRows(false);
    recorded_ = !record.Drop(true);
    if (recorded_)
        throw EDbfError(std::string(e.what()) +
                        " The record of the change could not be taken back out of the journal, so the next copy of "
                        "the program that opens the tables may make it all the same: look at them there before "
                        "making it again.");
    TakeBackRows(true);
    throw EDbfError(Refusal(e.what()));
}

std::string TDbfNewChangeWrite::Refusal(std::string what) const
{
    if (rowsLeft_) {
        // Rows of the change are still in a file: not "nothing was saved".
        for (const auto& [nothing, instead] :
             {std::pair<std::string, std::string>{"nothing was saved", "the change was not made"},
              {"Nothing was saved", "The change was not made"}})
            for (size_t at = what.find(nothing); at != std::string::npos; at = what.find(nothing, at))
                what.replace(at, nothing.size(), instead);
    }
    return what + takenBack_;
}

void TDbfNewChangeWrite::TakenOver(const EDbfError& e)
{
    const std::string advice = " " + DbfLocksApartAdvice();
    const std::string marksLeft = LetGoMarksWrittenSince();
    if (InTables())
        return;  // finished by the other: whole, as this program was to leave it (a mark left is told next)
    if (NoneInTables()) {
        // Dropped by the other: a change of nothing. Rows it left past a
        // count go as a refusal takes them back.
        TakeBackRows(true);
        throw EDbfError(Refusal(std::string(e.what()) +
                                " That program found this change under way before any of it was shown and set it "
                                "aside; nothing was saved." +
                                advice + marksLeft));
    }
    throw EDbfChangeTakenOver(std::string(e.what()) +
                              " That program found the change under way and finished it before making its own, "
                              "which wrote over some of it since, or, where it could not finish it, marked it to be "
                              "told: look at the rows this change was writing before making it again." +
                              advice + marksLeft);
}

bool TDbfNewChangeWrite::RowsAsWritten(size_t table) const
{
    // The rows as they were written, without the end mark after them.
    const TDbfHeldTable& h = held_[table];
    dbfbytes::ReadBytes there(h.Rows.size() - 1);  // filled by the read, never zeroed first
    return dbfbytes::ReadAll(tables_[table].Fd, h.RowsAt, there.data(), there.size()) &&
           std::equal(there.begin(), there.end(), h.Rows.begin());
}

bool TDbfNewChangeWrite::InTables() const
{
    for (size_t i = 0; i < tables_.size(); ++i) {
        const TDbfChangeTable& t = tables_[i];
        const TDbfHeldTable& h = held_[i];
        if (!h.Holder->NameShowsFile())
            return false;  // another file now: what this one holds is gone
        if (Appends(i)) {
            const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(t.Fd);
            if (!head || head->Records < redo_.Tables[i].Records || !RowsAsWritten(i))
                return false;
        }
    }
    for (const TDbfChangeBytes& w : writes_) {
        std::vector<uint8_t> now(w.Bytes.size());
        if (!dbfbytes::ReadAll(tables_[w.Table].Fd, w.Offset, now.data(), now.size()) ||
            !std::equal(now.begin(), now.end(), w.Bytes.begin()))
            return false;
    }
    return true;
}

bool TDbfNewChangeWrite::NoneInTables() const
{
    for (size_t i = 0; i < tables_.size(); ++i) {
        const TDbfChangeTable& t = tables_[i];
        if (!held_[i].Holder->NameShowsFile())
            return false;
        const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(t.Fd);
        if (!head || head->Records != held_[i].Records)
            return false;  // counted, or changed since
    }
    for (const TDbfRedoPatch& p : redo_.Patches) {
        const TDbfChangeTable& t = tables_[p.Table];
        const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(t.Fd);
        if (!head)
            return false;
        std::vector<uint8_t> now(p.Before.size());
        for (uint32_t k = 0; k < p.Repeat; ++k)
            if (!dbfbytes::ReadAll(t.Fd, p.Offset + uint64_t(k) * head->RecordSize, now.data(), now.size()) ||
                now != p.Before)
                return false;
    }
    return true;
}

bool TDbfNewChangeWrite::BorneAlready(size_t table, const uint8_t* raw)
{
    TDbfChangeTable& t = tables_[table];
    const TDbfHeaderStart head = DecodeDbfHeaderStart({raw, DbfHeaderStartBytes});
    TDbfChangeMark leaves = MarkOf(table);
    if (head.Records != redo_.Tables[table].Records || head.ChangeStamp != redo_.Stamp)
        return false;
    // Its mark as this change sets it, or let go by the program that
    // finished it.
    TDbfChangeMark found = head.Mark();
    if (!(found == leaves)) {
        leaves.Unfinished = false;
        if (!(found == leaves) || t.CarriesEarlierMark)
            return false;
    }
    std::copy(raw, raw + DbfHeaderStartBytes, t.Head.begin());
    t.Mark = found;
    t.Counted = Appends(table);
    return true;
}

uint32_t TDbfNewChangeWrite::CountNow(size_t table) const
{
    return tables_[table].Counted ? redo_.Tables[table].Records : held_[table].Records;
}

uint64_t TDbfNewChangeWrite::MostBytes(size_t table) const
{
    // Past the records: the end mark, or the rows this change wrote there
    // and theirs.
    const TDbfHeldTable& h = held_[table];
    return !Appends(table) ? 0 : rowsOut_[table] ? h.RowsAt + h.Rows.size() : h.RowsAt + 1;
}

uint64_t TDbfNewChangeWrite::RowsEnd(size_t table) const
{
    const TDbfHeldTable& h = held_[table];
    return Appends(table) && !tables_[table].Counted ? h.RowsAt + h.Rows.size() - 1 : 0;
}

TDbfNewChangeWrite::TLook TDbfNewChangeWrite::BeforeRecord(size_t table, bool name) const
{
    // The count the change was made on, and nothing past the records of a
    // table it appends to but the end mark.
    return {{CountNow(table), tables_[table].Mark, 0, MostBytes(table)}, name, false};
}

TDbfNewChangeWrite::TLook TDbfNewChangeWrite::AfterRows(size_t table) const
{
    // As before the record, and the rows appended there, as written; the
    // file its name shows looked at too.
    const uint64_t rowsEnd = RowsEnd(table);
    return {{CountNow(table), tables_[table].Mark, rowsEnd, MostBytes(table)}, true, rowsEnd != 0};
}

TDbfNewChangeWrite::TLook TDbfNewChangeWrite::BeforeCount(size_t table) const
{
    // The rows appended there, as written: never counted once another
    // program wrote over them.
    const uint64_t rowsEnd = RowsEnd(table);
    return {{CountNow(table), tables_[table].Mark, rowsEnd, MostBytes(table)}, false, rowsEnd != 0};
}

TDbfNewChangeWrite::TLook TDbfNewChangeWrite::BeforeWriteInPlace(size_t table) const
{
    // The count and the mark as the change last left them.
    return {{CountNow(table), tables_[table].Mark, 0, MostBytes(table)}, false, false};
}

void TDbfNewChangeWrite::NeedUnchanged(size_t table, const TLook& look)
{
    TDbfChangeTable& t = tables_[table];
    const TDbfHeldTable& h = held_[table];
    // The file's length is looked for in the look at its name where there
    // is one, else in the look at the header.
    TDbfHeaderSeen header = look.Header;
    if (look.Name)
        header.RowsEnd = header.MostBytes = 0;
    if (const std::optional<TDbfTableChange> what = DbfLookAgain(t.Fd, t.Path, header, t.Head.data())) {
        // Another program of ours that found the record through a mount
        // whose locks do not meet ours writes what this one writes: the
        // change goes on, and is whole either way.
        if (recorded_ && (*what == TDbfTableChange::Count || *what == TDbfTableChange::Header)) {
            std::array<uint8_t, DbfHeaderStartBytes> raw{};
            if (ReadDbfHeaderStart(t.Fd, raw.data()) && BorneAlready(table, raw.data()))
                return;
        }
        h.Holder->ChangedMeanwhile(*what, begun_);
    }
    // Never a count over rows that are no longer as this change wrote them:
    // a program that takes no lock and began adding its own in the moment
    // between the look and their write writes its rows, and its end mark in
    // place of a row's deletion flag, over them; counted, no reader would
    // read the table past that row.
    if (look.ReadBack && !RowsAsWritten(table))
        h.Holder->ChangedMeanwhile(TDbfTableChange::RowsOver, begun_);
    if (!look.Name)
        return;
    // The file its name shows is looked at until the record is on the disk
    // and the tables found as it binds them: a program of ours that packs a
    // table after that finds the record, and finishes the change first.
    if (const std::optional<TDbfTableChange> what =
            h.Holder->NamedFileChange(look.Header.RowsEnd, look.Header.MostBytes))
        h.Holder->ChangedMeanwhile(*what, begun_);
}

namespace {

// Bytes of the rows named lie past the table's count still: what a cut
// that failed leaves.
bool RowsLeftPast(int fd, const TDbfNamedRows& rows)
{
    const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(fd);
    struct stat st {};
    return head && head->HeaderSize + uint64_t(head->Records) * head->RecordSize <= rows.At &&
           ::fstat(fd, &st) == 0 && uint64_t(st.st_size) > rows.At + 1;
}

} // namespace

void TDbfNewChangeWrite::TakeBackRows(bool hideWhatStays)
{
    // What lies past a table's count is no record; the file is left as it
    // was, its end-of-file byte where its records end. Only the rows this
    // program wrote, where its table still counts as before. Where another
    // program's rows follow them (or it counted them since), those of them
    // still as written are flagged deleted once no record names them: a
    // refusal says nothing was saved, and a user who makes the change again
    // must not find it twice.
    // Only the last take-back is told: the one after the record went, which
    // no opening follows up.
    takenBack_.clear();
    rowsLeft_ = false;
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (!Appends(i))
            continue;
        const TDbfChangeTable& t = tables_[i];
        const TDbfHeldTable& h = held_[i];
        const TDbfNamedRows mine{h.RowsAt, h.Rows.size() - 1, h.Rows, 0, false};
        TDbfTakenBack outcome;
        try {
            if (!h.Holder->NameShowsFile())
                continue;
            if (hideWhatStays)
                DbfTakeBackOwnRows(t.Fd, t.Path, mine, false, &outcome);
            else
                DbfCutNamedRows(t.Fd, t.Path, mine, false);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError& e) {
            // Cut, and flagged deleted, neither (the disk refused both).
            outcome.CutFailed = e.what();
            outcome.Mixed.clear();
        }
        if (!hideWhatStays)
            continue;
        for (const TDbfMixedRow& m : outcome.Mixed)
            takenBack_ += " Row " + std::to_string(m.Row + 1) + " of " + t.Path +
                          (m.SplitInName
                               ? " holds the start of a row of this change, part of its first field, and the rest "
                                 "of a row that the other program wrote in the same place at the same moment: it "
                                 "was flagged deleted so that no program shows it. Unless that program's row began "
                                 "as this change's (then the row is that program's whole, and can be recalled), it "
                                 "belongs to neither and that program's row there is lost: add it again once it has "
                                 "finished."
                               : " holds the start of a row of this change and the rest of a row that the other "
                                 "program wrote in the same place at the same moment: it belongs to neither, and was "
                                 "flagged deleted so that no program shows it. That program's row there is lost: add "
                                 "it again once it has finished.");
        if (!outcome.CutFailed.empty() && RowsLeftPast(t.Fd, mine)) {
            rowsLeft_ = true;
            takenBack_ += " The rows this change had written after the last row of " + t.Path +
                          " could not be taken away again (" + outcome.CutFailed +
                          "): they are left after its last row, where no program that reads the table by its "
                          "count shows them (unless a program that adds rows after them counts them with its own), "
                          "and no change that adds rows to " + t.Path + " can be made until " + DbfWords().Pack +
                          " removes them (it says how many rows it removed).";
        }
    }
}

// ------------------------------------------------------------------ a change found and finished

TDbfFinishingWrite::TDbfFinishingWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables,
                                       std::vector<TDbfChangeBytes> writes, int dirFd)
    : TDbfChangeWrite(std::move(redo), std::move(tables), std::move(writes)), dirFd_(dirFd)
{
    recorded_ = true;
}

void TDbfFinishingWrite::Finish(TDbfChangeRecord& record)
{
    MarkRewritten();
    CountAndMarkAppended();
    WriteRecords();
    EndMarks();
    FlushTables();
    LetGo(record);
}

void TDbfFinishingWrite::Release(TDbfChangeRecord& record)
{
    EndMarks();
    LetGo(record);
}

void TDbfFinishingWrite::EndMarks()
{
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (!Appends(i))
            continue;
        try {
            const std::optional<TDbfHeaderStart> head = ReadDbfHeaderStart(tables_[i].Fd);
            if (head && head->Records == redo_.Tables[i].Records && head->RecordSize != 0)
                DbfAppendEndMark(dirFd_, redo_.Tables[i].Name, tables_[i].Fd,
                                 head->HeaderSize + uint64_t(head->Records) * head->RecordSize, tables_[i].Path);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            // Readers that go by the count read the table all the same.
        }
    }
}

bool TDbfFinishingWrite::NameShowsFile(size_t table) const
{
    struct stat named {}, held {};
    return dirFd_ >= 0 && ::fstatat(dirFd_, redo_.Tables[table].Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(named.st_mode) && ::fstat(tables_[table].Fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

} // namespace kelro
