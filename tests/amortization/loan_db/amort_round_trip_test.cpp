// What the amortization window shows as calculated is what Open and Get
// give back: every kind of loan with every edit of its lines it takes
// (Period Details' working copy, then Recalc), saved to a case file and to
// the loan database, and read into a fresh buffer the way the window reads
// it (the loan record, the lines, Recalc): every line as the grid shows it,
// the totals, and the disclosure statement's figures are the same; and the
// totals are the sums of the lines shown. A few figures of the table are
// also worked out by hand.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "amort_db_test_support.h"
#include "amortization/amort_buffer.h"
#include "amortization/amort_trans_detail_form.h"
#include "amortization/loan_db/amort_dm_rows.h"
#include "engine/core/text_format.h"
#include "engine/dates/clock.h"
#include "platform/dbf/dbf_table.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

// The loans: 10,000.00 at 6 % over 36 months from 1 January 2024, first
// payment 1 February 2024, the payment solved (PMT(0.5 %; 36; -10000) =
// 304.2194, LibreOffice Calc: 304.22), with the loan settings' usual
// choices (Ordinary days, the last payment increased, odd days paid with
// the origination at Simple 360, points with the origination); each kind
// changes what makes it that kind.
struct Kind {
    const char* name;
    void (*set)(TbufFlexAmort&);
};

void BaseLoan(TbufFlexAmort& b)
{
    b.Rec.Amount = 10000;
    b.Rec.Periods = 36;
    b.Rec.Rate = 6;
    b.Rec.Payment = 0;
    b.Rec.OriginationDate = D(1, 1, 2024);
    b.Rec.FirstPaymentDate = D(1, 2, 2024);
    b.Rec.PaymentPeriod.Select(TbufFlexAmort::MonthlyPeriod);
    b.Rec.Compounding.Select(TbufFlexAmort::MonthlyCompounding);
    b.Rec.Method.Select(0);
    b.RateBasis = 0;
    b.Acceleration = 0;
    b.LastPeriodAdjust = 1;
    b.WeekendAdjust = 0;
    b.LastDayOfMonth = 1;
    b.OddDaysCalc = 2;
    b.OddDaysPaidWhen = 1;
    b.PointsPaidHow = 1;
    b.ShortPeriodCalc = 3;
    b.ShortPeriodPaidHow = 1;
    b.ForcePayment = true;
    b.OptimizePayments = false;
    b.RecalcAfterZeroPmt = true;
}

const Kind kNormal{"Normal", [](TbufFlexAmort&) {}};
const Kind kRule78{"RuleOf78s", [](TbufFlexAmort& b) { b.Rec.Method.Select(5); }};
const Kind kInterestOnly{"InterestOnly", [](TbufFlexAmort& b) { b.Rec.Method.Select(3); }};
// 100,000.00 at 8 % with a balloon of 30,000.00 on payment 36.
const Kind kBalloon{"Balloon", [](TbufFlexAmort& b) {
                        b.Rec.Amount = 100000;
                        b.Rec.Rate = 8;
                        b.BalloonPeriod = 36;
                        b.BalloonAmount = Currency::FromDouble(30000);
                    }};
// 10,000.00 at 5 %, half the payment every two weeks from 1 February 2024,
// originated two weeks before.
const Kind kHalfMonthly{"HalfMonthly", [](TbufFlexAmort& b) {
                            b.Rec.Rate = 5;
                            b.Acceleration = 1;
                            b.Rec.OriginationDate = D(18, 1, 2024);
                        }};
// First payment 15 March 2024: 45 odd days before the month from 15
// February, their interest paid with the first payment.
const Kind kOddFirstPeriod{"OddFirstPeriod", [](TbufFlexAmort& b) {
                               b.Rec.FirstPaymentDate = D(15, 3, 2024);
                               b.OddDaysPaidWhen = 2;
                           }};
// 1.5 points paid with the origination.
const Kind kPoints{"Points", [](TbufFlexAmort& b) { b.Rec.Points = 1.5f; }};
const Kind kFees{"Fees", [](TbufFlexAmort& b) { b.OneTimeFees = Currency::FromDouble(250); }};

// An edit of the calculated lines, made in Period Details' working copy as
// the user makes it there, then applied.
struct Edit {
    const char* name;
    void (*make)(TbufAmortCFDetail& d);
};

void At(TbufAmortCFDetail& d, int32_t line)
{
    d.StoreLine();
    while (d.Current < line)
        d.MoveNext(false);
}

const Edit kNone{"None", nullptr};
const Edit kExtraPayment{"ExtraPayment", [](TbufAmortCFDetail& d) {
                             At(d, 10);
                             d.Rec.oedExtraPmt = 1000;
                         }};
