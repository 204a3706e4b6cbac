#include "platform/dbf/dbf_change_write.h"

#include "engine/dates/clock.h"
#include "platform/dbf/dbf_bytes.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_lock_file.h"

namespace kelro {

TDbfChangeWrite::TDbfChangeWrite(TDbfRedo redo, std::vector<TDbfChangeTable> tables,
                                 std::vector<TDbfChangeBytes> writes)
    : redo_(std::move(redo)), tables_(std::move(tables)), writes_(std::move(writes))
{
    if (tables_.size() != redo_.Tables.size())
        throw EDbfError("a change names other tables than it writes");
}

void TDbfChangeWrite::Write(const TDbfRecordKeeping& record)
{
    StampAnew();
    AppendRows();
    try {
        record.Write(redo_);
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        TakeBackRows();
        throw;
    }
    recorded_ = true;
    try {
        CheckCounts();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        // The record binds a table only at the count it was written for:
        // it is past now, and nothing of the change is to be seen.
        recorded_ = !record.Clear();
        throw;
    }
    try {
        MarkTables();
        WriteRecords();
        FlushTables();
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError& e) {
        throw EDbfError(std::string(e.what()) +
                        ". The change was recorded and will be completed the next time the tables are opened.");
    }
    // Whole on the disk: from here on nothing makes the change fail. A user
    // told it failed would make it again.
    LetGoAndClear(record);
}

void TDbfChangeWrite::Finish(const TDbfRecordKeeping& record)
{
    recorded_ = true;
    MarkTables();
    WriteRecords();
    FlushTables();
    LetGoAndClear(record);
}

void TDbfChangeWrite::Release(const TDbfRecordKeeping& record)
{
    recorded_ = true;
    LetGoAndClear(record);
}

TDbfChangeMark TDbfChangeWrite::MarkOf(size_t table) const
{
    return {true, redo_.Stamp, redo_.Tables[table].First, tables_[table].Carries};
}

void TDbfChangeWrite::StampAnew()
{
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        if (t.Mark.Stamp == 0) {
            // Stamp 0 is what every table another program made or rewrote
            // bears: a record naming it could be taken for any of them. A
            // mark of such a program's own (its flag set) names no record
            // of ours, and is carried as one that names none.
            const TDbfChangeMark stamped{t.Carries, TDbfLockFile::NewNumber(), t.Carries ? DbfNoFirstRecord : 0,
                                         t.Carries};
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(stamped, t.Byte15), t.Path);
            dbfdisk::Flush(t.Fd, t.Path);
            t.Mark = stamped;
        }
        redo_.Tables[i].StampBefore = t.Mark.Stamp;
        if (t.Carries)
            redo_.Tables[i].First = t.Mark.First;
    }
}

bool TDbfChangeWrite::CountUnmoved(size_t table)
{
    TDbfChangeTable& t = tables_[table];
    uint8_t head[DbfHeaderStartBytes];
    if (!dbfbytes::ReadAll(t.Fd, 0, head, DbfHeaderStartBytes))
        throw EDbfError("cannot read the header of " + t.Path);
    const TDbfRedoTable& redo = redo_.Tables[table];
    if (DecodeDbfHeaderStart({head, DbfHeaderStartBytes}).Records != redo.Records - redo.Appended)
        return false;
    std::copy(std::begin(head), std::end(head), t.Head.begin());
    return true;
}

void TDbfChangeWrite::AppendRows()
{
    try {
        for (size_t i = 0; i < tables_.size(); ++i) {
            if (!Appends(i))
                continue;
            TDbfChangeTable& t = tables_[i];
            if (!CountUnmoved(i))
                t.CountMoved();
            dbfdisk::WriteAt(t.Fd, t.RowsAt, t.Rows, t.Path);
            dbfdisk::Flush(t.Fd, t.Path);
        }
    } catch (const EDbfStopped&) {
        throw;
    } catch (const EDbfError&) {
        TakeBackRows();
        throw;
    }
}

