// One operation of the loan database at a time, for counting what it asks
// of the system: bench/count_calls.sh runs it under strace (the calls by
// kind), under callgrind (the instructions) and alone (the time), on a
// database of 10,000 accounts and loans with 100,000 schedule lines, and
// on a version 1 database for the upgrade. The operation is set apart from
// what comes before and after it by two looks at names no folder holds
// (access("/kelro55-calls-begin"), access("/kelro55-calls-end")), which
// strace shows; callgrind counts between them alone.
//
//   amort_db_calls make FOLDER          the 10,000-account database
//   amort_db_calls make-v1 FOLDER       a version 1 database
//   amort_db_calls count OP FOLDER      OP once between the marks; prints
//                                       the table layer's writes and flushes
//   amort_db_calls time OP FOLDER N     OP N times (each on its own state);
//                                       prints the median in microseconds
//
// OP: save7, save361 (a re-save of a loan with that many lines), newloan,
// newaccount (New Account, its number given, posted), link (Link
// Additional Loan: a loan linked to one more account), delete (Delete Loan
// of a 361-line loan), finish (the next lock finishing
// a 361-line re-save killed at its middle write), upgrade (of the version
// 1 database), get361 (Get of a loan of 361 lines as this program saves
// them), get361old (the same lines as an earlier build's upgrade of a
// version 1 database left them, the columns version 1 did not have blank).
// count and time change FOLDER: give them a copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
// Without valgrind's header (valgrind not installed) the driver still
// counts calls and time; count_calls.sh then leaves instructions out.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "amortization/loan_db/amort_dm.h"
#include "bench/monthly_schedule.h"
#include "bench/stop_at_write.h"
#include "bench/upgraded_lines.h"
#include "engine/amortization/amort_flex_methods.h"
#include "engine/dates/st_date.h"
#include "platform/dbf/dbf_disk.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_files.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/dbf/dbf_structure.h"
#include "platform/dbf/dbf_table.h"
#include "platform/message_box.h"

using namespace kelro;
namespace fs = std::filesystem;

namespace {

constexpr size_t kAccounts = 10000;
constexpr size_t kLines = 100000;

std::string AccountNo(size_t i)
{
    return "ACC" + std::to_string(100000 + i);
}

void FillTable(const std::string& folder, const char* table, size_t count,
               const std::function<void(size_t, TDbfRecord&)>& row)
{
    TDbfTable t(table);
    t.DatabaseFolder = folder;
    t.Open();
    std::vector<TDbfRecord> rows;
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        rows.push_back(t.NewRecord());
        row(i, rows.back());
    }
    t.AppendRecords(rows);
}

struct Attached {
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    TdmAmort dm;
    Attached(const std::string& folder, int mode) : dm(folder) { dm.Attach(&account, &loan, mode, &lines); }
    // The account's loan shown, as the window shows it before a change.
    void Show(size_t account, size_t loanNo)
    {
        dm.tblAccnts.Locate(dm.tblAccnts.Compile("UPPER(ACCOUNTNO) = ?", {TDbfValue::FromUtf8(AccountNo(account))}));
        dm.tblAccntLoans.Locate(
            dm.tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(std::to_string(loanNo))}));
    }
};

// Accounts with a loan each, linked; the first loans with 30-year schedules
// (361 lines) through the data module's own save, 100,000 lines in all.
void Make(const std::string& folder)
{
    fs::create_directories(folder);
    {
        TdmAmort dm(folder);
        dm.CreateEmptyDatabase();
    }
    FillTable(folder, AccntsTable, kAccounts, [](size_t i, TDbfRecord& r) {
        r.SetString("ACCOUNTNO", AccountNo(i));
        r.SetString("LASTNAME", "Name" + std::to_string(i % 997));
        r.SetString("FIRSTNAME", "Mary");
        r.SetString("CITY", "City" + std::to_string(i % 50));
    });
    FillTable(folder, LoansTable, kAccounts, [](size_t i, TDbfRecord& r) {
        r.SetString("LOANNO", std::to_string(i + 1));
        r.SetNumber("PV", 200000);
        r.SetInteger("NUMPMTS", 360);
        r.SetNumber("RATE", 6.5);
        r.SetNumber("PMT", 1264.14);
        r.SetDate("ORGDATE", DMYtoStDate(1, 1, 2025));
        r.SetDate("FIRSTPMTDT", DMYtoStDate(1, 2, 2025));
        r.SetInteger("PYR", 6);
        r.SetInteger("CMPPYR", 6);
    });
    FillTable(folder, XrefTable, kAccounts, [](size_t i, TDbfRecord& r) {
        r.SetString("LOANNO", std::to_string(i + 1));
        r.SetString("ACCOUNTNO", AccountNo(i));
    });
    const TFlexAmortRows schedule = bench::MonthlySchedule();
    Attached a(folder, amSave);
    for (size_t loanNo = 1; loanNo * schedule.size() <= kLines; ++loanNo) {
        a.Show(loanNo - 1, loanNo);
        a.lines = schedule;
        a.dm.SaveAccountAndLoan();
    }
}