const Edit kChangedPayment{"ChangedPayment", [](TbufAmortCFDetail& d) {
                               At(d, 10);
                               d.Rec.cbxCalcPmt = false;
                               d.Rec.oedPayment = 500;
                           }};
// The payment of line 20 made what pays the loan off: the balance after
// line 19 and line 20's interest.
const Edit kPayoff{"PayoffByChangedPayment", [](TbufAmortCFDetail& d) {
                       At(d, 20);
                       d.Rec.cbxCalcPmt = false;
                       d.Rec.oedPayment = d.WorkLines[19].PrinBal + d.WorkLines[20].Interest;
                   }};
// 9 % from line 13 to the last.
const Edit kRateChange{"RateChange", [](TbufAmortCFDetail& d) {
                           At(d, 13);
                           ASSERT_TRUE(d.CopyRates(13, static_cast<int32_t>(d.WorkLines.size()) - 1, 9));
                       }};
const Edit kZeroPayment{"ZeroPayment", [](TbufAmortCFDetail& d) {
                            At(d, 10);
                            d.Rec.cbxCalcPmt = false;
                            d.Rec.oedPayment = 0;
                        }};

// Figures worked out by hand for some of the cases.
struct HandFigures {
    int lastLine = 0;
    double totalPayments = 0, totalInterest = 0, shownPayment = 0, financeCharge = 0, amountFinanced = 0;
};

struct RoundTripCase {
    Kind kind;
    Edit edit;
    std::optional<HandFigures> hand;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.kind.name << "_" << c.edit.name;
}

std::vector<RoundTripCase> Cases()
{
    std::vector<RoundTripCase> cases;
    // Each kind with the edits its window takes: the Rule of 78's none (its
    // payments and rates are fixed), an interest-only loan's payments are
    // its interest.
    const Edit all[] = {kNone, kExtraPayment, kChangedPayment, kPayoff, kRateChange, kZeroPayment};
    for (const Kind& k : {kNormal, kBalloon, kHalfMonthly, kOddFirstPeriod, kPoints, kFees})
        for (const Edit& e : all)
            cases.push_back({k, e, std::nullopt});
    cases.push_back({kRule78, kNone, std::nullopt});
    for (const Edit& e : {kNone, kExtraPayment, kRateChange})
        cases.push_back({kInterestOnly, e, std::nullopt});

    auto hand = [&](const char* kind, const char* edit, HandFigures h) {
        for (RoundTripCase& c : cases)
            if (std::string(c.kind.name) == kind && std::string(c.edit.name) == edit)
                c.hand = h;
    };
    // Interest the balance x 0.005 to the cent, 304.22 a month: 35 payments
    // and a last of 300.18, 10,951.88 in all, 951.88 of it interest.
    hand("Normal", "None", {36, 10951.88, 951.88, 304.22, 951.88, 10000});
    // After 19 payments 4,946.17 is owed; with the 20th's interest of 24.73
    // a payment of 4,970.90 pays it off: 19 x 304.22 + 4,970.90 = 10,751.08.
    hand("Normal", "PayoffByChangedPayment", {20, 10751.08, 751.08, 304.22, 751.08, 10000});
    // Rule of 78's: 36 x 304.22 = 10,951.92, F = 951.92.
    hand("RuleOf78s", "None", {36, 10951.92, 951.92, 304.22, 951.92, 10000});
    // 1.5 points of 10,000.00 = 150.00 paid at closing: the origination
    // line's payment and interest; the statement's amount financed 9,850.00
    // and finance charge 951.88 + 150.00.
    hand("Points", "None", {36, 11101.88, 1101.88, 304.22, 1101.88, 9850});
    // Fees of 250.00 are no line's: amount financed 9,750.00, finance
    // charge 951.88 + 250.00.
    hand("Fees", "None", {36, 10951.88, 951.88, 304.22, 1201.88, 9750});
    // The 45 odd days' interest, 10,000 x 0.06 x 45 / 360 = 75.00, paid with
    // the first payment (379.22): 75.00 more than the plain loan.
    hand("OddFirstPeriod", "None", {36, 11026.88, 1026.88, 304.22, 1026.88, 10000});
    // PMT(5 % / 12; 36; -10000) = 299.7090: half of it, 149.8545, to the
    // cent is what the lines pay and the payment field shows.
    hand("HalfMonthly", "None", {0, 0, 0, 149.85, 0, 10000});
    // 2,454.09 a month (the cent nearer the balloon), 9 % from line 13: the
    // payment solved again over the 23 left to leave the balloon, 2,500.98,
    // and the balloon 30,000.10: 13 x 2,454.09 + 22 x 2,500.98 + 30,000.10
    // = 116,924.83.
    hand("Balloon", "RateChange", {36, 116924.83, 16924.83, 2454.09, 16924.83, 100000});
    return cases;
}

