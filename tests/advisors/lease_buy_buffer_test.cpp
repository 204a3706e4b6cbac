// The lease-versus-buy buffer: the cash-flow table (its final column, its
// headings, columns that add up), resale overrides, the .lb file of both
// versions, the registry names, clipboard text, both reports and the
// figures of the charts.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

#include "advisors/lease_buy_buffer.h"
#include "advisors/lease_buy_charts.h"
#include "engine/advisors/advisor_errors.h"
#include "engine/core/binary_io.h"
#include "engine/core/masks.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/report_recorder.h"
#include "shell/case_file.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

int AdvisorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAdvisorException& e) {
        return e.Code();
    }
    return 0;
}

// "$1,234" or "($1,234)" as a number; nan for an empty or other text.
double Dollars(const std::string& text)
{
    if (text.empty() || text.find('$') == std::string::npos)
        return std::nan("");
    std::string digits;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    const double v = std::stod(digits);
    return text.front() == '(' ? -v : v;
}

// The asset is put in service on a fixed day, so the depreciation year is
// always the same.
class FixedClock {
public:
    FixedClock() { SetTodayProvider([] { return DMYtoStDate(1, 7, 2024, 0); }); }
    ~FixedClock() { SetTodayProvider({}); }
};

// A delivery van of 25,000 bought with 5,000 down and 36 monthly payments
// at 8 %, or leased for 36 monthly payments of 450; 100 % business use,
// 30 % tax, 20 % on the sale, 1 % property tax on both sides, depreciated
// over 5 years, 200 % declining balance.
void Van(TbufLeaseBuy& b, int16_t loanPayments = 36, int16_t leasePayments = 36)
{
    auto& r = b.Rec;
    r.oedAsset = "Delivery van";
    r.oedBuyerLessee = "Acme Bakery";
    r.oedDiscountRate = 8;
    r.oedBusinessUsePercent = 100;
    r.oedTaxRate = 30;
    r.oedTaxRateSale = 20;
    r.oedTaxRateProperty = 1;
    r.oedPropTaxOnPurchase = r.oedPropTaxOnLease = true;
    r.oedPrice = 25000;
    r.oedPurchaseSalesTax = 6;
    r.oedPurchaseDeposit = 5000;
    r.oedPurchaseRate = 8;
    r.oedPurchaseNumPmts = loanPayments;
    r.oedDeductablePercent = 100;
    r.oedLeasePmt = 450;
    r.oedLeaseNumPmts = leasePayments;
    r.oedLeaseSalesTax = 6;
    r.oedLeaseDeposit = 500;
    r.oedAcquisitionCosts = 300;
    r.oedLeaseMiscExpense = 100;
    r.oedLeaseEndExpense = 250;
    r.oedLeaseEndOptionPrice = 10000;
    r.oedDepreciate = true;
    r.oedLife = 5;
}

class LeaseBuy : public ::testing::Test {
protected:
    LeaseBuy() : b(KELRO_BINARY_DIR) {}
    FixedClock clock;
    TbufLeaseBuy b;
};

// ---- the table ------------------------------------------------------------------

struct TermCase {
    const char* name;
    int16_t loan, lease;
    int finalColumn;
    std::vector<const char*> headings; // 0 .. finalColumn + 1
};

class LeaseBuyTable : public LeaseBuy, public ::testing::WithParamInterface<TermCase> {};

