// Whether a change of the loan settings moves a figure of the loan, weighed
// the quick way (one Calc where it tells), against the long way: the loan
// calculated and recalculated under the settings before and after, every
// line, total, amount financed, total of payments and APR with the count of
// its first payment, as the window, the statement and APR Detail show
// them. Every setting to every other value it takes, for loans where
// different settings act (points, a long and a short first period, payments
// on weekends and month ends, twice-monthly payments, Rule of 78's, a
// balloon, a payment typed), with lines as Calc made them, recalculated
// with an extra payment or a skipped payment, or edited and waiting for
// Recalc.
//
// And the copy the weighing calculates on: every field of the loan record
// (the loan's terms, settings and choices as saved) is the original's.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "amortization/amort_buffer.h"
#include "amortization/amort_loan_edits.h"
#include "tests/amortization/amort_test_loan.h"
#include "engine/core/global_types.h"
#include "engine/dates/clock.h"
#include "shell/settings_store.h"

namespace kelro {
namespace {

TStDate D(int d, int m, int y) { return DMYtoStDate(d, m, y); }

// ---- the long way

// All the user is shown of the loan once it is calculated (Calc) or its
// lines recalculated (Recalc) under the settings, or why it failed.
struct TShownLoan {
    std::string Failure;
    TFlexAmortRows Lines;
    double Amount = 0, Payment = 0;
    float Rate = 0;
    uint16_t Periods = 0;
    std::array<int64_t, 11> Money{};
    std::array<int32_t, 6> Counts{};
    double Fraction = 0;
    double Financed = 0, TotalOfPayments = 0;
    long double Apr = 0;
    std::string AprFailure;
    int32_t AprUnits = 0, AprOddDays = 0;
    double AprFraction = 0;
    bool AprEven = true;

