#pragma once
// A table of names shared by the table tests that run other programs on one
// folder: its making, the names a view shows and those the file holds, and
// a program of its own on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbf_test_support.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_table.h"
#include "support/dbf_python.h"
#include "support/other_process.h"

namespace kelro::dbftest {

using Strings = std::vector<std::string>;

// A table of names (200 characters wide, so a few dozen rows fill pages)
// with a tag on the name.
struct Names {
    TempFolder dir;
    FixedToday today;

    explicit Names(const Strings& names)
    {
        TDbfFile::Create(dir.File("NAMES.DBF"), TDbfStructure({CharField("NAME", 200), NumField("N", 5)}));
        TDbfTable t;
        Setup(t);
        t.Open();
        std::vector<TDbfRecord> rows;
        for (const std::string& n : names) {
            rows.push_back(t.NewRecord());
            rows.back().SetString("NAME", n);
            rows.back().SetInteger("N", 1);
        }
        t.AppendRecords(rows);
    }
    void Setup(TDbfTable& t) const { SetupIn(t, dir.Path()); }
    // The same table in another folder (the folder copied or mounted elsewhere).
    static void SetupIn(TDbfTable& t, const std::string& folder)
    {
        t.TableName = "NAMES.DBF";
        t.DatabaseFolder = folder;
        t.Tags = {{"NAME", "UPPER(NAME)"}};
        t.IndexTag = "NAME";
    }
    static void Add(TDbfTable& t, const std::string& name, int n = 1)
    {
        t.Append();
        t.SetString("NAME", name);
        t.SetInteger("N", n);
        t.Post();
    }
    // The names a view shows, in its order (moving there catches up).
    static Strings Shown(TDbfTable& t)
    {
        Strings out;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back(t.GetString("NAME"));
        return out;
    }
    // The undeleted names as the file holds them, read byte by byte here.
    Strings OnDisk() const { return OnDiskIn(dir.Path()); }
    static Strings OnDiskIn(const std::string& folder)
    {
        const std::vector<uint8_t> b = ReadBytes(folder + "/NAMES.DBF");
        const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
        const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
        Strings out;
        for (uint32_t r = 0; r < count; ++r) {
            const size_t at = header + r * size;
            if (at + size > b.size())
                throw std::runtime_error("the file ends before record " + std::to_string(r + 1));
            if (b[at] != '*') {
                std::string name(b.begin() + long(at + 1), b.begin() + long(at + 201));
                name.erase(name.find_last_not_of(' ') + 1);
                out.push_back(name);
            }
        }
        return out;
    }
    void ExpectPythonReadsTheSame() const
    {
        std::string error;
        const QJsonObject dump = RunPythonDbf("dump", dir.File("NAMES.DBF"), error);
        ASSERT_TRUE(error.empty()) << error;
        for (const std::string& difference : CompareWithPython(dir.File("NAMES.DBF"), dump))
            ADD_FAILURE() << difference;
    }
};

inline std::string JournalOf(const std::string& folder)
{
    return folder + "/" + DbfJournalFileName;
}

// The journal holds a redo record: its first four bytes are not zero (the
// file itself may be large).
inline bool JournalHoldsARecord(const std::string& folder)
{
    std::ifstream in(JournalOf(folder), std::ios::binary);
    char b[4] = {};
    return in.read(b, 4) && (b[0] | b[1] | b[2] | b[3]) != 0;
}

// Rows enough to fill several pages, so a stopped write keeps some of them.
inline Strings ManyNames(const char* stem, int count)
{
    Strings out;
    for (int i = 0; i < count; ++i)
        out.push_back(stem + std::to_string(100 + i));
    return out;
}

// Names in the order of the tag on UPPER(NAME).
inline Strings InNameOrder(Strings names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AsciiUpper(a) < AsciiUpper(b); });
    return names;
}

// Appends the names in one write.
inline void AppendNames(TDbfTable& t, const Strings& names)
{
    std::vector<TDbfRecord> rows;
    for (const std::string& s : names) {
        rows.push_back(t.NewRecord());
        rows.back().SetString("NAME", s);
    }
    t.AppendRecords(rows);
}

// A program of its own on the same table: what the child process runs.
template <class F> int Elsewhere(const Names& names, F body)
{
    return testsupport::RunInOtherProcess([&] {
        TDbfTable t;
        names.Setup(t);
        t.Open();
        body(t);
    });
}

// Another program renames rows 2 and 40 (or those given) of the names
// table in folder in one change and is stopped (as a kill stops it) before
// its row write number stopAt (from 1: 1 writes no row, 2 the first, 3
// both); with stopBeforeClear, also just before it would clear its redo
// record. Its exit code: 1 when it was stopped.
inline int ChangeTwoRowsStoppedIn(const std::string& folder, const std::string& newName, int stopAt,
                                  bool stopBeforeClear = false, std::pair<uint32_t, uint32_t> rows = {2, 40})
{
    return testsupport::RunInOtherProcess([&] {
        TDbfTable o;
        Names::SetupIn(o, folder);
        o.Open();
        int tableWrites = 0;
        const std::string table = folder + "/NAMES.DBF";
        const std::string journal = folder + "/" + DbfJournalFileName;
        SetDbfDiskHook([&](const TDbfDiskEvent& e) {
            TDbfDiskFault out;
            // Writes of rows only: the marks the change sets in the table's
            // header before and after them are not counted.
            if (e.Op == TDbfDiskOp::Write &&
                ((e.Path == table && e.Offset != DbfChangeMarkAt && ++tableWrites == stopAt) ||
                 (stopBeforeClear && e.Path == journal && e.Size == 4)))
                out.What = TDbfDiskFault::Action::Stop;
            return out;
        });
        TDbfFile& f = o.File();
        TDbfChange change;
        for (uint32_t r : {rows.first, rows.second}) {
            TDbfRecord row(f.Structure(), f.Record(r));
            row.SetString("NAME", newName);
            change.Put(f, r, row.Bytes());
        }
        change.Commit();
    });
}

inline int ChangeTwoRowsStoppedElsewhere(const Names& n, const std::string& newName, int stopAt,
                                         bool stopBeforeClear = false)
{
    return ChangeTwoRowsStoppedIn(n.dir.Path(), newName, stopAt, stopBeforeClear);
}

} // namespace kelro::dbftest
