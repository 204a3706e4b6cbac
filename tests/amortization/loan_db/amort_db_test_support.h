#pragma once
// A loan database in a temporary folder with a fixed date and time, and
// schedule lines to store in it.
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "amortization/loan_db/amort_dm.h"
#include "engine/dates/clock.h"
#include "platform/atomic_file.h"
#include "support/dbf_python.h"
#include "support/memory_folder.h"
#include "support/other_process.h"

namespace kelro::dbtest {

// Today 14 December 2026 at 10:11:12.
struct Database {
    QTemporaryDir dir{testsupport::MemoryFolderTemplate()};
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    std::unique_ptr<TdmAmort> dm;

    Database()
    {
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); });
        dm = Module();
        dm->CreateEmptyDatabase();
    }
    ~Database()
    {
        dm.reset();
        SetTodayProvider({});
    }
    std::string Folder() const { return dir.path().toStdString(); }
    std::string File(const std::string& name) const { return Folder() + "/" + name; }
    std::unique_ptr<TdmAmort> Module() const
    {
        auto m = std::make_unique<TdmAmort>(Folder());
        m->TimeOfDay = [] { return std::string("10:11:12"); };
        return m;
    }
    void Attach(int mode = amSave) { dm->Attach(&account, &loan, mode, &lines); }

    // A new account row posted with the given names and number.
    void AddAccount(const std::string& last, const std::string& first, const std::string& number = {})
    {
        dm->NewAccount();
        dm->tblAccnts.SetString("LASTNAME", last);
        dm->tblAccnts.SetString("FIRSTNAME", first);
        dm->tblAccnts.SetString("ACCOUNTNO", number);
        dm->tblAccnts.Post();
    }
    // Rows of a table file that are not deleted.
    size_t Rows(const char* table)
    {
        TDbfTable t(table);
        t.DatabaseFolder = Folder();
        t.Open();
        return t.RecordCount();
    }
    size_t TransRows(const std::string& loanNo)
    {
        TDbfTable t(TransTable);
        t.DatabaseFolder = Folder();
        t.Open();
        t.SetQuery(t.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)}));
        return t.RecordCount();
    }
};

// n lines of a monthly loan as the schedule builds them, every value at the
// precision of its column, so what is read back equals what was saved
// except where the table stores less (see AsStored).
inline TFlexAmortRows ScheduleLines(int n, double firstPayment = 1264.14)
{
    TFlexAmortRows lines;
    const TStDate start = DMYtoStDate(1, 1, 2027);
    double balance = 200000.0;
    for (int i = 0; i < n; ++i) {
        TFlexAmortRow l;
        l.NumYears = int16_t(i / 12 + 1);
        l.TransDate = IncDateTrunc(start, i, 0);
        l.TransNo = int16_t(i);
        l.PmtNo = int16_t(i);
        l.PmtNoYr = i == 0 ? "Init/1" : std::to_string(i % 12 + 1) + "/" + std::to_string(i / 12 + 1);
        l.DueDate = l.TransDate;
        l.CalcDueDt = i % 2 == 0;
        l.PenaltyDt = l.TransDate + 10;
        l.CalcPenDt = i % 3 == 0;
        l.Pmt = i == 0 ? 0 : firstPayment;
        l.CalcPmt = i % 5 != 0;
        l.PmtTrans = true;
        l.ExtraPmt = i % 12 == 0 ? 100.25 : 0;
        l.Advance = i == 0 ? 200000.0 : 0;
        l.Interest = i == 0 ? 0 : std::round(balance * 0.065 / 12 * 100) / 100;
        l.Principal = i == 0 ? 0 : std::round((l.Pmt - l.Interest) * 100) / 100;
        balance = std::round((balance - l.Principal) * 100) / 100;
        l.PrinBal = balance;
        l.CalcPrin = true;
        l.AccruedInt = i % 7 == 0 ? -3.5 : 0;
        l.IntTrans = i % 4 == 0;
        l.DaysLate = i % 9;
        l.DaysSince = 30 + i % 2;
        l.PerSince = 1.0;
        l.Rate = 6.5;
        l.RateChng = i == 120;
        l.AccrualRt = 6.5;
        l.AccPerRt = 0.00541667;
        l.AccDlyRt = 0.00017808;
        l.AccRtChng = i == 121;
        l.MinPmtDue = 12.5;
        l.Escrow = 250.75;
        l.LatePenal = 25.0;
        l.CalcLatePn = i % 6 == 0;
        l.Other = 1.5;
        l.EscrowBal = 0;
        l.PenBal = 0;
        l.RunPmt = 0;
        l.PmtFreq = 6;
        l.CmpFreq = 7;
        l.Actual = i < 3 ? -1 : 0;
        l.TransType = 1;
        l.TransFlag = 0;
        l.UserID = "AB";
        l.ClientRef = "C" + std::to_string(i);
        l.Comment = "line " + std::to_string(i);
        lines.push_back(l);
    }
    return lines;
}

