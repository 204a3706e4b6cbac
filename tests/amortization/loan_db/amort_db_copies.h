#pragma once
// Copies of the program on one loan database folder, as users run them:
// each a process of its own (tests/support/other_process.h) with the
// database window's data module open; the folder they start from (Adams
// with loan 1, Brown with loan 2), loan 1 as a copy gets it and as
// python3-dbf reads it, and the tables read back byte for byte.
#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iomanip>
#include <map>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_error.h"
#include "support/dbf_python.h"
#include "support/memory_folder.h"

namespace kelro::dbtest {

namespace fs = std::filesystem;
using testsupport::MemoryFolderTemplate;

// ---------------------------------------------------------------- another user, mounts of one's own

// The other user of the folder where the test runs as root and can be
// another: nobody. Run by anyone else, the test's files are that user's
// and a file's mode keeps the same user out.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

inline bool AsRoot()
{
    return ::geteuid() == 0;
}

// A FUSE view of a folder (bindfs) can be mounted here: the lock calls made
// through it do not meet those made on the folder itself.
inline bool CanMountFuseView()
{
    return AsRoot() && fs::exists("/dev/fuse") && (fs::exists("/usr/bin/bindfs") || fs::exists("/bin/bindfs"));
}

// Gives a folder and everything in it to the other user (as root; anyone
// else owns them already).
inline void GiveToOtherUser(const std::string& path)
{
    if (!AsRoot())
        return;
    auto give = [](const fs::path& p) {
        if (::lchown(p.c_str(), kOtherUser, kOtherGroup) != 0)
            throw std::runtime_error("cannot give " + p.string() + " to the other user: " + std::strerror(errno));
    };
    give(path);
    for (const auto& e : fs::recursive_directory_iterator(path))
        give(e.path());
}

// In a child process: it goes on as the other user.
inline void BecomeOtherUser()
{
    if (!AsRoot())
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0)
        throw std::runtime_error(std::string("cannot become the other user: ") + std::strerror(errno));
}

// In a child process: mounts of its own, seen by it and its children alone:
// a namespace of mounts as root; else one inside a namespace of users,
// where the system lets users have them. Empty when had; else why not.
inline std::string OwnMounts()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string asIs = std::strerror(errno);
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "neither a namespace of mounts (" + asIs + ") nor one of users (" + std::strerror(errno) +
                   ") can be had here";
        auto put = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            return bool(out.flush());
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return "the namespace of users cannot map this user";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    return {};
}

// ---------------------------------------------------------------- the tables read back

using TableBytes = std::map<std::string, std::vector<uint8_t>>;

// The five tables byte for byte (through a link where one stands).
inline TableBytes BytesOf(const std::string& folder)
{
    TableBytes out;
    for (const char* t : kTables)
        out[t] = ReadBytes(folder + "/" + t);
    return out;
}

// The tables that differ, by name; empty when none does.
inline std::string Differing(const TableBytes& a, const TableBytes& b)
{
    std::string out;
    for (const char* t : kTables)
        if (a.at(t) != b.at(t))
            out += std::string(out.empty() ? "" : ", ") + t;
    return out;
}

inline bool EndsWithNoCase(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && std::equal(end.rbegin(), end.rend(), s.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// A loan as its user sees it: the amount and the schedule's payments in
// order (a loan's new amount with its old schedule shows at once).
inline std::string LoanText(double amount, const std::vector<double>& payments)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << amount << " with " << payments.size() << " lines:";
    for (double p : payments)
        out << ' ' << p;
    return out.str();
}

inline std::string LoanText(double amount, const TFlexAmortRows& lines)
{
    std::vector<double> payments;
    for (const TFlexAmortRow& l : lines)
        payments.push_back(l.Pmt);
    return LoanText(amount, payments);
}

// A copy of the program with the loan database window's data module open
// on a folder, as the window opens it.
struct Copy {
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    TdmAmort dm;
    // inform: what the data module tells its user (nothing when unset).
    explicit Copy(const std::string& folder, int mode = amSave,
                  std::function<void(const std::string&)> inform = {})
        : dm(folder)
    {
        dm.TimeOfDay = [] { return std::string("10:11:12"); };
        dm.Inform = std::move(inform);
        dm.Attach(&account, &loan, mode, &lines);
    }
};

// Makes the loan the current one as the window does: the account, then the
// link.
inline void ShowLoan(TdmAmort& dm, const std::string& accountNo, const std::string& loanNo)
{
    if (!dm.tblAccnts.Locate(dm.tblAccnts.Compile("ACCOUNTNO = ?", {TDbfValue::FromUtf8(accountNo)})) ||
        !dm.tblAccntLoans.Locate(dm.tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})) ||
        Trim(dm.tblLoans.GetString("LOANNO")) != loanNo)
        throw std::runtime_error("loan " + loanNo + " of " + accountNo + " cannot be shown");
}