    bool operator==(const TShownLoan&) const = default;
};

TShownLoan ShownUnder(const TbufFlexAmort& b, const TLoanSettings& settings, const TFlexAmortRows* recalculate)
{
    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, settings);
    TbufFlexAmort& c = *copy;
    TShownLoan s;
    try {
        if (recalculate) {
            c.Lines = *recalculate;
            c.Recalculate();
        } else {
            c.Calculate();
        }
    } catch (const std::exception& e) {
        s.Failure = e.what();
        return s;
    }
    s.Lines = c.Lines;
    s.Amount = c.Rec.Amount;
    s.Payment = c.Rec.Payment;
    s.Rate = c.Rec.Rate;
    s.Periods = c.Rec.Periods;
    s.Money = {c.LevelPayment.Raw(),   c.FirstPayment.Raw(),   c.LastPayment.Raw(),    c.TotalPayments.Raw(),
               c.TotalPrincipal.Raw(), c.TotalInterest.Raw(),  c.FinalInterest.Raw(), c.FinalPrincipal.Raw(),
               c.FinalPayment.Raw(),   c.PointsAmount.Raw(),   c.OddDaysInterest.Raw()};
    s.Counts = {c.LastPaymentDate,    c.LastPaymentNumber, c.OddDays, c.PeriodsToFirstPayment,
                c.DaysToFirstPayment, c.LoanDays};
    s.Fraction = c.FractionToFirstPayment;
    s.Financed = c.AmountFinanced();
    s.TotalOfPayments = c.TotalOfPayments();
    try {
        c.CalculateAPR();
        s.Apr = c.APR;
        s.AprUnits = c.AprUnitPeriodsToFirst;
        s.AprOddDays = c.AprOddDays;
        s.AprFraction = c.AprFractionToFirst;
        s.AprEven = c.AprEvenlySpaced;
    } catch (const std::exception& e) {
        s.AprFailure = e.what();
    }
    return s;
}

// The loan shows anything else under `to`: what Calc builds, or what Recalc
// makes of the lines.
bool MovesTheLongWay(const TbufFlexAmort& b, const TLoanSettings& from, const TLoanSettings& to)
{
    return !(ShownUnder(b, from, nullptr) == ShownUnder(b, to, nullptr)) ||
           !(ShownUnder(b, from, &b.Lines) == ShownUnder(b, to, &b.Lines));
}

// ---- the loans

struct LoanCase {
    const char* Name;
    std::function<void(TbufFlexAmort&)> Variant;
};

void PrintTo(const LoanCase& c, std::ostream* os) { *os << c.Name; }

void TwiceMonthly(TbufFlexAmort& b)
{
    b.Rec.PaymentPeriod.ItemIndex = pfTwiceMonthly - 1;
    b.Rec.Periods = 72;
    b.Rec.FirstPaymentDate = D(15, 1, 2024);
}

const LoanCase kLoans[] = {
    {"Plain", [](TbufFlexAmort&) {}},
    {"Points", [](TbufFlexAmort& b) { b.Rec.Points = 2; }},
    {"LongFirstPeriod", [](TbufFlexAmort& b) { b.Rec.OriginationDate = D(10, 12, 2023); }},
    {"ShortFirstPeriod", [](TbufFlexAmort& b) { b.Rec.OriginationDate = D(20, 1, 2024); }},
    // 1 June 2024 is a Saturday, and so are other 1sts after it.
    {"PaymentsOnWeekends",
     [](TbufFlexAmort& b) {
         b.Rec.OriginationDate = D(1, 5, 2024);
         b.Rec.FirstPaymentDate = D(1, 6, 2024);
     }},
    {"OnMonthEnds",
     [](TbufFlexAmort& b) {
         b.Rec.OriginationDate = D(29, 1, 2024);
         b.Rec.FirstPaymentDate = D(29, 2, 2024);
     }},
    {"TwiceMonthly", TwiceMonthly},
    {"RuleOf78s", [](TbufFlexAmort& b) { b.Rec.Method.ItemIndex = amRule78; }},
    {"Balloon",
     [](TbufFlexAmort& b) {
         b.BalloonPeriod = 36;
         b.BalloonAmount = Currency::FromDouble(3000);
     }},
    {"PaymentTyped",
     [](TbufFlexAmort& b) {
         b.Rec.Payment = 320;
         b.ForcePayment = false;
     }},
};

// What the lines on show are when the settings change.
struct StateCase {
    const char* Name;
    TLinesOnShow Shown;
    // The edit of the lines (none for Calc's own), recalculated or not.
    std::function<void(TFlexAmortRows&)> Edit;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.Name; }

void Extra5(TFlexAmortRows& lines) { lines[5].ExtraPmt = 1000; }
void Skip5(TFlexAmortRows& lines)
{
    lines[5].Pmt = 0;
    lines[5].CalcPmt = false;
}

const StateCase kStates[] = {
    {"AsCalcMadeThem", TLinesOnShow::Calculation, nullptr},
    {"RecalculatedWithAnExtraPayment", TLinesOnShow::Recalculated, Extra5},
    {"RecalculatedWithASkippedPayment", TLinesOnShow::Recalculated, Skip5},
    {"WaitingWithAnExtraPayment", TLinesOnShow::Waiting, Extra5},
    {"WaitingWithASkippedPayment", TLinesOnShow::Waiting, Skip5},
};

// Every setting to every value it takes but the one it has.
std::vector<std::pair<std::string, TLoanSettings>> EveryOtherSetting(const TLoanSettings& from)
{
    std::vector<std::pair<std::string, TLoanSettings>> out;
    auto each = [&](const char* name, uint8_t TLoanSettings::*field, int lo, int hi) {
        for (int v = lo; v <= hi; ++v) {
            if (from.*field == v)
                continue;
            TLoanSettings to = from;
            to.*field = static_cast<uint8_t>(v);
            out.push_back({std::string(name) + " " + std::to_string(v), to});
        }
    };
    each("RateBasis", &TLoanSettings::RateBasis, 0, 5);
    each("Acceleration", &TLoanSettings::Acceleration, 0, 2);
    each("PointsPaidHow", &TLoanSettings::PointsPaidHow, 1, 3);
    each("TwiceMonthlyRule", &TLoanSettings::TwiceMonthlyRule, 0, 12);
    each("WeekendAdjust", &TLoanSettings::WeekendAdjust, 0, 3);
    each("LastPeriodAdjust", &TLoanSettings::LastPeriodAdjust, 0, 2);
    each("LastDayOfMonth", &TLoanSettings::LastDayOfMonth, 0, 1);
    each("OddDaysPaidWhen", &TLoanSettings::OddDaysPaidWhen, 0, 3);
    each("OddDaysCalc", &TLoanSettings::OddDaysCalc, 0, 5);
    each("ShortPeriodPaidHow", &TLoanSettings::ShortPeriodPaidHow, 0, 2);
    each("ShortPeriodCalc", &TLoanSettings::ShortPeriodCalc, 1, 3);
    TLoanSettings us = from;
    us.USRule = !from.USRule;
    out.push_back({"USRule", us});
    return out;
}

class LoanWeighing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<ScopedSettingsStore>(dir_.path());
        SetTodayProvider([] { return D(15, 1, 2024); });
    }
    void TearDown() override
    {
        SetTodayProvider({});
        settings_.reset();
    }

    // 10,000.00 at 6 % over 36 monthly payments from 1 February 2024, the
    // payment solved, with the settings a new window starts with.
    static void Loan(TbufFlexAmort& b)
    {
        amort_test::MonthlyLoan(b, 10000, 6, 36);
        b.LastDayOfMonth = 1;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScopedSettingsStore> settings_;
};

class SettingsWeighing : public LoanWeighing,
                         public ::testing::WithParamInterface<std::tuple<LoanCase, StateCase>> {};