TEST_P(LeaseBuyTable, CoversTheShorterTermThroughItsFinalColumn)
{
    const TermCase& c = GetParam();
    Van(b, c.loan, c.lease);
    b.Calculate();
    EXPECT_EQ(b.FinalColumn(), c.finalColumn);
    for (size_t k = 0; k < c.headings.size(); ++k)
        EXPECT_EQ(b.Row(1).Headings[k], c.headings[k]) << k;
    EXPECT_TRUE(b.Row(1).Headings[static_cast<size_t>(c.finalColumn + 2)].empty());
    const int f = c.finalColumn;
    // The sale and the totals stand in the final column; nothing beyond it.
    for (int r : {18, 19, 20, 25, 37, 51, 52, 53, 54, 59})
        EXPECT_FALSE(b.Row(r).Cells[static_cast<size_t>(f)].empty()) << "row " << r;
    for (int r = 1; r <= TbufLeaseBuy::TableRows; ++r)
        for (int cell = f + 1; cell < TCashFlowRow::CellCount; ++cell)
            EXPECT_TRUE(b.Row(r).Cells[static_cast<size_t>(cell)].empty()) << "row " << r << " cell " << cell;
    // Each column of the two cash-flow totals adds up from the rows above
    // it (whole dollars each, so within a few dollars).
    for (int cell = 0; cell <= f; ++cell) {
        const auto sum = [&](int from, int to) {
            double s = 0;
            for (int r = from; r <= to; ++r) {
                const double v = Dollars(b.Row(r).Cells[static_cast<size_t>(cell)]);
                if (!std::isnan(v))
                    s += v;
            }
            return s;
        };
        EXPECT_NEAR(Dollars(b.Row(22).Cells[static_cast<size_t>(cell)]), sum(13, 20), 4) << "purchase, cell " << cell;
        EXPECT_NEAR(Dollars(b.Row(56).Cells[static_cast<size_t>(cell)]), sum(44, 54), 4) << "lease, cell " << cell;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, LeaseBuyTable,
    ::testing::Values(
        // 18 months: one whole year and 6 months: the final column 2 has no heading.
        TermCase{"Loan18Lease36", 18, 36, 2, {"Year:", "Origination", "1", ""}},
        TermCase{"Loan24Lease36", 24, 36, 2, {"Year:", "Origination", "1", "2"}},
        TermCase{"Loan36Lease36", 36, 36, 3, {"Year:", "Origination", "1", "2", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside figures: IRS Publication 946 Table A-1 (5-year, 200 % declining
// balance, half year): 20 %, 32 %, 19.2 % of 25,000. LibreOffice Calc:
// 12 x ROUND(PMT(8%/12;36;-20000);2) = 7,520.76 a year, CUMIPMT over
// months 1-12 = 1,378.01 and 13-24 = 868.17.
TEST_F(LeaseBuy, TableRowsAgainstPublishedFigures)
{
    Van(b);
    b.Calculate();
    EXPECT_EQ(b.Row(5).Label, "Depreciation Deduction:");
    EXPECT_EQ(b.Row(5).Cells[1], "$5,000");
    EXPECT_EQ(b.Row(5).Cells[2], "$8,000");
    EXPECT_EQ(b.Row(5).Cells[3], "$4,800");
    EXPECT_EQ(b.Row(16).Cells[1], "($7,521)");
    EXPECT_EQ(b.Row(6).Cells[1], "$1,378");
    EXPECT_EQ(b.Row(6).Cells[2], "$868");
    EXPECT_EQ(b.Row(13).Cells[0], "($5,000)");
    // Sales tax 6 % of 25,000 paid at the start; the lease's too.
    EXPECT_EQ(b.Row(14).Cells[0], "($1,500)");
    EXPECT_EQ(b.Row(48).Cells[0], "($1,500)");
    EXPECT_EQ(b.Row(46).Cells[0], "($500)");
    EXPECT_EQ(b.Row(46).Cells[3], "$500");
    EXPECT_EQ(b.Row(9).Label, std::string(29, '_'));
    EXPECT_EQ(b.Row(9).Cells[0], std::string(18, '_'));
    EXPECT_EQ(b.Row(61).Label, "() indicates outflow");
    EXPECT_LE(b.NetPurchaseCost, -1);
    EXPECT_LE(b.NetLeaseCost, -1);
    EXPECT_EQ(b.Row(26).Cells[0], Format("%.0m", {b.NetPurchaseCost}));
}

// The lease's resale value does not reach the option price: no sale.
TEST_F(LeaseBuy, NoLeaseSaleBelowTheOptionPrice)
{
    Van(b);
    b.Rec.OverrideEndLease = true;
    b.Rec.oedLeaseEndValue = 9000;
    b.Calculate();
    EXPECT_EQ(b.Row(52).Cells[3], "$0");
    EXPECT_EQ(b.Row(53).Cells[3], "$0");
    b.Rec.oedLeaseEndValue = 12000;
    b.Calculate();
    EXPECT_EQ(b.Row(52).Cells[3], "$12,000");
    EXPECT_EQ(b.Row(53).Cells[3], "($10,000)");
}

TEST_F(LeaseBuy, TypedResaleValueStaysOnlyWhenOverridden)
{
    Van(b);
    b.Rec.oedPurchaseEndValue = 1234;
    b.Calculate();
    // Not overridden: the adjusted basis after 3 years, 25,000 less the
    // 20 %, 32 % and 19.2 % of Table A-1 = 7,200.
    EXPECT_EQ(b.Rec.oedPurchaseEndValue, 7200);
    b.Rec.OverrideEndPurchase = true;
    b.Rec.oedPurchaseEndValue = 1234;
    b.Calculate();
    EXPECT_EQ(b.Rec.oedPurchaseEndValue, 1234);
}

TEST_F(LeaseBuy, DifferentFrequenciesRaise102AndKeepTheTable)
{
    Van(b);
    b.Calculate();
    const std::string before = b.Row(22).Cells[1];
    b.Rec.cbxLeasePmtPYR.Select(7);
    EXPECT_EQ(AdvisorCode([&] { b.Calculate(); }), 102);
    EXPECT_EQ(b.Row(22).Cells[1], before);
    b.ClearResults();
    EXPECT_TRUE(b.Row(22).Cells[1].empty());
    EXPECT_TRUE(b.Narrative.empty());
    EXPECT_EQ(b.NetPurchaseCost, 0);
}

TEST_F(LeaseBuy, ZeroLeasePaymentAndZeroBusinessUseFinish)
{
    Van(b);
    b.Rec.oedLeasePmt = 0;
    EXPECT_EQ(AdvisorCode([&] { b.Calculate(); }), 0);
    EXPECT_EQ(b.Row(45).Cells[1], "$0");
    b.Rec.oedBusinessUsePercent = 0;
    b.Rec.oedSection179Amt = 1000;
    EXPECT_EQ(AdvisorCode([&] { b.Calculate(); }), 0);
    std::string all;
    for (const auto& line : b.Narrative)
        all += line + " ";
    EXPECT_NE(all.find("will not be used for business"), std::string::npos);
}

// ---- clipboard and reports -------------------------------------------------------

TEST_F(LeaseBuy, ClipboardText)
{
    Van(b);
    b.Calculate();
    const std::string text = b.ClipboardText();
    const auto line = [](const std::string& label, const std::string& value) {
        return label + std::string(45 - label.size(), ' ') + " " + std::string(16 - value.size(), ' ') + value +
               "\r\n";
    };
    EXPECT_EQ(text.rfind("Lease v. Buy Advisor\r\n\r\nGeneral Information: \r\n\r\n" +
                             line("Asset to be bought or leased?:", "Delivery van"),
                         0),
              0u);
    EXPECT_NE(text.find(line("Percentage used for business? (%):", "100")), std::string::npos);
    EXPECT_NE(text.find(line("Marginal tax rate on sale of asset? (%):", "20.000")), std::string::npos);
    EXPECT_NE(text.find(line("Property tax on lease? (Y/N):", "Yes") + "\r\nPurchase Information: \r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(line("Price of asset?:", "$25,000.00")), std::string::npos);
    EXPECT_NE(text.find(line("Depreciable life in years?:", "5.0")), std::string::npos);
    EXPECT_NE(text.find("Qualified or Liberty Zone Asset?:" + std::string(25, ' ') + "  No\r\n"), std::string::npos);
    EXPECT_NE(text.find("Is Asset Electric Auto?:" + std::string(34, ' ') + "  No\r\n\r\n\r\n"), std::string::npos);
    // The narrative follows, one paragraph a line. Money paid out reads in
    // parentheses: the 36 payments as the schedule pays them, 35 of
    // ROUND(PMT(8%/12;36;-20000);2) = 626.73 (LibreOffice Calc) and a last
    // one that clears the balance, repay the 20,000 and the interest, each
    // month's ROUND(balance x 8%/12; 2), 2,562.15 in all (Python, decimal
    // arithmetic): 22,562.15.
    EXPECT_NE(text.find("In analyzing whether you should lease or finance the acquisition of the Delivery van, there"),
              std::string::npos);
    EXPECT_NE(text.find("the total of the 36 payments will be ($22,562.15)."), std::string::npos);
    EXPECT_EQ(text.find("$-"), std::string::npos);
}

std::vector<std::vector<std::string>> Pages(const TReportRecorder& canvas)
{
    std::vector<std::vector<std::string>> pages;
    for (int page : canvas.Pages())
        pages.push_back(canvas.TextLines(page));
    return pages;
}

std::vector<std::vector<std::string>> RunReport(TbufLeaseBuy& b, bool narrative)
{
    std::vector<std::vector<std::string>> result;
    ScopedReportRecorder recorder;
    b.PrintNarrative = narrative;
    b.PrintCashFlows = !narrative;
    b.PrintReports();
    EXPECT_EQ(recorder.Runs().size(), 1u);
    EXPECT_EQ(recorder.Runs()[0].Job.Delivery, ReportDelivery::Preview);
    return Pages(recorder.Last());
}

TEST_F(LeaseBuy, NarrativeReportHasTheInputsThenTheNarrative)
{
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    Van(b);
    b.Calculate();
    const auto pages = RunReport(b, true);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][0], "Lease v. Buy Advisor");
    EXPECT_EQ(pages[0][1], "General Information:");
    EXPECT_EQ(pages[1][0], "Page: 2");
    EXPECT_EQ(pages[1][1].rfind("In analyzing whether", 0), 0u);
}

// 42 monthly payments: three whole years and six months, five columns
// (origination to the partial year): four on the first page, the last on
// a page of its own.
TEST_F(LeaseBuy, CashFlowReportPrintsEveryColumnThroughTheLast)
{
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    Van(b, 42, 42);
    b.Calculate();
    ASSERT_EQ(b.FinalColumn(), 4);
    const auto pages = RunReport(b, false);
    ASSERT_EQ(pages.size(), 2u);
    // The day of printing (the fixed clock's) and the time.
    EXPECT_EQ(pages[0][0].rfind("07/01/2024 ", 0), 0u) << pages[0][0];
    EXPECT_NE(pages[0][0].find("M\tLease v. Buy Advisor Cashflows\tPage 1"), std::string::npos) << pages[0][0];
    EXPECT_EQ(pages[0][1], "Year:\tOrigination\t1\t2\t3");
    EXPECT_EQ(pages[0][2], "Adjusted Basis:\t$25,000\t$20,000\t$12,000\t$7,200");
    EXPECT_EQ(pages[0][3], "ADJUSTMENTS TO TAXABLE INCOME");
    EXPECT_EQ(pages[1][1], "Year:"); // the partial year has no heading
    EXPECT_EQ(pages[1][2], "Adjusted Basis:\t" + b.Row(1).Cells[4]);
    bool totals = false;
    for (const auto& line : pages[1])
        totals |= line == "Total Finance Cash Flow:\t" + b.Row(22).Cells[4];
    EXPECT_TRUE(totals);
}

// The cash-flow report's day of printing through the user's date picture
// with a four-digit year: its letters read without regard to case, a run of
// m or d in at least two digits, a run of one or two y in two, a longer one
// in four. Each expected text is written out from the picture by hand.
struct PrintedOnCase {
    const char* name;
    const char* picture;
    int day, month, year;
    const char* printed;
};

void PrintTo(const PrintedOnCase& c, std::ostream* os) { *os << c.name; }

class LeaseBuyPrintedOn : public LeaseBuy, public ::testing::WithParamInterface<PrintedOnCase> {
protected:
    void TearDown() override { SetGlobalMasks(saved_); }
    TMasks saved_ = GlobalMasks();
};

TEST_P(LeaseBuyPrintedOn, TheDayOfPrintingThroughThePicture)
{
    const PrintedOnCase& c = GetParam();
    QTemporaryDir dir;
    ScopedSettingsStore settings(dir.path());
    Van(b);
    b.Calculate();
    SetGlobalMasks(TMasks(1, "mm/dd/yy", c.picture));
    SetTodayProvider([c] { return DMYtoStDate(c.day, c.month, c.year, 0); });
    const auto pages = RunReport(b, false);
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(pages[0].empty());
    // The date, a space, then the time ("09:41 AM").
    EXPECT_EQ(pages[0][0].rfind(std::string(c.printed) + " ", 0), 0u) << pages[0][0];
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, LeaseBuyPrintedOn,
    ::testing::Values(
        // 5 March 2026: 03/05/2026.
        PrintedOnCase{"UnitedStates", "MM/dd/yyyy", 5, 3, 2026, "03/05/2026"},
        // Capitals as small letters: 14.12.2026.
        PrintedOnCase{"Capitals", "DD.MM.YYYY", 14, 12, 2026, "14.12.2026"},
        // Single d and M in two digits: 05/03/2026.
        PrintedOnCase{"SingleLetters", "d/M/yyyy", 5, 3, 2026, "05/03/2026"},
        // Two y's: 2004 is 04.
        PrintedOnCase{"TwoDigitYear", "yy-MM-dd", 1, 7, 2004, "04-07-01"},
        // No picture: mm/dd/yyyy.
        PrintedOnCase{"NoPicture", "", 31, 1, 2009, "01/31/2009"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files -----------------------------------------------------------------------

class LeaseBuyFiles : public LeaseBuy {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(LeaseBuyFiles, Version12LayoutAndByteExactRoundTrip)
{
    Van(b);
    b.Rec.cbxLeasePmtPYR.Select(5);
    b.Rec.oedDeductSalesTaxWhen.Select(2);
    b.SaveToFile(Path("van.lb"));
    const auto bytes = ReadWholeFile(Path("van.lb"));
    ASSERT_EQ(bytes.size(), 238u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 3), "LB");
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 2);
    const auto at = [&](size_t offset) { return ByteReader(std::span<const uint8_t>(bytes).subspan(19 + offset)); };
    EXPECT_EQ(bytes[19 + 0], 1);          // depreciate
    EXPECT_EQ(at(1).F32(), 5.0f);         // life
    EXPECT_EQ(at(5).I32(), 1);            // 200 % DB
    EXPECT_EQ(at(21).I32(), 2);           // lease sales tax paid last
    EXPECT_EQ(at(27).F64(), 450.0);       // lease payment
    EXPECT_EQ(at(35).I16(), 36);          // lease payments
    EXPECT_EQ(at(86).F64(), 10000.0);     // option price
    EXPECT_EQ(at(94).F64(), 25000.0);     // price
    EXPECT_EQ(at(138).F32(), 8.0f);       // discount rate
    EXPECT_EQ(bytes[19 + 142], 100);      // business use
    EXPECT_EQ(bytes[19 + 157], 12);       // "Delivery van"
    EXPECT_EQ(bytes[19 + 188], 11);       // "Acme Bakery"

    TbufLeaseBuy c(KELRO_BINARY_DIR);
    c.LoadFromFile(Path("van.lb"));
    EXPECT_EQ(c.Rec.oedAsset, "Delivery van");
    EXPECT_EQ(c.Rec.oedDeductSalesTaxWhen.Selected(), "Last");
    c.SaveToFile(Path("again.lb"));
    EXPECT_EQ(ReadWholeFile(Path("again.lb")), bytes);
}

// Pins the .lb layout: a case with every stored field set to a value of its
// own is written byte for byte as the committed file (made by this
// program's writer when the layout was settled), and reading that file
// back and writing it again gives the same bytes.
void EveryField(TbufLeaseBuy& b)
{
    auto& r = b.Rec;
    r.oedDepreciate = true;
    r.oedLife = 7.5f;
    r.oedDepreciationMthd.Select(2);
    r.oedSection179Amt = 1234.56;
    r.oedDeductDepositWhen.Select(1);
    r.oedDeductSalesTaxWhen.Select(2);
    r.oedAuto = true;
    r.oedListed = true;
    r.oedLeasePmt = 456.78;
    r.oedLeaseNumPmts = 48;
    r.cbxLeasePmtPYR.Select(7);
    r.oedLeaseSalesTax = 6.25f;
    r.oedLeaseDeposit = 750.5;
    r.oedAcquisitionCosts = 321.09;
    r.oedLeaseMiscExpense = 99.99;
    r.oedLeaseEndExpense = 275;
    r.oedLeaseEndValue = 8765.43;
    r.OverrideEndLease = true;
    r.oedLeaseEndOptionPrice = 9876.54;
    r.oedPrice = 31415.92;
    r.oedPurchaseSalesTax = 7.125f;
    r.oedTaxFinanced = true;
    r.oedPurchaseDeposit = 2718.28;
    r.oedPurchaseRate = 6.875f;
    r.oedPurchaseNumPmts = 60;
    r.cbxPurchasePmtPYR.Select(3);
    r.OverrideEndPurchase = true;
    r.oedPurchaseEndValue = 12345.67;
    r.oedDeductablePercent = 87.5f;
    r.oedDiscountRate = 9.25f;
    r.oedBusinessUsePercent = 85;
    r.oedTaxRate = 28.5f;
    r.oedTaxRateSale = 15.75f;
    r.oedTaxRateProperty = 1.125f;
    r.oedPropTaxOnPurchase = true;
    r.oedPropTaxOnLease = true;
    r.oedAsset = "Printing press";
    r.oedBuyerLessee = "Example Print Shop";
}

TEST_F(LeaseBuyFiles, EveryFieldIsWrittenAsTheFixedLayout)
{
    const std::string fixture = std::string(KELRO_SOURCE_DIR) + "/tests/advisors/fixtures/lease_buy_every_field.lb";
    const auto expected = ReadWholeFile(fixture);
    ASSERT_EQ(expected.size(), TCalcFileHeader::Size + TbufLeaseBuy::FileRecordBytes);
    EveryField(b);
    b.SaveToFile(Path("every.lb"));
    EXPECT_EQ(ReadWholeFile(Path("every.lb")), expected);

    TbufLeaseBuy c(KELRO_BINARY_DIR);
    c.LoadFromFile(fixture);
    EXPECT_EQ(c.Rec.oedBuyerLessee, "Example Print Shop");
    EXPECT_EQ(c.FileImage(), expected);
}

// A version 1.1 file: the same record without the two names, which stay
// as the window had them.
TEST_F(LeaseBuyFiles, Version11IsReadWithoutTheNames)
{
    Van(b);
    std::vector<uint8_t> bytes = b.FileImage();
    bytes[18] = 1;
    bytes.resize(19 + 157);
    WriteFileAtomically(Path("old.lb"), bytes);
    TbufLeaseBuy c(KELRO_BINARY_DIR);
    c.Rec.oedAsset = "Mine";
    c.Rec.oedBuyerLessee = "Me";
    c.LoadFromFile(Path("old.lb"));
    EXPECT_EQ(c.Rec.oedPrice, 25000);
    EXPECT_EQ(c.Rec.oedLeasePmt, 450);
    EXPECT_TRUE(c.Rec.oedPropTaxOnLease);
    EXPECT_EQ(c.Rec.oedAsset, "Mine");
    EXPECT_EQ(c.Rec.oedBuyerLessee, "Me");
}

struct BadLb {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class LeaseBuyRefused : public LeaseBuyFiles, public ::testing::WithParamInterface<BadLb> {};

TEST_P(LeaseBuyRefused, Raises124AndChangesNothing)
{
    Van(b);
    std::vector<uint8_t> bytes = b.FileImage();
    GetParam().spoil(bytes);
    WriteFileAtomically(Path("bad.lb"), bytes);
    TbufLeaseBuy c(KELRO_BINARY_DIR);
    const auto before = c.FileImage();
    EXPECT_EQ(AdvisorCode([&] { c.LoadFromFile(Path("bad.lb")); }), 124);
    EXPECT_EQ(c.FileImage(), before);
}

void PutF64(std::vector<uint8_t>& b, size_t offset, double v)
{
    ByteWriter w;
    w.F64(v);
    std::copy(w.Data().begin(), w.Data().end(), b.begin() + static_cast<long>(offset));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, LeaseBuyRefused,
    ::testing::Values(BadLb{"Version10", [](auto& b) { b[18] = 0; }},
                      BadLb{"Version13", [](auto& b) { b[18] = 3; }},
                      BadLb{"OtherSignature", [](auto& b) { b[1] = 'X'; }},
                      BadLb{"Truncated", [](auto& b) { b.resize(b.size() - 1); }},
                      BadLb{"Version11CutShort", [](auto& b) { b[18] = 1; b.resize(19 + 100); }},
                      BadLb{"NaNPrice", [](auto& b) { PutF64(b, 19 + 94, std::numeric_limits<double>::quiet_NaN()); }},
                      BadLb{"MethodOutOfRange", [](auto& b) { b[19 + 5] = 3; }},
                      BadLb{"FrequencyOutOfRange", [](auto& b) { b[19 + 121] = 10; }},
                      BadLb{"BusinessUseAbove100", [](auto& b) { b[19 + 142] = 101; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- registry, defaults, copies -----------------------------------------------------

TEST_F(LeaseBuyFiles, BothFrequenciesHaveTheirOwnRegistryName)
{
    ScopedSettingsStore settings(dir_.path());
    Van(b);
    b.Rec.cbxPurchasePmtPYR.Select(7);
    b.Rec.cbxLeasePmtPYR.Select(8);
    b.Rec.OverrideEndLease = true;
    b.SaveLast();
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey + "\\Lease v. Buy Advisor");
    EXPECT_EQ(store.ReadInteger("Payment fre&quency?:", -1), 8);
    EXPECT_EQ(store.ReadInteger("Purchase Payment fre&quency?:", -1), 7);
    EXPECT_TRUE(store.ReadBoolean("OverRide End Lease Check Box", false));
    EXPECT_FALSE(store.ReadBoolean("OverRide End Purchase Check Box", true));
    EXPECT_EQ(store.ReadString("&Asset to be bought or leased?:", "").toStdString(), "Delivery van");
    EXPECT_EQ(store.ReadInteger("Percenta&ge used for business? (%):", 0), 100);
    TbufLeaseBuy c(KELRO_BINARY_DIR);
    c.LoadLast();
    EXPECT_EQ(c.Rec.cbxPurchasePmtPYR.ItemIndex, 7);
    EXPECT_EQ(c.Rec.cbxLeasePmtPYR.ItemIndex, 8);
    EXPECT_EQ(c.Rec.oedLeaseEndOptionPrice, 10000);
}

TEST_F(LeaseBuyFiles, DefaultsAndCopies)
{
    ScopedSettingsStore settings(dir_.path());
    b.Opt.oedDefaultDepreciationMthd.Select(2);
    b.Opt.cbxDefaultLeasePmtPYR.Select(7);
    b.Opt.oedDefaultPurchaseRate = 7.5f;
    b.ApplyLocalDefaults();
    EXPECT_EQ(b.Rec.oedDepreciationMthd.Selected(), "Straight Line");
    EXPECT_EQ(b.Rec.cbxLeasePmtPYR.Selected(), "Quarterly");
    EXPECT_EQ(b.Rec.cbxPurchasePmtPYR.Selected(), "Quarterly");
    EXPECT_EQ(b.Rec.oedPurchaseRate, 7.5f);
    SettingsStore().SetDiscountRate(9);
    SettingsStore().SetDepreciationMethod(0);
    b.ApplyGlobalDefaults();
    EXPECT_EQ(b.Rec.oedDiscountRate, 9);
    EXPECT_EQ(b.Rec.oedDepreciationMthd.Selected(), "150% DB");

    TbufLeaseBuy other(KELRO_BINARY_DIR);
    Van(other);
    b.Rec.oedAsset = "Own asset";
    b.CopyInputsFrom(other);
    EXPECT_EQ(b.Rec.oedPrice, 25000);
    EXPECT_EQ(b.Rec.oedAsset, "Own asset");
    EXPECT_TRUE(b.Rec.oedBuyerLessee.empty());
}

// ---- the charts -------------------------------------------------------------------

TLeaseBuyChartInputs ChartInputs()
{
    TLeaseBuyChartInputs in;
    in.Price = 25000;
    in.LoanRate = 8;
    in.LeasePayment = 450;
    in.NetPurchaseCost = -12000;
    in.NetLeaseCost = -10000;
    in.TotalLoanInterest = 2400;
    return in;
}

// At a loan rate of 8 %: x = 4 x 1.1^k for k = 0..11 (4, 4.4, 4.84 ...
// 11.41), the bottom axis from 0.9 x 4 = 3.6 to 1.025 x 12 = 12.3, and the
// purchase cost P - I + v with v = I / 2 x 1.1^k.
TEST(LeaseBuyCharts, LoanRatePoints)
{
    const TLeaseBuyChart c = LoanRateChart(ChartInputs());
    ASSERT_EQ(c.Purchase.size(), 12u);
    ASSERT_EQ(c.Lease.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        const double x = 4 * std::pow(1.1, static_cast<double>(k));
        EXPECT_NEAR(c.Purchase[k].first, x, 1e-9);
        EXPECT_NEAR(c.Purchase[k].second, 12000 - 2400 + 1200 * std::pow(1.1, static_cast<double>(k)), 1e-6);
        EXPECT_EQ(c.Lease[k].second, 10000);
    }
    EXPECT_NEAR(c.Purchase.back().first, 11.41, 0.005);
    EXPECT_NEAR(c.BottomMin, 3.6, 1e-9);
    EXPECT_NEAR(c.BottomMax, 12.3, 1e-9);
    // Left axis: the first purchase cost is P - I / 2 = 10,800; 0.75 L =
    // 7,500 lies below it, so it is the floor; the top is 1.05 x (P - I +
    // I / 2 x 1.1^12), which passes 1.25 L = 12,500.
    EXPECT_NEAR(c.LeftMin, 7500, 1e-9);
    EXPECT_NEAR(c.LeftMax, 1.05 * (9600 + 1200 * std::pow(1.1, 12)), 1e-6);
}

// Asset price 25,000: x from 12,500 to 1.1^11 x 12,500 = 35,664.6; the
// purchase cost from 6,000 (P / 2); the lease's floor 0.9 x 6,000 = 5,400
// as 0.75 L = 7,500 lies above P / 2.
TEST(LeaseBuyCharts, AssetPriceAxes)
{
    const TLeaseBuyChart c = AssetPriceChart(ChartInputs());
    ASSERT_EQ(c.Purchase.size(), 12u);
    EXPECT_NEAR(c.Purchase.front().first, 12500, 1e-9);
    EXPECT_NEAR(c.Purchase.front().second, 6000, 1e-9);
    EXPECT_NEAR(c.LeftMin, 5400, 1e-9);
    EXPECT_NEAR(c.BottomMin, 11250, 1e-9);
    EXPECT_NEAR(c.BottomMax, 1.025 * 37500, 1e-9);
    EXPECT_NEAR(c.LeftMax, 1.05 * 6000 * std::pow(1.1, 12), 1e-6);
}

// A lease payment of 0 (or below) would never step past its end: no points.
TEST(LeaseBuyCharts, ZeroLeasePaymentGivesAnEmptyChart)
{
    TLeaseBuyChartInputs in = ChartInputs();
    in.LeasePayment = 0;
    const TLeaseBuyChart c = LeasePaymentChart(in);
    EXPECT_TRUE(c.Lease.empty());
    EXPECT_TRUE(c.Purchase.empty());
    in.LeasePayment = -450;
    EXPECT_TRUE(LeasePaymentChart(in).Lease.empty());
    in.LeasePayment = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(LeasePaymentChart(in).Lease.empty());
}

TEST(LeaseBuyCharts, NothingCalculatedRaises125)
{
    TLeaseBuyChartInputs in = ChartInputs();
    EXPECT_EQ(AdvisorCode([&] { CheckChartInputs(in); }), 0);
    in.NetLeaseCost = -0.5;
    EXPECT_EQ(AdvisorCode([&] { CheckChartInputs(in); }), 125);
    in = ChartInputs();
    in.Price = 0;
    EXPECT_EQ(AdvisorCode([&] { CheckChartInputs(in); }), 125);
}

} // namespace
} // namespace kelro