// A version 1 database: the five tables with the fields that version kept
// (no SSNUMBER, DBVER, and the old loans' and lines' columns), a few rows
// each, one deleted.
void MakeVersion1(const std::string& folder)
{
    fs::create_directories(folder);
    auto table = [&](const std::string& name, std::vector<TDbfFieldDef> fields,
                     const std::vector<std::map<std::string, std::string>>& rows, int deleted = -1) {
        TDbfFile::Create(folder + "/" + name, TDbfStructure(std::move(fields)));
        TDbfTable t(name);
        t.DatabaseFolder = folder;
        t.Open();
        for (const auto& row : rows) {
            t.Append();
            for (const auto& [field, text] : row)
                t.SetString(field, text);
            t.Post();
        }
        if (deleted >= 0) {
            t.GoToRecord(uint32_t(deleted));
            t.Delete();
        }
    };
    std::vector<TDbfFieldDef> accounts = AccntsStructure().Fields();
    accounts.pop_back();
    table("ACCNTS.DBF", accounts,
          {{{"ACCOUNTNO", "SMIJOH001"}, {"LASTNAME", "Smith"}, {"FIRSTNAME", "John"}, {"CITY", "Boston"}},
           {{"ACCOUNTNO", "GONE"}},
           {{"ACCOUNTNO", "ADAANN001"}, {"LASTNAME", "Adams"}}},
          2);
    table("LOANS.DBF",
          {CharField("LOANNO", 9), CharField("COLLATERIA", 25), CharField("PROPADDRES", 40), CharField("BLOCKNO", 8),
           CharField("LOTNO", 8), CharField("PROPCITY", 40), CharField("PROPSTATE", 2), CharField("PROPZIP", 10),
           CharField("PROPCNTRY", 40), CharField("OTHERCOLLA", 50), NumField("INITAMT", 11, 2),
           NumField("INITTERM", 5), NumField("REGPMT", 11, 2), NumField("INITRATE", 7, 5), NumField("POINTS", 7, 5),
           DateField("ORIGDATE"), DateField("FRSTPMTDT"), NumField("PNTSMTHD", 1), NumField("PMTSPERYR", 2),
           NumField("CMPPERYR", 2), NumField("AMORTMTHD", 1), NumField("RATEBASIS", 1)},
          {{{"LOANNO", "1"}, {"INITAMT", "100000.00"}, {"INITTERM", "360"}, {"REGPMT", "665.30"},
            {"INITRATE", "7.00000"}, {"ORIGDATE", "19980115"}, {"FRSTPMTDT", "19980215"}, {"PMTSPERYR", "2"},
            {"CMPPERYR", "3"}, {"AMORTMTHD", "3"}, {"RATEBASIS", "0"}},
           {{"LOANNO", "2"}, {"INITAMT", "5000.00"}, {"INITTERM", "24"}, {"REGPMT", "230.00"},
            {"INITRATE", "9.50000"}, {"ORIGDATE", "19980201"}, {"FRSTPMTDT", "19980301"}, {"PMTSPERYR", "2"},
            {"CMPPERYR", "3"}, {"AMORTMTHD", "0"}, {"RATEBASIS", "2"}}});
    table("TRANS.DBF",
          {CharField("LOANNO", 9), DateField("TRANSDATE"), NumField("TRANSNO", 5), CharField("PMTNOYR", 8),
           DateField("DUEDATE"), NumField("PMT", 15, 2), NumField("PRINCIPAL", 15, 2), NumField("INTEREST", 15, 2),
           NumField("PRINBAL", 15, 2), NumField("RATE", 12, 8), NumField("DAYSLATE", 8), NumField("MINPMTDUE", 12, 8),
           NumField("ADVANCE", 15, 2), NumField("ESCROW", 12, 8), NumField("OTHER", 12, 8), CharField("USERID", 2),
           DateField("RECORDDATE"), CharField("RECORDTIME", 8), CharField("CLIREFNO", 8), CharField("COMMENT", 127)},
          {{{"LOANNO", "1"}, {"TRANSNO", "0"}, {"TRANSDATE", "19980115"}, {"ADVANCE", "100000.00"},
            {"PRINBAL", "100000.00"}, {"RATE", "7.00000000"}},
           {{"LOANNO", "1"}, {"TRANSNO", "1"}, {"TRANSDATE", "19980215"}, {"DUEDATE", "19980215"}, {"PMT", "665.30"},
            {"INTEREST", "583.33"}, {"PRINCIPAL", "81.97"}, {"PRINBAL", "99918.03"}, {"RATE", "7.00000000"}},
           {{"LOANNO", "9"}, {"TRANSNO", "1"}}},
          2);
    table("XREF.DBF", XrefStructure().Fields(),
          {{{"LOANNO", "1"}, {"ACCOUNTNO", "SMIJOH001"}}, {{"LOANNO", "2"}, {"ACCOUNTNO", "SMIJOH001"}}});
    std::vector<TDbfFieldDef> sys = SysinfoStructure().Fields();
    sys.pop_back();
    table("SYSINFO.DBF", sys, {{{"LASTLOANNO", "2"}, {"LASTACCTNO", "SMIJOH001"}}});
    // A folder of version 1 holds no file of this version's.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.')
            fs::remove(e.path());
}