// What the window shows of a calculated loan: each line as the grid and
// the report show it, the totals under the grid, the payment field, and
// the disclosure statement's figures and payment schedule.
struct Shown {
    std::vector<std::string> lines;
    std::string totals, payment, statement;
    bool operator==(const Shown&) const = default;
};

std::string Cents(double v) { return FormatMoney(v, 2); }

Shown ShownOf(TbufFlexAmort& b)
{
    Shown s;
    for (const TFlexAmortRow& l : b.Lines)
        s.lines.push_back(TbufFlexAmort::MarkedLabel(l) + " " + AmortDateText(l.TransDate) + " " + Cents(l.Pmt) +
                          " " + Cents(l.ExtraPmt) + " " + Cents(l.Principal) + " " + Cents(l.Interest) + " " +
                          Cents(l.PrinBal));
    s.totals = std::to_string(b.LastPaymentNumber) + " " + Cents(b.TotalPayments.ToDouble()) + " " +
               Cents(b.TotalPrincipal.ToDouble()) + " " + Cents(b.TotalInterest.ToDouble());
    s.payment = Cents(b.Rec.Payment);
    b.CalculateAPR();
    s.statement = Cents(b.AmountFinanced()) + " " + Cents(b.FinanceCharge()) + " " + Cents(b.TotalOfPayments()) +
                  " " + Format("%.4f", {static_cast<double>(b.APR)});
    std::vector<TAprPmtRec> groups;
    b.BuildAprPaymentSchedule(groups);
    for (const TAprPmtRec& g : groups)
        s.statement += " | " + std::to_string(g.Count) + " x " + Cents(g.Amount) + " " + g.Description;
    return s;
}

class AmortRoundTripBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(15, 1, 2024); });
        savedAccount_ = DefaultAccount();
        DefaultAccount() = {};
        DefaultAccount().FirstName = "John";
        DefaultAccount().LastName = "Smith";
    }
    void TearDown() override
    {
        DefaultAccount() = savedAccount_;
        SetTodayProvider({});
    }
    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
    TAmortAccountRec savedAccount_;
};

class AmortRoundTrip : public AmortRoundTripBase, public ::testing::WithParamInterface<RoundTripCase> {};

// The loan calculated and edited as in the window: Calc, the edit in
// Period Details, Recalc.
void Calculated(TbufFlexAmort& b, const RoundTripCase& c)
{
    BaseLoan(b);
    c.kind.set(b);
    b.Calculate();
    if (!c.edit.make)
        return;
    const TFlexAmortRows before = b.Lines;
    TbufAmortCFDetail detail;
    detail.Load(&b.Lines, 0);
    c.edit.make(detail);
    detail.StoreLine();
    detail.ApplyToLines();
    b.TakeEdits(before);
    b.Recalculate();
}

