// Copies of the program on one loan database at once: each saves, deletes
// and links loans of its own customers while the others do the same, with
// its database window open all along (its views go stale between its own
// steps), also while another tool cuts, removes or replaces the lock file
// again and again, puts links and second names of other users' files in the
// place of the folder's own files, and copies the hidden files to put them
// back later. Afterwards everything any copy reported saved is there whole,
// no loan or account number was given twice, no file outside the folder was
// written, and python3-dbf reads the same tables.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <csignal>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_expression.h"
#include "platform/dbf/dbf_folder.h"
#include "support/dbf_python.h"
#include "support/lock_file_tampering.h"
#include "support/memory_folder.h"
#include "support/other_process.h"

namespace kelro {
namespace {

using namespace dbtest;
using namespace testsupport;

// One copy's work, reported line by line as it is done:
//   account <number>
//   saved <loan> <lines> <first payment>
//   linked <account> <loan>
//   deleted <loan>
void RunCopy(const std::string& folder, int copy, int operations, const std::string& reportPath)
{
    TdmAmort dm(folder);
    dm.TimeOfDay = [] { return std::string("10:11:12"); };
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm.Attach(&account, &loan, amSave, &lines);
    std::ofstream report(reportPath);
    std::mt19937 random(uint32_t(copy) * 7919u + 13u);
    struct Mine {
        std::string account, loan;
    };
    std::vector<Mine> loans;
    std::vector<std::string> accounts;
    auto pick = [&](size_t n) { return size_t(random() % n); };
    // The window's way to a loan: the account, then its link.
    auto show = [&](const Mine& m) {
        if (!dm.tblAccnts.Locate(dm.tblAccnts.Compile("UPPER(ACCOUNTNO) = UPPER(?)", {TDbfValue::FromUtf8(m.account)})))
            throw std::runtime_error("account " + m.account + " is gone");
        if (!dm.tblAccntLoans.Locate(dm.tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(m.loan)})))
            throw std::runtime_error("the link of loan " + m.loan + " is gone");
        if (dm.tblLoans.Eof() || Trim(dm.tblLoans.GetString("LOANNO")) != m.loan)
            throw std::runtime_error("loan " + m.loan + " does not show");
    };
    auto save = [&](const std::string& loanNo, int i) {
        const int count = 2 + int(pick(24));
        const double payment = copy * 100000 + i;
        lines = ScheduleLines(count, payment);
        dm.SaveAccountAndLoan();
        report << "saved " << loanNo << " " << count << " " << payment << "\n" << std::flush;
    };
    for (int i = 0; i < operations; ++i) {
        const size_t what = pick(10);
        if (loans.empty() || what < 4) {
            // Both copies number their customers from the same names.
            dm.NewAccount();
            dm.tblAccnts.SetString("LASTNAME", "Smith");
            dm.tblAccnts.SetString("FIRSTNAME", "John");
            dm.tblAccnts.Post();
            const std::string number = Trim(dm.tblAccnts.GetString("ACCOUNTNO"));
            accounts.push_back(number);
            report << "account " << number << "\n";
            dm.NewLoan();
            const std::string loanNo = Trim(dm.tblLoans.GetString("LOANNO"));
            loans.push_back({number, loanNo});
            report << "linked " << number << " " << loanNo << "\n";
            save(loanNo, i);
        } else if (what < 6) {
            const Mine& m = loans[pick(loans.size())];
            show(m);
            save(m.loan, i);
        } else if (what < 8) {
            const Mine m = loans[pick(loans.size())];
            show(m);
            dm.DeleteLoan();
            report << "deleted " << m.loan << "\n" << std::flush;
            std::erase_if(loans, [&](const Mine& x) { return x.loan == m.loan; });
        } else {
            const Mine& m = loans[pick(loans.size())];
            const std::string other = accounts[pick(accounts.size())];
            dm.LinkLoan(other, m.loan);
            report << "linked " << other << " " << m.loan << "\n" << std::flush;
        }
    }
}

// What the reports say the database must hold.
struct Expected {
    std::vector<std::string> accounts;
    std::map<std::string, std::pair<int, double>> loans;  // loan: lines, first payment
    std::map<std::string, std::set<std::string>> links;   // loan: accounts
    std::set<std::string> deleted;
    std::vector<std::string> loanNumbers;  // every number given, in order

    void Read(const std::string& path)
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string what, a, b;
            words >> what >> a;
            if (what == "account") {
                accounts.push_back(a);
            } else if (what == "saved") {
                int count = 0;
                double payment = 0;
                words >> count >> payment;
                loans[a] = {count, payment};
            } else if (what == "linked") {
                words >> b;
                if (!loans.count(b) && !links.count(b))
                    loanNumbers.push_back(b);
                links[b].insert(a);
            } else if (what == "deleted") {
                deleted.insert(a);
                loans.erase(a);
                links.erase(a);
            }
        }
    }
};