// Loan 1 of Adams as a copy that opens the database now gets it.
inline std::string Loan1AsGot(const std::string& folder)
{
    Copy c(folder, amGet);
    ShowLoan(c.dm, "ADAANN001", "1");
    c.dm.GetAccountAndLoan();
    return LoanText(c.loan.Amount, c.lines);
}

// The same loan as python3-dbf reads it from the files.
inline std::string Loan1AsPythonReadsIt(const std::string& folder)
{
    std::string error;
    const QJsonArray tables =
        dbftest::RunPythonDbf("dumps", {folder + "/" + LoansTable, folder + "/" + TransTable}, error)["tables"]
            .toArray();
    if (!error.empty())
        return error;
    if (tables.size() != 2)
        return "python3-dbf read " + std::to_string(tables.size()) + " tables of 2";
    auto column = [](const QJsonObject& t, const char* name) {
        const QJsonArray fields = t["fields"].toArray();
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].toArray()[0].toString() == name)
                return i;
        return -1;
    };
    auto rowsOfLoan1 = [&](const QJsonObject& t, const char* field) {
        std::vector<double> values;
        const int no = column(t, "LOANNO"), value = column(t, field);
        for (const QJsonValue& r : t["records"].toArray()) {
            const QJsonObject rec = r.toObject();
            const QJsonArray v = rec["values"].toArray();
            if (!rec["deleted"].toBool() && v[no].toString() == "1")
                values.push_back(v[value].toDouble());
        }
        return values;
    };
    const std::vector<double> amounts = rowsOfLoan1(tables[0].toObject(), "PV");
    if (amounts.size() != 1)
        return "python3-dbf reads " + std::to_string(amounts.size()) + " rows of loan 1";
    return LoanText(amounts[0], rowsOfLoan1(tables[1].toObject(), "PMT"));
}

// python3-dbfread, which reads each table to its end mark whatever its
// count says, reads as many rows of each of the five tables as rows (a
// table's rows not deleted, read by the count).
inline void ExpectDbfreadReadsAsMany(const std::string& folder, const TableRows& rows)
{
    std::string error;
    std::vector<std::string> paths;
    for (const char* t : kTables)
        paths.push_back(folder + "/" + t);
    const auto dbfread = dbftest::RowsAsDbfreadReadsThem(paths, error);
    EXPECT_TRUE(error.empty()) << error;
    for (size_t i = 0; i < paths.size() && i < dbfread.size(); ++i)
        EXPECT_EQ(dbfread[i].size(), rows.at(kTables[i]).size()) << kTables[i];
}

// Every account, and every loan number with its rows, lines and links, as
// a copy that opens the database now finds them: a loan without its
// schedule or its link, or a link or lines without their loan, show.
inline std::string AccountsAndLoans(const std::string& folder)
{
    { Copy opened(folder, amGet); }  // what an interrupted change left is settled
    std::string accounts;
    std::map<std::string, std::array<int, 3>> loans;  // rows, lines, links
    auto each = [&](const char* table, const std::function<void(TDbfTable&)>& row) {
        TDbfTable t(table);
        t.DatabaseFolder = folder;
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            row(t);
    };
    each(AccntsTable, [&](TDbfTable& t) { accounts += " " + Trim(t.GetString("ACCOUNTNO")); });
    each(LoansTable, [&](TDbfTable& t) { ++loans[Trim(t.GetString("LOANNO"))][0]; });
    each(TransTable, [&](TDbfTable& t) { ++loans[Trim(t.GetString("LOANNO"))][1]; });
    each(XrefTable, [&](TDbfTable& t) { ++loans[Trim(t.GetString("LOANNO"))][2]; });
    std::string out = "accounts" + accounts;
    for (const auto& [no, c] : loans)
        out += "; loan " + no + (c[0] == 1 ? "" : " (" + std::to_string(c[0]) + " rows)") + ": " +
               std::to_string(c[1]) + " lines, " + std::to_string(c[2]) + " links";
    return out;
}

// A folder of the test's own (in memory where the system has it), today
// being 14 December 2026 meanwhile.
struct TestFolder {
    QTemporaryDir dir{MemoryFolderTemplate()};
    TestFolder() { SetTodayProvider([] { return DMYtoStDate(14, 12, 2026); }); }
    ~TestFolder() { SetTodayProvider({}); }
    std::string Path() const { return dir.path().toStdString(); }
};