TEST_P(AmortRoundTrip, OpenAndGetGiveBackWhatWasShown)
{
    const RoundTripCase& c = GetParam();
    TbufFlexAmort shownBuffer;
    Calculated(shownBuffer, c);
    ASSERT_FALSE(HasFailure());
    const Shown shown = ShownOf(shownBuffer);

    // The totals under the grid are the sums of the lines shown.
    double paid = 0, principal = 0, interest = 0;
    for (const TFlexAmortRow& l : shownBuffer.Lines) {
        paid += std::round(l.Pmt * 100);
        principal += std::round(l.Principal * 100);
        interest += std::round(l.Interest * 100);
    }
    EXPECT_EQ(Cents(paid / 100), Cents(shownBuffer.TotalPayments.ToDouble()));
    EXPECT_EQ(Cents(principal / 100), Cents(shownBuffer.TotalPrincipal.ToDouble()));
    EXPECT_EQ(Cents(interest / 100), Cents(shownBuffer.TotalInterest.ToDouble()));

    if (c.hand) {
        const HandFigures& h = *c.hand;
        EXPECT_EQ(shown.payment, Cents(h.shownPayment));
        if (h.lastLine > 0) {
            EXPECT_EQ(shownBuffer.LastPaymentNumber, h.lastLine);
            EXPECT_EQ(Cents(shownBuffer.TotalPayments.ToDouble()), Cents(h.totalPayments));
            EXPECT_EQ(Cents(shownBuffer.TotalInterest.ToDouble()), Cents(h.totalInterest));
            EXPECT_EQ(Cents(shownBuffer.FinanceCharge()), Cents(h.financeCharge));
        }
        EXPECT_EQ(Cents(shownBuffer.AmountFinanced()), Cents(h.amountFinanced));
    }

    // Saved to a case file, opened in a fresh window.
    {
        const std::vector<uint8_t> file = shownBuffer.FileBytes();
        TbufFlexAmort opened;
        opened.LoadFromBytes(file);
        opened.Recalculate();
        EXPECT_EQ(ShownOf(opened), shown) << "case file";
    }

    // Saved to the loan database, got in a fresh window.
    {
        dbtest::Database db;
        shownBuffer.PrepareLoanRecord();
        db.account = shownBuffer.AccountRecord();
        db.loan = shownBuffer.LoanRecord();
        db.lines = shownBuffer.Lines;
        db.Attach(amSave);
        db.AddAccount("Smith", "John");
        db.dm->NewLoan();
        db.dm->SaveAccountAndLoan();
        auto reader = db.Module();
        TAmortAccountRec account;
        TAmortLoanRec loan;
        TFlexAmortRows lines;
        reader->Attach(&account, &loan, amGet, &lines);
        reader->Execute();
        EXPECT_EQ(KeepOneSchedule(lines, loan), "");
        TbufFlexAmort got;
        got.LoanRecord() = loan;
        ASSERT_TRUE(got.UnpackLoanRecord());
        got.TakeLoadedLines(std::move(lines));
        got.Recalculate();
        EXPECT_EQ(ShownOf(got), shown) << "database";
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndEdits, AmortRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             return std::string(info.param.kind.name) + "_" + info.param.edit.name;
                         });

// Saved as a case file and to the loan database, and read as Open and Get
// read them; each stores the loan's payment in the file's or the table's
// payment field.
struct Stored {
    TAmortLoanRec loan;
    TFlexAmortRows lines;
};

Stored ThroughFile(const std::vector<uint8_t>& bytes, TbufFlexAmort& opened)
{
    opened.LoadFromBytes(bytes);
    return {opened.LoanRecord(), opened.Lines};
}

Stored ThroughDatabase(const TAmortAccountRec& account, const TAmortLoanRec& loan, const TFlexAmortRows& lines,
                       TbufFlexAmort& got)
{
    dbtest::Database db;
    db.account = account;
    db.loan = loan;
    db.lines = lines;
    db.Attach(amSave);
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    auto reader = db.Module();
    Stored s;
    TAmortAccountRec gotAccount;
    reader->Attach(&gotAccount, &s.loan, amGet, &s.lines);
    reader->Execute();
    EXPECT_EQ(KeepOneSchedule(s.lines, s.loan), "");
    got.LoanRecord() = s.loan;
    EXPECT_TRUE(got.UnpackLoanRecord());
    got.TakeLoadedLines(TFlexAmortRows(s.lines));
    return s;
}

// A Half Monthly loan keeps its monthly payment in the case file and the
// database, as every earlier build kept it: the payment its schedule
// halves. The window shows the half. 10,000.00 at 5 % over 36 months:
// PMT(5 % / 12; 36; -10000) = 299.7090 (LibreOffice Calc), half of it
// 149.8545, paid as 149.85; kept as two of them, 299.70.
TEST_F(AmortRoundTripBase, AHalfMonthlyLoanKeepsItsMonthlyPayment)
{
    TbufFlexAmort shown;
    BaseLoan(shown);
    kHalfMonthly.set(shown);
    shown.Calculate();
    ASSERT_EQ(Cents(shown.Rec.Payment), "$149.85");
    const std::vector<uint8_t> file = shown.FileBytes();
    shown.PrepareLoanRecord();

    TbufFlexAmort opened, got;
    const Stored inFile = ThroughFile(file, opened);
    const Stored inDatabase = ThroughDatabase(shown.AccountRecord(), shown.LoanRecord(), shown.Lines, got);
    EXPECT_EQ(Cents(inFile.loan.Payment), "$299.70");
    EXPECT_EQ(Cents(inDatabase.loan.Payment), "$299.70");
    for (TbufFlexAmort* b : {&opened, &got}) {
        EXPECT_EQ(Cents(b->Rec.Payment), "$149.85");
        b->Recalculate();
        EXPECT_EQ(ShownOf(*b), ShownOf(shown));
    }
}