// Where a tool keeps what it needs outside the folder: another user's file
// a link may point to, another user's file on the folder's own file system
// (which a hard link can name), and a place for copies of the folder's
// hidden files, which a backup takes and a restore puts back later.
struct Outside {
    std::string file, sameDisk, copies;
};

// What another tool, a user of the folder or its administrator does again
// and again while the copies run: its step-th time, given the folder, what
// it keeps outside it and the second copy.
struct FolderTool {
    std::string name;
    std::function<void(int step, const std::string& folder, const Outside& outside, pid_t second)> act;
};

void PrintTo(const FolderTool& t, std::ostream* os)
{
    *os << t.name;
}

// The stress without a tool, with each lock file tampering on its own, and
// with everything at once: the tamperings in turn; a link to another user's
// file, and another user's file given a second name, in the place of the
// lock, queue and journal files; the journal removed; the hidden files
// copied and put back by a rename some steps later; and the second copy
// stopped for a moment now and then (holding the tables or waiting in line,
// as it happens).
std::vector<FolderTool> Tools()
{
    std::vector<FolderTool> tools{{"NoTool", nullptr}};
    for (const LockFileTampering& t : kLockFileTamperings)
        tools.push_back({t.name, [t](int, const std::string& folder, const Outside&, pid_t) {
                             t.apply(folder + "/" + DbfLockFileName);
                         }});
    using Act = std::function<void(const std::string& folder, const Outside& outside, pid_t second)>;
    namespace fs = std::filesystem;
    std::vector<Act> acts;
    for (const char* own : {DbfQueueFileName, DbfLockFileName, DbfJournalFileName}) {
        acts.push_back([own](const std::string& folder, const Outside& outside, pid_t) {
            std::error_code ec;
            fs::remove(folder + "/" + own, ec);
            fs::create_symlink(outside.file, folder + "/" + own, ec);
        });
        acts.push_back([own](const std::string& folder, const Outside& outside, pid_t) {
            std::error_code ec;
            fs::remove(folder + "/" + own, ec);
            fs::create_hard_link(outside.sameDisk, folder + "/" + own, ec);
        });
    }
    acts.push_back([](const std::string& folder, const Outside&, pid_t) {
        std::error_code ec;
        fs::remove(folder + "/" + DbfJournalFileName, ec);
    });
    acts.push_back([](const std::string&, const Outside&, pid_t second) {
        ::kill(second, SIGSTOP);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(second, SIGCONT);
    });
    // Only a file of the folder's own is copied and put back: not through a
    // link still there, which would be this tool reading or writing outside
    // the folder.
    acts.push_back([](const std::string& folder, const Outside& outside, pid_t) {
        std::error_code ec;
        for (const char* own : {DbfLockFileName, DbfJournalFileName})
            if (fs::is_regular_file(fs::symlink_status(folder + "/" + own, ec)) &&
                fs::hard_link_count(folder + "/" + own, ec) == 1)
                fs::copy_file(folder + "/" + own, outside.copies + "/" + own, fs::copy_options::overwrite_existing,
                              ec);
    });
    for (const LockFileTampering& t : kLockFileTamperings)
        acts.push_back([t](const std::string& folder, const Outside&, pid_t) {
            const std::string lockFile = folder + "/" + DbfLockFileName;
            std::error_code ec;
            if (fs::is_regular_file(fs::symlink_status(lockFile, ec)) && fs::hard_link_count(lockFile, ec) == 1)
                t.apply(lockFile);
        });
    acts.push_back([](const std::string& folder, const Outside& outside, pid_t) {
        std::error_code ec;
        for (const char* own : {DbfLockFileName, DbfJournalFileName})
            if (fs::exists(outside.copies + "/" + own, ec)) {
                fs::copy_file(outside.copies + "/" + own, folder + "/" + own + ".restore",
                              fs::copy_options::overwrite_existing, ec);
                fs::rename(folder + "/" + own + ".restore", folder + "/" + own, ec);
            }
    });
    tools.push_back({"EverythingAtOnce", [acts](int step, const std::string& folder, const Outside& outside,
                                                pid_t second) { acts[size_t(step) % acts.size()](folder, outside, second); }});
    return tools;
}

class AmortDbSharing : public ::testing::TestWithParam<FolderTool> {};