TEST_P(SettingsWeighing, AgreesWithTheLongWay)
{
    const auto& [loan, state] = GetParam();
    TbufFlexAmort b;
    Loan(b);
    loan.Variant(b);
    b.Calculate();
    ASSERT_GT(b.Lines.size(), 6u);
    if (state.Edit) {
        const TFlexAmortRows before = b.Lines;
        state.Edit(b.Lines);
        b.TakeEdits(before);
        if (state.Shown == TLinesOnShow::Recalculated) {
            try {
                b.Recalculate();
            } catch (const std::exception& e) {
                GTEST_SKIP() << "the loan takes no such edit: " << e.what();
            }
        }
    }
    const TFlexAmortRows shown = b.Lines;
    const TLoanSettings from = TLoanSettings::Of(b);
    int moved = 0, kept = 0;
    for (const auto& [name, to] : EveryOtherSetting(from)) {
        SCOPED_TRACE(name);
        const bool moves = SettingsMoveFigures(b, from, to, state.Shown);
        EXPECT_EQ(moves, MovesTheLongWay(b, from, to));
        (moves ? moved : kept) += 1;
        // A side calculation: the buffer's lines and settings stay.
        ASSERT_EQ(b.Lines, shown);
        ASSERT_EQ(TLoanSettings::Of(b), from);
    }
    // Each loan has settings of both kinds (the rate basis moves every one).
    EXPECT_GT(moved, 0);
}

INSTANTIATE_TEST_SUITE_P(Each, SettingsWeighing,
                         ::testing::Combine(::testing::ValuesIn(kLoans), ::testing::ValuesIn(kStates)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::get<1>(info.param).Name;
                         });

// ---- the copy

// A loan record whose every byte the buffer takes is other than a new
// buffer's: read from a pattern of bytes, its codes and dates then put in
// range. A field added to the record (and so to what a save keeps) comes
// with a value of the pattern's.
TAmortLoanRec EveryFieldSet()
{
    std::vector<uint8_t> bytes(TAmortLoanRec::ByteSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0x21 + i % 13);
    TAmortLoanRec r = TAmortLoanRec::Decode(bytes);
    r.Amount = 12345.67;
    r.Periods = 48;
    r.Rate = 7.25f;
    r.Payment = 300;
    r.OriginationDate = D(10, 12, 2023);
    r.FirstPaymentDate = D(1, 2, 2024);
    r.PaymentFrequency = 6;
    r.CompoundingCode = 7;
    r.Points = 1.5f;
    r.MethodCode = amCanadian;
    r.RateBasis = 3;
    r.Advance = 0;
    r.Acceleration = 2;
    r.PointsPaidHow = 3;
    r.TwiceMonthlyRule = 4;
    r.WeekendAdjust = 2;
    r.LastPeriodAdjust = 2;
    r.USRule = 1;
    r.LastDayOfMonth = 0;
    r.OddDaysPaidWhen = 3;
    r.OddDaysCalc = 4;
    r.ShortPeriodPaidHow = 2;
    r.ShortPeriodCalc = 1;
    r.InterestOnlyPeriods = 6;
    r.BalloonPeriod = 48;
    r.OneTimeFees = 250;
    r.BalloonAmount = 2500;
    r.ForcePayment = 0;
    r.RecalcAfterZeroPmt = 1;
    r.OptimizePayments = 1;
    r.LineCount = 0;
    return r;
}

// The record's figures of the last calculation, which a calculation of the
// copy works out anew, cleared.
TAmortLoanRec TermsOf(const TbufFlexAmort& b)
{
    TAmortLoanRec r;
    b.FillLoanTerms(r);
    r.TotalPayments = r.OddDaysInterest = r.PointsAmount = r.FractionToFirstPayment = 0;
    r.OddDays = r.DaysToFirstPayment = r.PeriodsToFirstPayment = r.LoanDays = 0;
    return r;
}

TEST_F(LoanWeighing, TheCopyHoldsEveryFieldOfTheLoanRecord)
{
    TbufFlexAmort b;
    b.LoanRecord() = EveryFieldSet();
    ASSERT_EQ(TbufFlexAmort::CheckLoanRecord(b.LoanRecord()), "");
    ASSERT_TRUE(b.UnpackLoanRecord());
    b.YearEnding = 6;
    b.SolvedUnknown = TbufFlexAmort::suRate;
    const TbufFlexAmort fresh;
    ASSERT_NE(TermsOf(b).Encode(), TermsOf(fresh).Encode());

    const std::unique_ptr<TbufFlexAmort> copy = CopyOfTheLoan(b, TLoanSettings::Of(b));
    EXPECT_EQ(TermsOf(*copy).Encode(), TermsOf(b).Encode());
    EXPECT_EQ(copy->YearEnding, 6);
    EXPECT_EQ(copy->SolvedUnknown, TbufFlexAmort::suRate);
    // The settings are the ones given, all else the loan's.
    TLoanSettings other = TLoanSettings::Of(b);
    other.RateBasis = 0;
    EXPECT_EQ(TLoanSettings::Of(*CopyOfTheLoan(b, other)), other);
    // Solving again, the copy leaves the input solved at 0 and no other.
    const std::unique_ptr<TbufFlexAmort> again = CopyOfTheLoan(b, TLoanSettings::Of(b), true);
    EXPECT_EQ(again->Rec.Rate, 0);
    EXPECT_EQ(again->Rec.Amount, b.Rec.Amount);
    EXPECT_EQ(again->Rec.Payment, b.Rec.Payment);
    EXPECT_EQ(again->Rec.Periods, b.Rec.Periods);
}

} // namespace
} // namespace kelro