// What the table layer asks of the disk, as its hook sees it.
struct DiskCounts {
    std::map<TDbfDiskOp, int> ops;
    void Start()
    {
        ops.clear();
        SetDbfDiskHook([this](const TDbfDiskEvent& e) {
            ++ops[e.Op];
            return TDbfDiskFault{};
        });
    }
    void Stop() { SetDbfDiskHook({}); }
    void Print() const
    {
        auto at = [&](TDbfDiskOp op) {
            const auto it = ops.find(op);
            return it == ops.end() ? 0 : it->second;
        };
        std::printf("layer: writes %d flushes %d folder_flushes %d truncates %d renames %d links %d removals %d\n",
                    at(TDbfDiskOp::Write), at(TDbfDiskOp::Flush), at(TDbfDiskOp::FlushFolder),
                    at(TDbfDiskOp::Truncate), at(TDbfDiskOp::Rename), at(TDbfDiskOp::Link), at(TDbfDiskOp::Remove));
    }
};

// A re-save of loan 1 with its 361 lines, stopped at its middle write, in
// a child process (as a kill leaves the folder).
void KillResaveAtItsMiddleWrite(const std::string& folder)
{
    auto resave = [&](int stopAt) {
        Attached a(folder, amSave);
        a.Show(0, 1);
        a.lines = bench::MonthlySchedule();
        int writes = 0;
        bench::StopAtWrite(stopAt, writes);
        try {
            a.dm.SaveAccountAndLoan();
        } catch (const EDbfStopped&) {
        }
        SetDbfDiskHook({});
        return writes;
    };
    auto inChild = [](const std::function<int()>& f) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            std::exit(2);
        const pid_t pid = ::fork();
        if (pid == 0) {
            int n = f();
            (void)!::write(pipeFds[1], &n, sizeof n);
            ::_exit(0);
        }
        int n = 0;
        (void)!::read(pipeFds[0], &n, sizeof n);
        ::waitpid(pid, nullptr, 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return n;
    };
    // The writes of a whole re-save, counted on a copy.
    const std::string counted = folder + ".counted";
    fs::copy(folder, counted, fs::copy_options::recursive);
    const int writes = inChild([&] {
        Attached a(counted, amSave);
        a.Show(0, 1);
        a.lines = bench::MonthlySchedule();
        int n = 0;
        bench::StopAtWrite(0, n);
        a.dm.SaveAccountAndLoan();
        SetDbfDiskHook({});
        return n;
    });
    fs::remove_all(counted);
    inChild([&] { return resave((writes + 1) / 2); });
}

void Mark(const char* which)
{
    (void)!::access(which, F_OK);
}

using Clock = std::chrono::steady_clock;