// A Half Monthly loan with a payment the user typed, as an earlier build
// saved it: that build took the payment field as the monthly payment and
// kept it so (a file it wrote of 10,000.00 at 6 % over 36 months, a typed
// 304.23, holds 304.23 in the loan record's payment and lines paying
// 152.12). Opened or got now, the field shows the half the lines pay,
// 304.23 / 2 = 152.115, paid in the whole cent 152.12, and Recalc keeps
// them paying it, not twice as much; saved again the loan keeps the
// monthly payment it was read with, 304.23 (two of the half payments,
// 304.24, would raise it by a cent at the first save).
TEST_F(AmortRoundTripBase, AHalfMonthlyLoanOfAnEarlierBuildPaysHalfItsMonthlyPayment)
{
    TbufFlexAmort made;
    BaseLoan(made);
    made.Acceleration = 1;
    made.ForcePayment = false;
    made.Rec.Payment = 152.12;
    made.Calculate();
    ASSERT_GT(made.Lines.size(), 60u);
    ASSERT_EQ(Cents(made.Lines[1].Pmt), "$152.12");
    // The bytes as the earlier build wrote them: its loan record's payment
    // the typed monthly one.
    std::vector<uint8_t> file = made.FileBytes();
    TAmortLoanRec earlier = made.LoanRecord();
    earlier.Payment = 304.23;
    const std::vector<uint8_t> record = earlier.Encode();
    std::copy(record.begin(), record.end(), file.begin() + AmoHeaderSize + TAmortAccountRec::ByteSize);

    TbufFlexAmort opened, got;
    ThroughFile(file, opened);
    ThroughDatabase(made.AccountRecord(), earlier, made.Lines, got);
    for (TbufFlexAmort* b : {&opened, &got}) {
        EXPECT_EQ(Cents(b->Rec.Payment), "$152.12");
        b->Recalculate();
        for (size_t k = 1; k + 1 < b->Lines.size(); ++k)
            ASSERT_EQ(Cents(b->Lines[k].Pmt), "$152.12") << "line " << k;
        EXPECT_EQ(ShownOf(*b), ShownOf(made));
        b->PrepareLoanRecord();
        EXPECT_EQ(Cents(b->LoanRecord().Payment), "$304.23");
    }
}

// ---- a line's notes under every method

// Another dBASE tool's notes on loan `loanNo`'s lines in Trans.dbf, as the
// README says such notes are kept: a comment on line 5, a client reference
// and a user on line 7, an escrow of 55.50 (111.00 held) and a flag on
// line 8.
void PutNotesIntoTrans(const std::string& folder, const std::string& loanNo)
{
    TDbfTable t(TransTable);
    t.DatabaseFolder = folder;
    t.Open();
    for (uint32_t record : t.VisibleRecords()) {
        t.GoToRecord(record);
        const int64_t line = t.GetInteger("TRANSNO");
        if (t.GetString("LOANNO") != loanNo || (line != 5 && line != 7 && line != 8))
            continue;
        t.Edit();
        if (line == 5)
            t.SetString("COMMENT", "Called about the escrow");
        if (line == 7) {
            t.SetString("CLIENTREF", "C-1047");
            t.SetString("USERID", "JD");
        }
        if (line == 8) {
            t.SetNumber("ESCROW", 55.50);
            t.SetNumber("ESCROWBAL", 111.00);
            t.SetInteger("TRANSFLAG", 3);
        }
        t.Post();
    }
}

// Each line's notes, in words: the three lines hold theirs, every other
// line none.
void ExpectNotes(const TFlexAmortRows& lines, const std::string& where)
{
    ASSERT_GT(lines.size(), 8u) << where;
    for (size_t k = 0; k < lines.size(); ++k) {
        const TFlexAmortRow& l = lines[k];
        EXPECT_EQ(l.Comment.str(), k == 5 ? "Called about the escrow" : "") << where << ", line " << k;
        EXPECT_EQ(l.ClientRef.str(), k == 7 ? "C-1047" : "") << where << ", line " << k;
        EXPECT_EQ(l.UserID.str(), k == 7 ? "JD" : "") << where << ", line " << k;
        EXPECT_EQ(l.Escrow, k == 8 ? 55.50 : 0) << where << ", line " << k;
        EXPECT_EQ(l.EscrowBal, k == 8 ? 111.00 : 0) << where << ", line " << k;
        EXPECT_EQ(l.TransFlag, k == 8 ? 3 : 0) << where << ", line " << k;
    }
}