TEST_P(AmortDbSharing, CopiesSavingDeletingAndLinkingAtOnceLoseNothing)
{
    QTemporaryDir reports;
    std::string folder;
    std::unique_ptr<Database> db = std::make_unique<Database>();
    folder = db->Folder();
    db->dm.reset();  // this process holds nothing while the copies run
    QTemporaryDir sameDisk(MemoryFolderTemplate());
    const Outside outside{reports.filePath("another-users-file").toStdString(),
                          sameDisk.filePath("another-users-file").toStdString(), sameDisk.filePath("copies").toStdString()};
    for (const std::string& file : {outside.file, outside.sameDisk})
        std::ofstream(file) << "precious text";
    std::filesystem::create_directory(outside.copies);

    constexpr int kOperations = 150;
    const int copies = GetParam().act ? 3 : 2;
    {
        OtherProcess first([&] { RunCopy(folder, 1, kOperations, reports.filePath("1").toStdString()); });
        OtherProcess second([&] { RunCopy(folder, 2, kOperations, reports.filePath("2").toStdString()); });
        std::unique_ptr<OtherProcess> third;
        if (GetParam().act) {
            for (int i = 0; i < 60; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                GetParam().act(i, folder, outside, second.Pid());
                if (i == 0)
                    third = std::make_unique<OtherProcess>(
                        [&] { RunCopy(folder, 3, kOperations / 2, reports.filePath("3").toStdString()); });
            }
            ASSERT_EQ(third->Wait(), 0);
        }
        ASSERT_EQ(first.Wait(), 0);
        ASSERT_EQ(second.Wait(), 0);
    }
    // Nothing was written through a link or a second name.
    for (const std::string& file : {outside.file, outside.sameDisk}) {
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious text") << file;
    }
    Expected expected;
    for (int copy = 1; copy <= copies; ++copy)
        expected.Read(reports.filePath(QString::number(copy)).toStdString());
    ASSERT_GT(expected.loans.size(), 20u);
    ASSERT_GT(expected.deleted.size(), 5u);

    db->dm = db->Module();
    db->Attach();
    TdmAmort& dm = *db->dm;
    // Accounts: every one either copy made, each number once.
    std::multiset<std::string> numbers;
    for (dm.tblAccnts.First(); !dm.tblAccnts.Eof(); dm.tblAccnts.Next())
        numbers.insert(Trim(dm.tblAccnts.GetString("ACCOUNTNO")));
    EXPECT_EQ(numbers.size(), expected.accounts.size());
    for (const std::string& a : expected.accounts)
        EXPECT_EQ(numbers.count(a), 1u) << a;
    // Loan numbers: never given twice, not even once deleted.
    EXPECT_EQ(std::set<std::string>(expected.loanNumbers.begin(), expected.loanNumbers.end()).size(),
              expected.loanNumbers.size());
    std::multiset<std::string> loanRows;
    for (dm.tblLoanList.First(); !dm.tblLoanList.Eof(); dm.tblLoanList.Next())
        loanRows.insert(Trim(dm.tblLoanList.GetString("LOANNO")));
    EXPECT_EQ(loanRows.size(), expected.loans.size());
    for (const auto& [loanNo, saved] : expected.loans) {
        SCOPED_TRACE("loan " + loanNo);
        EXPECT_EQ(loanRows.count(loanNo), 1u);
        // The schedule of the last save, whole.
        TDbfTable& trans = dm.tblTrans;
        std::vector<double> payments;
        for (trans.FindKey(TDbfValue::FromUtf8(loanNo)); !trans.Eof() && Trim(trans.GetString("LOANNO")) == loanNo;
             trans.Next())
            payments.push_back(trans.GetNumber("PMT"));
        ASSERT_EQ(payments.size(), size_t(saved.first));
        for (size_t i = 1; i < payments.size(); ++i)
            EXPECT_EQ(payments[i], saved.second) << "line " << i;
        std::set<std::string> linked;
        TDbfTable& links = dm.tblLoanAccnts;
        for (links.FindKey(TDbfValue::FromUtf8(loanNo)); !links.Eof() && Trim(links.GetString("LOANNO")) == loanNo;
             links.Next())
            linked.insert(Trim(links.GetString("ACCOUNTNO")));
        EXPECT_EQ(linked, expected.links[loanNo]);
    }
    for (const std::string& loanNo : expected.deleted) {
        EXPECT_EQ(db->TransRows(loanNo), 0u) << loanNo;
        EXPECT_FALSE(dm.tblLoanAccnts.FindKey(TDbfValue::FromUtf8(loanNo))) << loanNo;
    }
    db->dm->CloseTables();
    for (const std::string& difference : PythonDifferences(db->Folder()))
        ADD_FAILURE() << difference;
}

INSTANTIATE_TEST_SUITE_P(Tools, AmortDbSharing, ::testing::ValuesIn(Tools()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace kelro