// One operation: its state made (untimed), then the operation itself
// (measure), as many times as asked; returns each one's microseconds.
std::vector<double> Run(const std::string& op, const std::string& folder, int times, bool count)
{
    std::vector<double> us;
    DiskCounts disk;
    auto measure = [&](const std::function<void()>& f) {
        if (count) {
            disk.Start();
            Mark("/kelro55-calls-begin");
            CALLGRIND_START_INSTRUMENTATION;
        }
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        if (count) {
            CALLGRIND_STOP_INSTRUMENTATION;
            Mark("/kelro55-calls-end");
            disk.Stop();
        }
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    };
    if (op == "save7" || op == "save361") {
        TFlexAmortRows schedule = bench::MonthlySchedule();
        schedule.resize(op == "save7" ? 7 : 361);
        Attached a(folder, amSave);
        a.Show(kAccounts - 1, kAccounts);
        a.lines = schedule;
        a.dm.SaveAccountAndLoan();  // the loan's lines as the measured save finds them
        for (int i = 0; i < times; ++i) {
            a.lines = schedule;
            measure([&] { a.dm.SaveAccountAndLoan(); });
        }
    } else if (op == "newloan") {
        Attached a(folder, amSave);
        a.Show(0, 1);
        a.dm.NewLoan();  // the program's first write to these tables is not the one measured
        for (int i = 0; i < times; ++i)
            measure([&] { a.dm.NewLoan(); });
    } else if (op == "newaccount") {
        Attached a(folder, amSave);
        a.Show(0, 1);
        auto post = [&] {
            a.dm.NewAccount();
            a.dm.tblAccnts.SetString("LASTNAME", "Bench");
            a.dm.tblAccnts.SetString("FIRSTNAME", "Mark");
            a.dm.tblAccnts.Post();
        };
        post();  // the program's first write to these tables is not the one measured
        for (int i = 0; i < times; ++i)
            measure(post);
    } else if (op == "link") {
        Attached a(folder, amSave);
        a.Show(0, 1);
        // Loan 2 linked to account 0, then loans 3, 4, ... to it: each a new
        // pair.
        a.dm.LinkLoan(AccountNo(0), "2");
        for (int i = 0; i < times; ++i) {
            const std::string loanNo = std::to_string(3 + i);
            measure([&] { a.dm.LinkLoan(AccountNo(0), loanNo); });
        }
    } else if (op == "delete") {
        Attached a(folder, amSave);
        a.Show(0, 1);
        for (int i = 0; i < times; ++i) {
            a.dm.NewLoan();
            a.lines = bench::MonthlySchedule();
            a.dm.SaveAccountAndLoan();
            measure([&] { a.dm.DeleteLoan(); });
        }
    } else if (op == "finish" || op == "upgrade") {
        for (int i = 0; i < times; ++i) {
            const std::string work = folder + ".run";
            fs::remove_all(work);
            fs::copy(folder, work, fs::copy_options::recursive);
            if (op == "finish") {
                KillResaveAtItsMiddleWrite(work);
                measure([&] { TDbfTransaction lock(work); });
            } else {
                TdmAmort dm(work);
                dm.Inform = [](const std::string&) {};
                measure([&] {
                    CheckDatabaseVersion(dm, [](const std::string&) { return true; }, [](const std::string&) {});
                });
            }
            fs::remove_all(work);
        }
    } else if (op == "get361" || op == "get361old") {
        if (op == "get361old")
            bench::BlankVersion1Columns(folder, "1");
        Attached a(folder, amGet);
        a.Show(0, 1);
        a.dm.GetAccountAndLoan();  // the tables read once before, as a window shows them
        for (int i = 0; i < times; ++i)
            measure([&] { a.dm.GetAccountAndLoan(); });
        if (a.lines.size() != 361) {
            std::fprintf(stderr, "loan 1 came back with %zu lines\n", a.lines.size());
            std::exit(1);
        }
    } else {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        std::exit(2);
    }
    if (count)
        disk.Print();
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    SetMessageHandler([](const MessageRequest&) { return MsgResult::Ok; });
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "make") {
            Make(args[1]);
            return 0;
        }
        if (args.size() == 2 && args[0] == "make-v1") {
            MakeVersion1(args[1]);
            return 0;
        }
        if (args.size() == 3 && args[0] == "count") {
            Run(args[1], args[2], 1, true);
            return 0;
        }
        if (args.size() == 4 && args[0] == "time") {
            std::vector<double> us = Run(args[1], args[2], std::max(1, std::atoi(args[3].c_str())), false);
            std::sort(us.begin(), us.end());
            std::printf("us: %.0f\n", us[us.size() / 2]);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s make|make-v1 FOLDER | count OP FOLDER | time OP FOLDER N\n", argv[0]);
    return 2;
}