// What a line reads back as: the columns the table has no room for, or that
// are written only, come back as a zero-filled line has them.
inline TFlexAmortRow AsStored(TFlexAmortRow l)
{
    l.NumYears = int16_t(std::abs(l.NumYears));
    l.CalcPrin = false;
    l.EscrowBal = l.PenBal = 0;
    l.RunPmt = l.RunExtra = l.RunPrincipal = l.RunInterest = l.RunAccrued = 0;
    l.TransFlag = 0;
    l.UserID = l.UserID.str().substr(0, 2);
    return l;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What python3-dbf reads differently from us in the five tables of folder.
// The five tables of a database.
// A table file's header as its bytes give it (a whole file, or at least
// its first 12 bytes): the records it counts, the header's and a record's
// size.
struct TTableHead {
    uint32_t Count = 0;
    size_t HeaderSize = 0, RecordSize = 0;
    // Where the counted records end: the end mark, or rows not counted yet,
    // follow.
    uint64_t RecordsEnd() const { return HeaderSize + uint64_t(Count) * RecordSize; }
};
inline TTableHead HeadOf(const std::vector<uint8_t>& b)
{
    return {uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24,
            size_t(b[8]) | size_t(b[9]) << 8, size_t(b[10]) | size_t(b[11]) << 8};
}

inline const char* const kTables[] = {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable};

using TableRows = std::map<std::string, std::vector<std::string>>;

// Every record not deleted of the five tables, read byte by byte here
// rather than through the table layer.
inline TableRows VisibleRows(const std::string& folder)
{
    TableRows out;
    for (const char* table : kTables) {
        const std::vector<uint8_t> b = ReadBytes(folder + "/" + table);
        if (b.size() < 12)
            throw std::runtime_error(std::string(table) + " is missing or short");
        const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
        const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
        std::vector<std::string>& rows = out[table];
        for (uint32_t r = 0; r < count; ++r) {
            const size_t at = header + r * size;
            if (at + size > b.size())
                throw std::runtime_error(std::string(table) + " ends before record " + std::to_string(r + 1));
            if (b[at] == ' ')
                rows.emplace_back(b.begin() + long(at), b.begin() + long(at + size));
            else if (b[at] != '*')
                throw std::runtime_error(std::string(table) + ": record " + std::to_string(r + 1) + " has no mark");
        }
    }
    return out;
}

// The files of one folder copied into another (over any there).
inline void CopyFolder(const std::string& from, const std::string& to)
{
    for (const auto& e : std::filesystem::directory_iterator(from))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), std::filesystem::path(to) / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// A text without its trailing blanks, as the tables compare texts.
inline std::string Trim(std::string s)
{
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

inline std::vector<std::string> PythonDifferences(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const char* table : {AccntsTable, LoansTable, TransTable, XrefTable, SysinfoTable})
        paths.push_back(folder + "/" + table);
    return dbftest::DifferencesFromPython(paths);
}

// The temporary files of ours a folder holds (none once it was opened).
inline std::vector<std::string> OurTemporariesIn(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (IsOurTemporaryName(e.path().filename().string()))
            out.push_back(e.path().filename().string());
    return out;
}

// Two accounts in the folder's database, the first of them deleted: a row
// a pack takes away.
inline void AccountsWithOneDeleted(const std::string& folder)
{
    TDbfTable accounts(AccntsTable);
    accounts.DatabaseFolder = folder;
    accounts.Open();
    for (const char* number : {"GONE001", "KEPT001"}) {
        accounts.Append();
        accounts.SetString("ACCOUNTNO", number);
        accounts.Post();
    }
    accounts.First();
    accounts.Delete();
}

// Another copy of the program with the database window open on the folder
// (its data module's tables open) from its making until Close, in a
// process of its own. Start it while the test holds no table open.
class OtherCopysWindow {
public:
    explicit OtherCopysWindow(const std::string& folder)
        : child_([this, folder] {
              TdmAmort dm(folder);
              TAmortAccountRec a;
              TAmortLoanRec l;
              TFlexAmortRows lines;
              dm.Attach(&a, &l, amGet, &lines);
              open_.Send();
              if (!close_.Received())
                  throw std::runtime_error("never told to close its window");
          }),
          opened_(open_.Received())
    {
    }
    ~OtherCopysWindow() { Close(); }
    OtherCopysWindow(const OtherCopysWindow&) = delete;
    OtherCopysWindow& operator=(const OtherCopysWindow&) = delete;
    // The window is open.
    bool Opened() const { return opened_; }
    // Closes the window and ends the copy: its exit code (0 when all went well).
    int Close()
    {
        close_.Send();
        return child_.Wait();
    }

private:
    testsupport::Signal open_, close_;
    testsupport::OtherProcess child_;
    bool opened_;
};

} // namespace kelro::dbtest