void TDbfChangeWrite::TakeBackRows()
{
    // What lies past a table's count is no record; the file is left as it
    // was, its end-of-file byte where its records end. Never where the
    // count moved: the bytes there are another program's now.
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (!Appends(i))
            continue;
        const TDbfChangeTable& t = tables_[i];
        try {
            if (!CountUnmoved(i))
                continue;
            dbfdisk::Truncate(t.Fd, t.RowsAt + 1, t.Path);
            const uint8_t end = DbfEndOfFile;
            dbfdisk::WriteAt(t.Fd, t.RowsAt, {&end, 1}, t.Path);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
        }
    }
}

void TDbfChangeWrite::CheckCounts()
{
    // Every table's before any is counted: a count found moved leaves no
    // table counting the records appended.
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (!Appends(i) || tables_[i].Counted)
            continue;
        if (!CountUnmoved(i))
            tables_[i].CountMoved();
    }
}

void TDbfChangeWrite::MarkTables()
{
    // The tables appended to first, right after their counts were read
    // again (CheckCounts): between that look and the write it guards no
    // other write waits.
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        if (!Appends(i) || t.Counted)
            continue;
        // The date, the count and the mark (the sizes between them as the
        // header holds them) in one write: the records appended are counted
        // only in a header that bears the change's stamp.
        const TDbfChangeMark mark = MarkOf(i);
        const std::vector<uint8_t> bytes = EncodeDbfChangeMark(mark, t.Byte15);
        std::array<uint8_t, DbfHeaderStartBytes> head = t.Head;
        PutDbfUpdateDate(&head[1], Today());
        dbfbytes::SetLE(&head[4], redo_.Tables[i].Records, 4);
        std::copy(bytes.begin(), bytes.end(), head.begin() + long(DbfChangeMarkAt));
        const size_t end = DbfChangeMarkAt + bytes.size();
        dbfdisk::WriteAt(t.Fd, 1, {head.data() + 1, end - 1}, t.Path);
        t.Head = head;
        t.Counted = true;
        t.Mark = mark;
    }
    for (size_t i = 0; i < tables_.size(); ++i) {
        TDbfChangeTable& t = tables_[i];
        const TDbfChangeMark mark = MarkOf(i);
        if (t.Mark == mark)
            continue;
        dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, EncodeDbfChangeMark(mark, t.Byte15), t.Path);
        t.Mark = mark;
    }
}

void TDbfChangeWrite::WriteRecords()
{
    for (const TDbfChangeBytes& w : writes_)
        dbfdisk::WriteAt(tables_[w.Table].Fd, w.Offset, w.Bytes, tables_[w.Table].Path);
}

void TDbfChangeWrite::FlushTables()
{
    for (const TDbfChangeTable& t : tables_)
        dbfdisk::Flush(t.Fd, t.Path);
}

void TDbfChangeWrite::LetGoAndClear(const TDbfRecordKeeping& record)
{
    // A mark this program may not let go (a table it may only read), or
    // whose letting go is not on the disk, keeps the record: the next
    // program finds the change whole, and lets go of the mark then. The
    // marks go in the order opposite to the one they were set in: a
    // program stopped among them leaves set the mark of the first table,
    // whose first record names what the change was (the number a new loan
    // took, the loan being deleted), should its record then be lost.
    bool all = true;
    std::vector<size_t> letGo;
    for (size_t i = tables_.size(); i-- > 0;) {
        TDbfChangeTable& t = tables_[i];
        if (!t.Mark.Unfinished || t.Carries)
            continue;
        const uint8_t finished = 0;
        try {
            dbfdisk::WriteAt(t.Fd, DbfChangeMarkAt, {&finished, 1}, t.Path);
            t.Mark.Unfinished = false;
            letGo.push_back(i);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            all = false;
        }
    }
    for (size_t i : letGo) {
        try {
            dbfdisk::Flush(tables_[i].Fd, tables_[i].Path);
        } catch (const EDbfStopped&) {
            throw;
        } catch (const EDbfError&) {
            all = false;
        }
    }
    if (all)
        record.Clear();
}

} // namespace kelro