// The lines of loan `loanNo` as Get reads them, into a fresh buffer as the
// window takes them, not yet recalculated.
void GetLoan(dbtest::Database& db, const std::string& loanNo, TbufFlexAmort& got)
{
    auto reader = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    TFlexAmortRows lines;
    reader->Attach(&account, &loan, amGet, &lines);
    ASSERT_TRUE(reader->tblAccntLoans.Locate(reader->tblAccntLoans.Compile("LOANNO = ?", {TDbfValue::FromUtf8(loanNo)})));
    reader->GetAccountAndLoan();
    EXPECT_EQ(KeepOneSchedule(lines, loan), "");
    got.LoanRecord() = loan;
    ASSERT_TRUE(got.UnpackLoanRecord());
    got.TakeLoadedLines(std::move(lines));
}

// Saves the buffer's loan as a new loan of John Smith's account.
void SaveAsNewLoan(dbtest::Database& db, TbufFlexAmort& b)
{
    b.PrepareLoanRecord();
    db.dm = db.Module();
    db.dm->Attach(&b.AccountRecord(), &b.LoanRecord(), amSave, &b.Lines);
    if (db.Rows(AccntsTable) == 0)
        db.AddAccount("Smith", "John");
    else
        ASSERT_TRUE(db.dm->tblAccnts.Locate(db.dm->tblAccnts.Compile("LASTNAME = 'Smith'")));
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    db.dm.reset();
}

// What the lines hold of what Trans.dbf keeps of them: their figures, to
// the cents its columns keep, and their notes.
std::vector<std::string> AsTheTableKeepsThem(const TFlexAmortRows& lines)
{
    std::vector<std::string> kept;
    for (const TFlexAmortRow& l : lines)
        kept.push_back(std::to_string(l.TransNo) + " " + AmortDateText(l.TransDate) + " " + Cents(l.Pmt) + " " +
                       Cents(l.ExtraPmt) + " " + Cents(l.Principal) + " " + Cents(l.Interest) + " " +
                       Cents(l.PrinBal) + " " + Cents(l.Advance) + " " + l.Comment.str() + "|" +
                       l.ClientRef.str() + "|" + l.UserID.str() + "|" + Cents(l.Escrow) + "|" +
                       Cents(l.EscrowBal) + "|" + std::to_string(l.TransFlag) + "|" + AmortDateText(l.DueDate));
    return kept;
}

struct NotesCase {
    const char* name;
    int method;
};

class AmortLineNotesRoundTrip : public AmortRoundTripBase, public ::testing::WithParamInterface<NotesCase> {};

// The loan of the table above under each method, saved to the database;
// another tool puts notes on three of its lines. Got and recalculated,
// opened from the case file it is saved to, saved to the database again
// and got again: every line comes back with its notes and the figures
// shown before; and what the window holds after Get is what the table
// holds, so the loan is rightly held as saved.
TEST_P(AmortLineNotesRoundTrip, EveryLineComesBackWithItsNotes)
{
    TbufFlexAmort typed;
    BaseLoan(typed);
    typed.Rec.Method.Select(GetParam().method);
    typed.Calculate();
    const Shown shown = ShownOf(typed);

    dbtest::Database db;
    SaveAsNewLoan(db, typed);
    PutNotesIntoTrans(db.Folder(), "1");

    TbufFlexAmort got;
    GetLoan(db, "1", got);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> inTheTable = AsTheTableKeepsThem(got.Lines);
    ExpectNotes(got.Lines, "got");
    got.Recalculate();
    ExpectNotes(got.Lines, "got, Recalc");
    EXPECT_EQ(ShownOf(got), shown) << "got";
    EXPECT_EQ(AsTheTableKeepsThem(got.Lines), inTheTable);

    TbufFlexAmort opened;
    opened.LoadFromBytes(got.FileBytes());
    opened.Recalculate();
    ExpectNotes(opened.Lines, "opened");
    EXPECT_EQ(ShownOf(opened), shown) << "opened";

    SaveAsNewLoan(db, opened);
    TbufFlexAmort again;
    GetLoan(db, "2", again);
    ASSERT_FALSE(HasFailure());
    again.Recalculate();
    ExpectNotes(again.Lines, "got again");
    EXPECT_EQ(ShownOf(again), shown) << "got again";
}

