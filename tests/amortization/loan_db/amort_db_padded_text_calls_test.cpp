// Loan numbers as another dBASE writer pads them. dBASE pads a text field
// with spaces; some writers pad it with zero bytes. Read from the tables,
// a loan number comes without either, so Get, Delete Loan and a save find
// the loan's lines and links by it whichever padding the three tables hold.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "amort_db_test_support.h"
#include "platform/dbf/dbf_files.h"

namespace kelro {
namespace {

using namespace dbtest;

// The field's bytes in every row of the table rewritten: its text, then the
// padding byte to the field's width. The header read by hand: its size
// (bytes 8-9), a row's size (10-11), the row count (4-7), the fields'
// descriptors of 32 bytes from byte 32 (name in 0-10, width in 16).
void PadField(const std::string& path, const char* field, const std::string& text, uint8_t pad)
{
    std::vector<uint8_t> b = ReadBytes(path);
    const size_t header = size_t(b[8]) | size_t(b[9]) << 8, size = size_t(b[10]) | size_t(b[11]) << 8;
    const uint32_t count = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    size_t offset = 1, width = 0;
    for (size_t d = 32; d + 32 <= header && b[d] != 0x0D; d += 32) {
        if (std::strncmp(reinterpret_cast<const char*>(&b[d]), field, 11) == 0) {
            width = b[d + 16];
            break;
        }
        offset += b[d + 16];
    }
    ASSERT_GT(width, text.size()) << field;
    for (uint32_t r = 0; r < count; ++r) {
        uint8_t* at = &b[header + r * size + offset];
        std::fill(at, at + width, pad);
        std::copy(text.begin(), text.end(), at);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

struct PaddedCase {
    const char* name;
    uint8_t pad;
    // What is done with loan 1 (saved with 10 lines, linked to its account)
    // by a copy that opens the folder after the padding was written; then
    // checked in the database.
    std::function<void(TdmAmort& dm, TAmortLoanRec& loan, TFlexAmortRows& lines, Database& db)> act;
};

void Get(TdmAmort& dm, TAmortLoanRec& loan, TFlexAmortRows& lines, Database&)
{
    dm.GetAccountAndLoan();
    EXPECT_EQ(loan.LoanNumber, "1");
    EXPECT_EQ(lines.size(), 10u);
}

void Delete(TdmAmort& dm, TAmortLoanRec&, TFlexAmortRows&, Database& db)
{
    dm.DeleteLoan();
    EXPECT_EQ(db.Rows(LoansTable), 0u);
    EXPECT_EQ(db.Rows(XrefTable), 0u);
    EXPECT_EQ(db.Rows(TransTable), 0u);
}

void Resave(TdmAmort& dm, TAmortLoanRec&, TFlexAmortRows& lines, Database& db)
{
    dm.GetAccountAndLoan();
    lines = ScheduleLines(4);
    dm.SaveAccountAndLoan();
    // The 10 lines replaced by the 4 saved, none left beside them.
    EXPECT_EQ(db.Rows(TransTable), 4u);
    EXPECT_EQ(db.Rows(LoansTable), 1u);
}

class AmortDbPaddedLoanNumber : public ::testing::TestWithParam<PaddedCase> {};

TEST_P(AmortDbPaddedLoanNumber, FindsTheLoansLinesAndLinks)
{
    Database db;
    db.lines = ScheduleLines(10);
    db.Attach();
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    ASSERT_EQ(db.TransRows("1"), 10u);
    db.dm.reset();
    for (const char* table : {LoansTable, TransTable, XrefTable})
        PadField(ResolveTablePath(db.Folder(), table), "LOANNO", "1", GetParam().pad);

    auto dm = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    dm->Attach(&account, &loan, amSave, &lines);
    dm->tblAccnts.First();
    ASSERT_TRUE(dm->tblAccntLoans.Locate(dm->tblAccntLoans.Compile("LOANNO = '1'")));
    EXPECT_EQ(dm->tblLoans.GetString("LOANNO"), "1");
    GetParam().act(*dm, loan, lines, db);
}

INSTANTIATE_TEST_SUITE_P(Writers, AmortDbPaddedLoanNumber,
                         ::testing::Values(PaddedCase{"GetSpaces", ' ', Get}, PaddedCase{"GetZeroBytes", 0, Get},
                                           PaddedCase{"DeleteSpaces", ' ', Delete},
                                           PaddedCase{"DeleteZeroBytes", 0, Delete},
                                           PaddedCase{"ResaveSpaces", ' ', Resave},
                                           PaddedCase{"ResaveZeroBytes", 0, Resave}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelro
