// The rental income analysis calculator: the buffer's analysis of a
// two-year hold worked by hand, the .rnt file (the record's image, byte for
// byte, refused when hostile), its registry values; the window's selling
// price / appreciation interlock, 40-year limit, schedule page, reports and
// clipboard texts, from the main window's button on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/amortization/amort_account_rec.h"
#include "engine/core/finance_errors.h"
#include "engine/core/masks.h"
#include "engine/dates/clock.h"
#include "finance/rental_calc.h"
#include "platform/clipboard.h"
#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/report_recorder.h"
#include "shell/account_dialog.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"
#include "support/window_test.h"
#include "support/test_scope.h"

namespace kelro {
namespace {

using L = TbufRentalAnalysis::Label;

// Reorders year, month, day into the day, month, year order that DMYtoStDate takes, so D(2001, 12,
// 31) is 31 December 2001; the trailing 0 is passed just as SetUp passes it.
TStDate D(int y, int m, int d) { return DMYtoStDate(d, m, y, 0); }

using wintest::Settle;

// Reads the whole file as raw bytes. If the file cannot be opened, the stream starts at end of
// file and the vector comes back empty.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opens with trunc so that a shorter spoiled image leaves no tail of an earlier, longer file
// behind; the refused-file cases rely on the exact size they write.
void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a fresh temporary directory with its own settings store, a fixed today, a United
// States English locale and global masks. Windows opened through Open are tracked by QPointer so
// that TearDown deletes only the ones still alive.
class RentalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before anything would write outside a valid temporary
        // directory.
        ASSERT_TRUE(dir_.isValid());
        // Resets the shell dialog hooks so that hooks set by an earlier test cannot answer dialogs
        // in this one.
        ShellDialogHooks() = TShellDialogHooks{};
        store_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        store_->Store().SetRunTimes(1);
        // A fixed today of 14 December 2026 keeps date defaults and reports independent of the
        // real clock.
        SetTodayProvider([] { return DMYtoStDate(14, 12, 2026, 0); });
        previousLocale_ = QLocale();
        // Amounts such as "$100,000.00" and dates such as "01/01/2000" in the expectations assume
        // this locale; the locale saved just above is restored in TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetGlobalMasks(TMasks(1));
    }
    void TearDown() override
    {
        // A QPointer is null for a window that has already been destroyed, so each window is
        // deleted at most once.
        for (auto& w : windows_)
            if (w)
                delete w.data();
        // Settle runs after the deletes and before the locale, today provider and store are
        // undone, so whatever the windows leave pending still meets the same setup.
        Settle();
        QLocale::setDefault(previousLocale_);
        SetTodayProvider({});
        store_.reset();
    }
    // Joins a file name onto the temporary directory, as the std::string the buffer's file calls
    // take.
    std::string Path(const char* name) const { return (dir_.path() + "/" + name).toStdString(); }

    // Numbers are 1-based and pick cells_[number - 1], so with two cells only 1 and 2 are valid;
    // processEvents lets the newly shown window finish setting itself up before the test touches
    // it.
    TcalcRentalAnalysis* Open(int number = 1)
    {
        auto* w = new TcalcRentalAnalysis(nullptr);
        windows_.push_back(w);
        w->ShowCalculatorWindow(number, &cells_[number - 1], TCalculatorFlags{});
        QApplication::processEvents();
        return w;
    }
    static TEntryField* Field(QWidget* w, const char* name)
    {
        auto* f = w->findChild<TEntryField*>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Marks the field modified before Commit, as a typed edit would leave it, so the commit goes
    // through the same path as user input.
    static void Enter(QWidget* w, const char* name, const QString& text)
    {
        TEntryField* f = Field(w, name);
        f->setText(text);
        f->setModified(true);
        f->Commit();
    }
    static QString Text(QWidget* w, const char* name) { return Field(w, name)->text(); }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> store_;
    ScopedMessageRecorder messages_;
    QLocale previousLocale_;
    // One cell per calculator number; the window is handed the address of its cell when it is
    // shown.
    TCalcWindowCell cells_[2];
    std::vector<QPointer<QWidget>> windows_;
};

// The two-year hold worked by hand below.
void TwoYearHold(TbufRentalAnalysis::Record& r)
{
    r.oedPrice = 100000;
    r.oedBusinessUse = 100;
    // A positive selling price. The appreciation field is not set here, so it keeps whatever a
    // fresh record holds.
    r.oedFV = 110000;
    r.oedTaxBracket = 30;
    r.oedMonthlyExpenses = 200;
    r.oedPropTaxes = 1200;
    r.oedUsefulLife = 27.5f;
    r.oedSellingCosts = 6;
    r.oedAllowableLosses = 25000;
    r.oedMonthlyRents = 1000;
    r.oedOccupancyRate = 100;
    r.oedClosingDate = D(2000, 1, 1);
    r.oedSaleDate = D(2001, 12, 31);
    r.cbxTaxEffect.Select(0); // "All Advantages"
    // The basis is below the 100,000 price: D = 80,000 / 27.5 = 2,909.0909 a year, the figure used
    // in the hand working.
    r.oedDepreciationBasis = 80000;
}

// ---- the analysis ----------------------------------------------------------------------------

// Bought 1/1/2000 for 100,000 without a mortgage, sold 12/31/2001 for
// 110,000 with 6 % selling costs; rent 1,000 and expenses 200 a month,
// property tax 1,200 a year, depreciation of 80,000 over 27.5 years, tax
// bracket 30 %. By hand, month by month and folded into the two years:
//   months held 24; the first year closes in month 12, the second in 24;
//   depreciation D = 80,000 / 27.5 = 2,909.0909 a year;
//   2000: cash in 12 x 1,000 = 12,000; cash out 12 x 200 + tax 1,200 +
//         down payment 100,000 = 103,600; taxable 12,000 - 1,200 - 2,400 - D
//         = 5,490.9091, tax effect -0.30 x that = -1,647.27273;
//         after tax 12,000 - 103,600 - 1,647.27273 = -93,247.27273;
//   2001: cash in 11 x 1,000 + 110,000 (the sale takes the last rent's
//         place) = 121,000; cash out 12 x 200 + 6,600 selling costs + tax
//         1,200 = 10,200; deductions 2,400 + 6,600 + the price 100,000;
//         taxable 121,000 - 1,200 - 109,000 - D = 7,890.9091, tax effect
//         -2,367.27273; after tax 108,432.72727; cumulative 15,185.45454.
TEST_F(RentalTest, TwoYearHoldWorkedByHand)
{
    TbufRentalAnalysis b;
    TwoYearHold(b.Rec);
    b.Calculate();
    // A 1/1/2000 closing and a 12/31/2001 sale span two calendar years, which gives two rows.
    ASSERT_EQ(b.ScheduleRows().size(), 2u);
    const TRentalYearRow& first = *b.Row(0);
    EXPECT_EQ(first.Year, 2000);
    EXPECT_EQ(first.Months, 12);
    // 12 months x 1,000 rent x 100 % occupancy.
    EXPECT_DOUBLE_EQ(first.ActualCashIn, 12000);
    EXPECT_DOUBLE_EQ(first.ActualCashOut, 103600);
    EXPECT_NEAR(first.NetTaxEffect, -1647.27273, 1e-6);
    EXPECT_NEAR(first.AfterTaxCF, -93247.27273, 1e-6);
    const TRentalYearRow& second = *b.Row(1);
    EXPECT_EQ(second.Year, 2001);
    EXPECT_EQ(second.Months, 12);
    // 11 rents of 1,000 plus the 110,000 sale.
    EXPECT_DOUBLE_EQ(second.ActualCashIn, 121000);
    EXPECT_DOUBLE_EQ(second.ActualCashOut, 10200);
    EXPECT_NEAR(second.NetTaxEffect, -2367.27273, 1e-6);
    EXPECT_NEAR(second.AfterTaxCF, 108432.72727, 1e-6);
    // -93,247.27273 + 108,432.72727 = 15,185.45454.
    EXPECT_NEAR(second.CumulativeCF, 15185.45454, 1e-6);
    // Row returns null for any index outside the schedule, on either side, instead of throwing.
    EXPECT_EQ(b.Row(2), nullptr);
    EXPECT_EQ(b.Row(-1), nullptr);
}

TEST_F(RentalTest, FailedAnalysisKeepsTheRows)
{
    TbufRentalAnalysis b;
    TwoYearHold(b.Rec);
    b.Calculate();
    // A sale on the closing day is refused by the engine; the window test
    // SaleOnTheClosingDayShowsTheEngineMessage shows the message it raises.
    b.Rec.oedSaleDate = b.Rec.oedClosingDate;
    EXPECT_THROW(b.Calculate(), std::exception);
    // The buffer keeps the rows of its last good run after a throw. The window, by contrast,
    // empties them when its own checks refuse a calculation (see
    // ThirtyNineYearsGiveFortyRowsAndFortyYearsTheTermMessage).
    EXPECT_EQ(b.ScheduleRows().size(), 2u);
}

// ---- clipboard texts ---------------------------------------------------------------------

TEST_F(RentalTest, InputsAndScheduleTexts)
{
    TbufRentalAnalysis b;
    b.SetTitle("Rental Income Analysis Calculator 1");
    TwoYearHold(b.Rec);
    b.Calculate();
    // Laid out from the formats with Python's str.format; the screen rows
    // one a line, left item, tab, right item.
    const std::string inputs = b.ClipboardText();
    // rfind starting at position 0 can only match at 0, so this checks that the text begins with
    // the title, a blank line and the first two screen rows.
    EXPECT_EQ(inputs.rfind("Rental Income Analysis Calculator 1\r\n\r\n"
                           "Purchase Price?:                  $100,000.00\t"
                           "Closing Date?:                     01/01/2000\r\n"
                           "Business Use? (%):                     100.00\t"
                           "Useful Life? (Yrs):                     27.50\r\n",
                           0),
              0u)
        << inputs;
    // The two mortgages each have a points field, so the caption appears twice on one line,
    // followed by a blank line.
    EXPECT_NE(inputs.find("Points? (%):                           0.0000\t"
                          "Points? (%):                           0.0000\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(inputs.find("Annual Property Tax Inc.? (%):           0.00\t"
                          "Tax Effect?:                   All Advantages\r\n"),
              std::string::npos);
    // The text ends with CRLF.
    EXPECT_EQ(inputs.substr(inputs.size() - 2), "\r\n");

    const std::string schedule = b.ScheduleClipboardText();
    // The schedule text repeats the inputs, then gives the column heads and one row per year in
    // whole dollars, with negatives in parentheses: -1,647.27 shows as ($1,647), and 108,432.73
    // rounds to $108,433.
    EXPECT_NE(schedule.find("Tax Effect?:                   All Advantages\r\n\r\n\r\n"
                            "    \t# of\r\n"
                            "Year\tMos.\t Actual Cash In\tActual Cash Out\t Net Tax Effect\t   After Tax CF\t"
                            "  Cumulative CF\r\n\r\n"
                            "2000\t  12\t        $12,000\t       $103,600\t       ($1,647)\t      ($93,247)\t"
                            "      ($93,247)\r\n"
                            "2001\t  12\t       $121,000\t        $10,200\t       ($2,367)\t       $108,433\t"
                            "        $15,185\r\n"),
              std::string::npos)
        << schedule;
}

// ---- the .rnt file ---------------------------------------------------------------------------

TEST_F(RentalTest, CaseFileIsTheRecordImageAndRoundTripsByteForByte)
{
    TbufRentalAnalysis a;
    TwoYearHold(a.Rec);
    // Index 2 of the second payment method is stored both as an index and as its text "Interest
    // Only", checked further down.
    a.Rec.cbxPmtMthd2.Select(2);
    a.Rec.Labels[L::lPrice] = "Cost of the House?:";
    a.SaveToFile(Path("case.rnt"));
    const std::vector<uint8_t> bytes = Bytes(Path("case.rnt"));
    // 8633 bytes: a 19-byte header plus an 8,614-byte record.
    ASSERT_EQ(bytes.size(), 8633u);
    // Header, then the record at offset 19: a caption, the price, the second
    // payment method's index and text, the sale date.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\x03rnt");
    // In the refused cases, changing byte 18 from 0 to 1 is enough to reject the file.
    EXPECT_EQ(bytes[17], 1);
    EXPECT_EQ(bytes[18], 0);
    // The caption is stored as a length byte of 19 followed by exactly its 19 characters.
    EXPECT_EQ(bytes[19], 19);
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 39), "Cost of the House?:");
    double price = 0;
    // memcpy reads the double without an unaligned access, in the machine's byte order, from
    // record offset 7680.
    std::memcpy(&price, &bytes[19 + 7680], 8);
    EXPECT_EQ(price, 100000);
    int32_t method = 0;
    std::memcpy(&method, &bytes[19 + 8078], 4);
    EXPECT_EQ(method, 2);
    // 13 is the length of "Interest Only".
    EXPECT_EQ(bytes[19 + 8082], 13);
    EXPECT_EQ(std::string(bytes.begin() + 19 + 8083, bytes.begin() + 19 + 8096), "Interest Only");
    int32_t sale = 0;
    std::memcpy(&sale, &bytes[19 + 8074], 4);
    EXPECT_EQ(sale, D(2001, 12, 31));

    TbufRentalAnalysis b;
    b.LoadFromFile(Path("case.rnt"));
    EXPECT_EQ(b.Rec.Labels[L::lPrice], "Cost of the House?:");
    EXPECT_EQ(b.Rec.cbxPmtMthd2.ItemIndex, 2);
    EXPECT_EQ(b.Rec.oedDepreciationBasis, 80000);
    b.SaveToFile(Path("again.rnt"));
    // Loading and then saving gives back identical bytes, so the load keeps every field, including
    // the edited caption and the combo texts.
    EXPECT_EQ(Bytes(Path("again.rnt")), bytes);
}