INSTANTIATE_TEST_SUITE_P(Methods, AmortLineNotesRoundTrip,
                         ::testing::Values(NotesCase{"Normal", 0}, NotesCase{"Canadian", 1},
                                           NotesCase{"FixedPrincipal", 2}, NotesCase{"InterestOnly", 3},
                                           NotesCase{"NoInterest", 4}, NotesCase{"RuleOf78s", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what is saved opens again

// 10,000.00 at 6 % over 36 months, Interest Only, calculated with Force
// Payment Calculation unticked (the payment left at 0 and solved): each
// month's interest is 10,000 x 0.06 / 12 = 50.00, so 35 payments of 50.00
// and a last of 10,050.00. Saved to a case file and to the database, it
// opens and is got as shown, and Calc there solves its payment again.
TEST_F(AmortRoundTripBase, AnInterestOnlyLoanCalculatedWithoutForcedPaymentsOpensAgain)
{
    TbufFlexAmort typed;
    BaseLoan(typed);
    typed.Rec.Method.Select(3);
    typed.ForcePayment = false;
    typed.Calculate();
    ASSERT_EQ(typed.Lines.size(), 37u);
    for (size_t k = 1; k < 36; ++k)
        ASSERT_EQ(Cents(typed.Lines[k].Pmt), "$50.00") << "line " << k;
    EXPECT_EQ(Cents(typed.Lines[36].Pmt), "$10,050.00");
    EXPECT_EQ(typed.WhyNotOpenedAgain(), "");
    const Shown shown = ShownOf(typed);

    TbufFlexAmort opened;
    opened.LoadFromBytes(typed.FileBytes());
    ASSERT_NO_THROW(opened.Recalculate());
    EXPECT_EQ(ShownOf(opened), shown) << "case file";
    ASSERT_NO_THROW(opened.Calculate());
    EXPECT_EQ(ShownOf(opened), shown) << "case file, Calc";

    typed.PrepareLoanRecord();
    TbufFlexAmort got;
    ThroughDatabase(typed.AccountRecord(), typed.LoanRecord(), typed.Lines, got);
    ASSERT_NO_THROW(got.Recalculate());
    EXPECT_EQ(ShownOf(got), shown) << "database";
    ASSERT_NO_THROW(got.Calculate());
    EXPECT_EQ(ShownOf(got), shown) << "database, Calc";
}

// A loan that would not open again is not saved, and says why: a state no
// window reaches (the interest-only periods beyond the term after the
// schedule was made), put there to stand for any such loan. The case file
// it would replace keeps its bytes, a new one is not made, and the
// database's save is refused before its window opens.
TEST_F(AmortRoundTripBase, ALoanThatWouldNotOpenAgainIsNotSaved)
{
    TbufFlexAmort b;
    BaseLoan(b);
    b.Calculate();
    const std::string before = (dir_.path() + "/loan.amo").toStdString();
    b.SaveToFile(before);
    const std::vector<uint8_t> kept = b.FileBytes();

    b.InterestOnlyPeriods = 40;
    const std::string why = "Interest-only periods: 0 to 35 for a 36-payment loan, not 40.";
    EXPECT_EQ(b.WhyNotOpenedAgain().substr(0, why.size()), why);
    for (const std::string& path : {before, (dir_.path() + "/new.amo").toStdString()}) {
        try {
            b.SaveToFile(path);
            ADD_FAILURE() << path << " saved";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).find("This loan cannot be saved as it stands"), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
    QFile file(QString::fromStdString(before));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), kept);
    EXPECT_FALSE(QFile::exists(dir_.path() + "/new.amo"));
    EXPECT_THROW(b.PrepareLoanRecord(), std::exception);
}

// ---- a balloon loan got from the database

// 100,000.00 at 8 % over 36 months with a balloon of 30,000.00 on payment
// 36: 35 payments of 2,454.09 (the cent nearer the balloon) and a balloon
// line paying the 29,999.91 they leave. Loans.DBF keeps the balloon's
// period, not its amount: the loan got has the balloon its line paid,
// 29,999.91, never 0.00, and shows the lines it was saved with.
TEST_F(AmortRoundTripBase, ABalloonLoanGotHasTheBalloonItsLinePaid)
{
    TbufFlexAmort typed;
    BaseLoan(typed);
    kBalloon.set(typed);
    typed.Calculate();
    ASSERT_EQ(Cents(typed.Lines[1].Pmt), "$2,454.09");
    ASSERT_EQ(Cents(typed.Lines[36].Pmt), "$29,999.91");
    typed.PrepareLoanRecord();
    TbufFlexAmort got;
    ThroughDatabase(typed.AccountRecord(), typed.LoanRecord(), typed.Lines, got);
    EXPECT_EQ(Cents(got.BalloonAmount.ToDouble()), "$29,999.91");
    EXPECT_EQ(Cents(got.LoanRecord().BalloonAmount), "$29,999.91");
    got.Recalculate();
    EXPECT_EQ(ShownOf(got), ShownOf(typed));
    // Calc makes the same schedule of it.
    got.Calculate();
    EXPECT_EQ(ShownOf(got), ShownOf(typed));
}

// The rate 9 % from line 13 and Recalc: the payments from line 14 are
// solved again over the 23 left, in the cent whose schedule ends nearer
// the balloon, as Calc chose 2,454.09. Row by row in Python decimal (each
// month's interest the balance x rate / 12 to the cent; line 13 still
// accrues at 8 %, leaving 75,810.94): 2,500.98 a month leaves a last line
// of 30,000.10, 2,500.99 one of 29,999.86. The loan typed, whose balloon is
// 30,000.00, pays 2,500.98 (0.10 from it, where 29,999.86 is 0.14); the
// loan got, whose balloon is the 29,999.91 its line paid, pays 2,500.99
// (0.05 from it, where 30,000.10 is 0.19): each leaves its own balloon
// nearest. Opened from a case file, which keeps the amount, the loan is
// the typed one.
TEST_F(AmortRoundTripBase, ABalloonLoanGotAndReSolvedLeavesItsBalloon)
{
    auto nineFrom13 = [](TbufFlexAmort& b) {
        const TFlexAmortRows before = b.Lines;
        for (size_t k = 13; k < b.Lines.size(); ++k)
            b.Lines[k].Rate = b.Lines[k].AccrualRt = 9;
        b.TakeEdits(before);
        b.Recalculate();
    };
    auto expect = [](const TbufFlexAmort& b, const char* payment, const char* last, const std::string& where) {
        ASSERT_EQ(b.Lines.size(), 37u) << where;
        EXPECT_EQ(Cents(b.Lines[13].Pmt), "$2,454.09") << where;
        EXPECT_EQ(Cents(b.Lines[13].PrinBal), "$75,810.94") << where;
        for (size_t k = 14; k < 36; ++k)
            ASSERT_EQ(Cents(b.Lines[k].Pmt), payment) << where << ", line " << k;
        EXPECT_EQ(Cents(b.Lines[36].Pmt), last) << where;
    };
    TbufFlexAmort typed;
    BaseLoan(typed);
    kBalloon.set(typed);
    typed.Calculate();
    const std::vector<uint8_t> file = typed.FileBytes();
    typed.PrepareLoanRecord();
    TbufFlexAmort got, opened;
    ThroughDatabase(typed.AccountRecord(), typed.LoanRecord(), typed.Lines, got);
    got.Recalculate();
    opened.LoadFromBytes(file);
    opened.Recalculate();
    nineFrom13(typed);
    nineFrom13(got);
    nineFrom13(opened);
    expect(typed, "$2,500.98", "$30,000.10", "typed");
    expect(opened, "$2,500.98", "$30,000.10", "opened");
    expect(got, "$2,500.99", "$29,999.86", "got");
}

// A balloon solved from a payment given (2,454.09, the balloon left at 0)
// is solved again in the loan got, as in the loan typed: its balloon stays
// to be solved, so Calc keeps the payment given rather than solve one for
// a balloon.
TEST_F(AmortRoundTripBase, ABalloonSolvedFromAGivenPaymentIsSolvedAgainWhenGot)
{
    TbufFlexAmort typed;
    BaseLoan(typed);
    kBalloon.set(typed);
    typed.BalloonAmount = Currency();
    typed.Rec.Payment = 2454.09;
    typed.Calculate();
    ASSERT_EQ(Cents(typed.Lines[36].Pmt), "$29,999.91");
    typed.PrepareLoanRecord();
    TbufFlexAmort got;
    ThroughDatabase(typed.AccountRecord(), typed.LoanRecord(), typed.Lines, got);
    EXPECT_EQ(got.BalloonAmount.Raw(), 0);
    got.Calculate();
    EXPECT_EQ(ShownOf(got), ShownOf(typed));
}

// A loan without a balloon got into a window that held a balloon loan has
// no balloon: never the one of the loan held before.
TEST_F(AmortRoundTripBase, ALoanGotHasNoBalloonOfTheLoanHeldBefore)
{
    TbufFlexAmort plain;
    BaseLoan(plain);
    plain.Calculate();
    plain.PrepareLoanRecord();
    dbtest::Database db;
    db.account = plain.AccountRecord();
    db.loan = plain.LoanRecord();
    db.lines = plain.Lines;
    db.Attach(amSave);
    db.AddAccount("Smith", "John");
    db.dm->NewLoan();
    db.dm->SaveAccountAndLoan();
    auto reader = db.Module();
    TAmortAccountRec account;
    TAmortLoanRec loan;
    loan.BalloonAmount = 30000;  // the window's loan before the Get
    TFlexAmortRows lines;
    reader->Attach(&account, &loan, amGet, &lines);
    reader->Execute();
    EXPECT_EQ(loan.BalloonAmount, 0);
}

} // namespace
} // namespace kelro