inline void AddAccount(Copy& c, const std::string& last, const std::string& first)
{
    c.dm.NewAccount();
    c.dm.tblAccnts.SetString("LASTNAME", last);
    c.dm.tblAccnts.SetString("FIRSTNAME", first);
    c.dm.tblAccnts.Post();
}

// A new database in folder: Adams (ADAANN001) has loan 1, 200,000 with
// loan1Lines lines, also linked to Brown (BROBOB001), whose loan 2 is
// 90,000 with 5 lines.
inline void MakeLoans(const std::string& folder, int loan1Lines = 12)
{
    {
        TdmAmort dm(folder);
        dm.CreateEmptyDatabase();
    }
    Copy c(folder);
    AddAccount(c, "Adams", "Ann");
    c.loan.Amount = 200000;
    c.lines = ScheduleLines(loan1Lines);
    c.dm.NewLoan();
    c.dm.Finish();
    AddAccount(c, "Brown", "Bob");
    c.loan.Amount = 90000;
    c.lines = ScheduleLines(5, 431.5);
    c.dm.NewLoan();
    c.dm.Finish();
    c.dm.LinkLoan("BROBOB001", "1");
}

// MakeLoans made once a run, in a folder of its own, the first time it is
// asked for (in the test's own process, never in a child's).
inline std::string StartTemplate(int loan1Lines = 12)
{
    static std::map<int, std::unique_ptr<TestFolder>> made;
    std::unique_ptr<TestFolder>& folder = made[loan1Lines];
    if (!folder) {
        folder = std::make_unique<TestFolder>();
        MakeLoans(folder->Path(), loan1Lines);
    }
    return folder->Path();
}

// The start of MakeLoans in folder, copied from the one made once, as a
// backup of the folder brings it back.
inline void StartIn(const std::string& folder, int loan1Lines = 12)
{
    CopyFolder(StartTemplate(loan1Lines), folder);
}

// A step refused is one of these; anything else is a fault of the test.
template <class F> std::optional<std::string> Refusal(F&& run)
{
    try {
        run();
    } catch (const EDbfError& e) {
        return std::string(e.what());
    } catch (const EAmortDB& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// A save of loan 1 as the window makes it: a new amount and a schedule of
// lines of one payment; and loan 1 as a copy gets it after that save.
struct Loan1Save {
    double amount;
    int lines;
    double payment;
    void In(Copy& c) const
    {
        ShowLoan(c.dm, "ADAANN001", "1");
        c.loan.Amount = amount;
        c.lines = ScheduleLines(lines, payment);
        c.dm.Finish();
    }
    std::string Text() const { return LoanText(amount, ScheduleLines(lines, payment)); }
};

// Loan 1 before the save that is killed below, and that save: 20 lines and
// a new amount.
inline std::string Loan1Before()
{
    return LoanText(200000, ScheduleLines(12));
}
inline const Loan1Save kLoan1With20Lines{250000, 20, 1500.25};
// The save of loan 1 that two copies on mounts whose locks do not meet
// race with: 40 lines.
inline const Loan1Save kLoan1With40Lines{250000, 40, 1500.25};

// A change a copy makes as the window makes it, by name.
struct Operation {
    const char* name;
    void (*run)(Copy& c);
};

inline void PrintTo(const Operation& o, std::ostream* os)
{
    *os << o.name;
}

// Loan 1 saved with 20 lines; deleted; a new loan of 7 lines for Adams.
inline const Operation kSaveLoan1 = {"SaveLoan1", [](Copy& c) { kLoan1With20Lines.In(c); }};
inline const Operation kDeleteLoan1 = {"DeleteLoan1", [](Copy& c) {
                                           ShowLoan(c.dm, "ADAANN001", "1");
                                           c.dm.DeleteLoan();
                                       }};
// A new account for Clark Cy; loan 2 linked to Adams as well: each one row
// appended, which the change's record holds.
inline const Operation kNewAccount = {"NewAccount", [](Copy& c) { AddAccount(c, "Clark", "Cy"); }};
inline const Operation kLinkLoan2ToAdams = {"LinkLoan2ToAdams",
                                            [](Copy& c) { c.dm.LinkLoan("ADAANN001", "2"); }};
inline const Operation kNewLoan = {"NewLoan", [](Copy& c) {
                                       ShowLoan(c.dm, "ADAANN001", "1");
                                       c.loan.Amount = 70000;
                                       c.lines = ScheduleLines(7, 321.09);
                                       c.dm.NewLoan();
                                   }};

} // namespace kelro::dbtest