TEST_F(RentalTest, RegistryNamesComeFromTheBuiltInCaptions)
{
    TbufRentalAnalysis b;
    TwoYearHold(b.Rec);
    // Captions edited in the record, including one holding a backslash, must not become value
    // names; the names come from the built-in captions.
    b.Rec.Labels[L::lPrice] = "Software\\Evil";
    b.Rec.Labels[L::lAllowableLosses] = "Something else:";
    b.Rec.oedNumPmts2 = 240;
    b.Rec.cbxPmtMthd2.Select(1);
    b.SaveLast();
    const QString key = QString::fromStdString(b.CalculatorKey());
    const QStringList names = Registry().ValueNames(key);
    // Names keep their "&" accelerator marks as written. Fields that exist once per mortgage take
    // a suffix of 1 or 2.
    for (const char* name : {"Purchase Price?:", "Allo&wable Losses?:", "Monthly Payments? (#):1",
                             "Monthly Payments? (#):2", "Payment Method?:1", "Payment &Method?:2", "Points? (%):1",
                             "Points? (%):2", "Closing Date?:", "Tax Effect?:", "&Depreciation Basis?:"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_EQ(names.filter("Evil").size(), 0);
    EXPECT_EQ(names.filter("Something").size(), 0);
    // Exactly 30 values are written for this calculator's key.
    EXPECT_EQ(names.size(), 30);

    TbufRentalAnalysis c;
    // LoadLast reads back what SaveLast wrote under the same calculator key in the fixture's
    // store.
    c.LoadLast();
    EXPECT_EQ(c.Rec.oedNumPmts2, 240);
    EXPECT_EQ(c.Rec.cbxPmtMthd2.ItemIndex, 1);
    EXPECT_EQ(c.Rec.oedSaleDate, D(2001, 12, 31));
    // The float survives the round trip exactly.
    EXPECT_EQ(c.Rec.oedUsefulLife, 27.5f);
}

// name becomes the instance's test name; spoil edits the bytes of a valid saved image in place.
struct HostileRnt {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

class RefusedRnt : public RentalTest, public ::testing::WithParamInterface<HostileRnt> {};

TEST_P(RefusedRnt, Raises412AndChangesNothing)
{
    TbufRentalAnalysis a;
    TwoYearHold(a.Rec);
    a.SaveToFile(Path("good.rnt"));
    std::vector<uint8_t> bytes = Bytes(Path("good.rnt"));
    GetParam().spoil(bytes);
    Write(Path("bad.rnt"), bytes);

    TbufRentalAnalysis b;
    // Non-default values in b make the image comparison prove that a refused load leaves the
    // record alone rather than resetting it.
    b.Rec.oedPrice = 1;
    b.Rec.Labels[L::lTaxEffect] = "Kept";
    const auto before = b.MainRecord().Image();
    // If LoadFromFile returns without throwing, code stays 0 and the check below fails. Any other
    // exception type escapes the try and fails the test outright.
    int code = 0;
    try {
        b.LoadFromFile(Path("bad.rnt"));
    } catch (const EFinanceException& e) {
        code = e.Code();
    }
    EXPECT_EQ(code, 412);
    EXPECT_EQ(b.MainRecord().Image(), before);
}

// Writes four bytes in the machine's order. The caller must keep at + 4 within the vector.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Each case spoils one thing in a valid image: the size by one byte either way, header only,
// empty, the signature's case, byte 18, or a single 4-byte value inside the record.
INSTANTIATE_TEST_SUITE_P(
    CaseFiles, RefusedRnt,
    ::testing::Values(HostileRnt{"OneByteShort", [](auto& b) { b.pop_back(); }},
                      HostileRnt{"OneByteTooMany", [](auto& b) { b.push_back(0); }},
                      HostileRnt{"HeaderOnly", [](auto& b) { b.resize(19); }},
                      HostileRnt{"Empty", [](auto& b) { b.clear(); }},
                      HostileRnt{"SignatureInCapitals", [](auto& b) { b[1] = 'R'; }},
                      HostileRnt{"Version11", [](auto& b) { b[18] = 1; }},
                      HostileRnt{"PaymentMethodThree", [](auto& b) { Put32(b, 19 + 7806, 3); }},
                      HostileRnt{"TaxEffectFarOut", [](auto& b) { Put32(b, 19 + 8342, 0x7FFFFFFF); }},
                      HostileRnt{"PaymentMethodBelowNone", [](auto& b) { Put32(b, 19 + 8078, 0xFFFFFFFE); }},
                      HostileRnt{"PriceNotANumber", [](auto& b) { Put32(b, 19 + 7684, 0x7FF80000); }},
                      HostileRnt{"RateInfinite", [](auto& b) { Put32(b, 19 + 7712, 0x7F800000); }},
                      HostileRnt{"SaleDateOutsideTheCalendar", [](auto& b) { Put32(b, 19 + 8074, 0x40000000); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the window --------------------------------------------------------------------------------

TEST_F(RentalTest, BothSellingPriceAndAppreciationResetTheAppreciation)
{
    auto* w = Open();
    Enter(w, "oedPrice", "100000");
    Enter(w, "oedAnnualAppreciation", "-2");
    // Leaving a positive selling price empties the appreciation, as the check below shows.
    Enter(w, "oedFV", "250000");
    // Leaving a positive future value already empties the appreciation; a
    // loaded case may still hold both.
    EXPECT_EQ(Text(w, "oedAnnualAppreciation"), "0.0000");
    // SetValue puts both values back to nonzero without going through the edit handlers, which is
    // the state a loaded case can be in.
    Field(w, "oedAnnualAppreciation")->SetValue(-2);
    w->btnCalc->click();
    // Exactly one message is shown and no calculation runs: the schedule stays empty and the page
    // does not change.
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text,
              "Either selling price or appreciation must equal 0.\r\nTherefore, appreciation being set to 0");
    EXPECT_EQ(Text(w, "oedAnnualAppreciation"), "0.0000");
    EXPECT_TRUE(w->Buf().ScheduleRows().empty());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
}

TEST_F(RentalTest, NeitherSellingPriceNorAppreciationTakesThePrice)
{
    auto* w = Open();
    Enter(w, "oedPrice", "100000");
    Enter(w, "oedClosingDate", "01/01/2000");
    Enter(w, "oedSaleDate", "06/30/2003");
    // With both values 0, the price becomes the selling price and this click still calculates
    // nothing.
    w->btnCalc->click();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text, "Both selling price and appreciation can not be equal to 0\r\n"
                                            "Therefore, selling price being set to purchase price");
    EXPECT_EQ(Text(w, "oedFV"), "$100,000.00");
    EXPECT_TRUE(w->Buf().ScheduleRows().empty());
    // Calc again: the price is the selling price.
    w->btnCalc->click();
    EXPECT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(w->Buf().ScheduleRows().size(), 4u);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgSchedule);
    EXPECT_FALSE(w->btnCalc->isEnabled());
}

TEST_F(RentalTest, ThirtyNineYearsGiveFortyRowsAndFortyYearsTheTermMessage)
{
    auto* w = Open();
    Enter(w, "oedPrice", "100000");
    Enter(w, "oedFV", "150000");
    Enter(w, "oedClosingDate", "01/01/2000");
    Enter(w, "oedSaleDate", "12/31/2039");
    w->btnCalc->click();
    EXPECT_TRUE(messages_.Messages().empty());
    // Years 2000 through 2039 make 40 rows. The table has one row above the years, so 2039, the
    // 40th year, sits in row 40 of 41.
    EXPECT_EQ(w->Buf().ScheduleRows().size(), 40u);
    EXPECT_EQ(w->tblCF->RowLimit(), 41);
    EXPECT_EQ(w->tblCF->CellText(40, 0), "2039");

    // A successful run moved the window to the schedule page, so the test goes back to the inputs
    // page to edit.
    w->PageControl1->setCurrentWidget(w->pgCalculator);
    // Exactly 40 years after closing is refused, while 12/31/2039 passed.
    Enter(w, "oedSaleDate", "01/01/2040");
    w->btnCalc->click();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text, "Date of sale must be later than date of purchase.\r\n"
                                            "Term for owning property must be less than 40 years.");
    // The rows of the analysis before belong to other inputs: they go.
    EXPECT_TRUE(w->Buf().ScheduleRows().empty());
    // The table is cleared along with the buffer's rows.
    EXPECT_TRUE(w->tblCF->CellText(1, 0).isEmpty());
    EXPECT_EQ(w->PageControl1->currentWidget(), w->pgCalculator);
}

TEST_F(RentalTest, SaleOnTheClosingDayShowsTheEngineMessage)
{
    auto* w = Open();
    Enter(w, "oedFV", "150000");
    Enter(w, "oedClosingDate", "05/05/2005");
    Enter(w, "oedSaleDate", "05/05/2005");
    w->btnCalc->click();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    // The window's own term check lets a same-day sale through, so this message comes from the
    // engine's refusal.
    EXPECT_EQ(messages_.Messages()[0].Text, "'Date of Sale' must be later than 'Closing Date.'");
}

TEST_F(RentalTest, TypingOneOfSellingPriceAndAppreciationEmptiesTheOther)
{
    auto* w = Open();
    TEntryField* fv = Field(w, "oedFV");
    TEntryField* appreciation = Field(w, "oedAnnualAppreciation");
    Enter(w, "oedFV", "200000");
    appreciation->setText("2");
    // setText does not emit textEdited in Qt, so the test emits it itself to act as typing.
    emit appreciation->textEdited("2");
    EXPECT_EQ(fv->text(), "$0.00");
    EXPECT_FALSE(fv->isEnabled());
    EXPECT_FALSE(w->findChild<QLabel*>("lFV")->isEnabled());
    // Typing 0 releases the selling price again.
    appreciation->setText("0");
    emit appreciation->textEdited("0");
    EXPECT_TRUE(fv->isEnabled());
    Enter(w, "oedFV", "180000");
    // The interlock works both ways: a positive selling price empties and disables the
    // appreciation.
    EXPECT_FALSE(appreciation->isEnabled());
    EXPECT_EQ(appreciation->text(), "0.0000");
}

TEST_F(RentalTest, PrintAndCopyFollowThePage)
{
    auto* w = Open();
    TwoYearHold(w->Buf().Rec);
    w->btnUndo->click();
    w->btnCalc->click();
    ASSERT_EQ(w->PageControl1->currentWidget(), w->pgSchedule);
    w->btnCopy->click();
    // On the schedule page, Copy puts the schedule text on the clipboard.
    EXPECT_NE(ClipboardText().find("Cumulative CF"), std::string::npos);

    ScopedReportRecorder reports;
    DefaultAccount().FirstName = "Pat";
    DefaultAccount().LastName = "Lee";
    // The schedule asks for the account first; OK sets the Prepared For block.
    QTimer::singleShot(0, testsupport::TestScope(), [] {
        if (auto* d = qobject_cast<TfrmAccountInfo*>(QApplication::activeModalWidget()))
            d->btnOKClick();
    });
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 1u);
    // From the schedule page the report goes to preview; from the inputs page (below) it prints
    // directly.
    EXPECT_EQ(reports.Runs()[0].Job.Delivery, ReportDelivery::Preview);
    EXPECT_TRUE(w->Buf().PreparedFor);
    const auto lines = reports.Last().TextLines();
    const auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    // "%-27s %25s" centred, then each schedule page's own header.
    EXPECT_TRUE(has("Prepared For:                                 Pat Lee"));
    EXPECT_TRUE(has("Prepared For: Pat Lee\tPrepared By: Test Owner"));
    EXPECT_TRUE(has("2001\t12\t$121,000.00\t$10,200.00\t($2,367.27)\t$108,432.73\t$15,185.45"));

    w->PageControl1->setCurrentWidget(w->pgCalculator);
    w->btnCopy->click();
    EXPECT_EQ(ClipboardText().find("Cumulative CF"), std::string::npos);
    w->btnPrint->click();
    ASSERT_EQ(reports.Runs().size(), 2u);
    EXPECT_EQ(reports.Runs()[1].Job.Delivery, ReportDelivery::Direct);
    const auto summary = reports.Last().TextLines();
    // 16 lines, with each caption and its value separated by tabs.
    ASSERT_EQ(summary.size(), 16u);
    EXPECT_EQ(summary[1], "Purchase Price?:\t$100,000.00\tClosing Date?:\t01/01/2000");
    EXPECT_EQ(summary[15], "Annual Property Tax Inc.? (%):\t0.00\tTax Effect?:\tAll Advantages");
}

TEST_F(RentalTest, RefusedFileLeavesTheWindowAsItWas)
{
    auto* w = Open();
    Enter(w, "oedPrice", "123456");
    // A zeroed image of the right size, with the signature and byte 17 set as in a good file, so
    // only the tax effect value is wrong.
    std::vector<uint8_t> bytes(8633, 0);
    bytes[0] = 3;
    std::memcpy(&bytes[1], "rnt", 3);
    bytes[17] = 1;
    Put32(bytes, 19 + 8342, 7); // no such tax effect
    Write(Path("bad.rnt"), bytes);
    {
        // The answer covers one file dialog; the scope ends before the messages are checked.
        ScopedFileDialogAnswers answers({QString::fromStdString(Path("bad.rnt"))});
        w->btnLoad->click();
        EXPECT_EQ(answers.Requests().back().Filters.value(0), "Rental Analysis (*.rnt)");
    }
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Text,
              "Data file was created with an unsupported version.\r\rOr unrecognized file type.");
    // The window keeps both the value typed before the load and its default caption.
    EXPECT_EQ(Text(w, "oedPrice"), "$123,456.00");
    EXPECT_EQ(w->findChild<QLabel*>("lPrice")->text(), "Purchase Price?:");
}

TEST_F(RentalTest, HelpFollowsThePage)
{
    auto* w = Open();
    EXPECT_EQ(w->MainHelpContext(), 258);
    EXPECT_EQ(Field(w, "oedOccupancyRate")->property("kelroHelpContext").toInt(), 291);
}

// ---- from the main window ---------------------------------------------------------------------

TEST_F(RentalTest, FromTheMainWindowItCalculatesSavesAndRemembers)
{
    // Registering before the main window is built is what enables its button; the module is
    // unregistered at the end so later tests do not see it.
    rental_calc::RegisterModule();
    {
        // The inner scope destroys the main window before the module is unregistered.
        TfrmKelroMain main;
        QPushButton* button = main.Button(TCalculatorId::RentalAnalysis);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        Settle();
        const int cell = 2 * static_cast<int>(TCalculatorId::RentalAnalysis) - 1;
        auto* w = qobject_cast<TcalcRentalAnalysis*>(main.Launcher().Cell(cell).data());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Rental Income Analysis Calculator 1");
        EXPECT_EQ(w->PageControl1->tabText(0), "Inputs");
        EXPECT_EQ(w->PageControl1->tabText(1), "Schedule");
        Enter(w, "oedPrice", "100000");
        Enter(w, "oedFV", "110000");
        Enter(w, "oedMonthlyRents", "1000");
        Enter(w, "oedOccupancyRate", "100");
        Enter(w, "oedClosingDate", "01/01/2000");
        Enter(w, "oedSaleDate", "12/31/2001");
        w->btnCalc->click();
        EXPECT_TRUE(messages_.Messages().empty());
        // Row 2 is 2001 and column 2 is cash in; the grid shows no dollar sign, while the
        // clipboard text does.
        EXPECT_EQ(w->tblCF->CellText(2, 2), "121,000");
        w->btnCopy->click();
        EXPECT_NE(ClipboardText().find("2001\t  12\t       $121,000"), std::string::npos);
        {
            ScopedFileDialogAnswers answers({QString::fromStdString(Path("hold.rnt"))});
            w->btnSave->click();
        }
        // A save through the dialog writes the same 8633-byte image.
        EXPECT_EQ(Bytes(Path("hold.rnt")).size(), 8633u);
        w->close();
        Settle();
        // Closing the window empties its launcher cell, so the next click opens a new window.
        EXPECT_TRUE(main.Launcher().Cell(cell).isNull());

        button->click();
        Settle();
        auto* again = qobject_cast<TcalcRentalAnalysis*>(main.Launcher().Cell(cell).data());
        ASSERT_NE(again, nullptr);
        // The new window shows the closed window's selling price and sale date, values only the
        // remembered settings can supply.
        EXPECT_EQ(Text(again, "oedFV"), "$110,000.00");
        EXPECT_EQ(Text(again, "oedSaleDate"), "12/31/2001");
        again->close();
        Settle();
    }
    UnregisterCalculatorModule(TCalculatorId::RentalAnalysis);
}

} // namespace
} // namespace kelro
