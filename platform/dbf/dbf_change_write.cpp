#include "platform/dbf/dbf_change_write.h"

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
    record.Write(redo_);
    recorded_ = true;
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

void TDbfChangeWrite::MarkTables()
{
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
