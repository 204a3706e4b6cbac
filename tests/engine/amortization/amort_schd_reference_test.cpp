// The simple schedule's rows against a reference build that does everything
// the plain way, row by row: every row converts the annual rate to the
// periodic and daily rates afresh and takes its interest from TequFV, as the
// rows are described. The schedule converts the rate once per build and keeps
// its growth factor; on a few hundred random loans of every kind both must
// give the same rows, bit for bit, and the same results.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/amortization/amort_schd.h"
#include "engine/core/global_types.h"
#include "engine/core/round_to.h"

using namespace kelro;

namespace {

enum Kind { kNormal, kCanadian, kInterestOnly, kFixedPrincipal, kRule78 };

struct SimpleLoan {
    Kind kind = kNormal;
    uint16_t term = 12;
    uint8_t frequency = 6, compounding = 6, rateBasis = 0, feesHow = 2, lastPeriodAdjust = 1;
    double amount = 10000, payment = 888.49, fees = 0;
    float rate = 0.12f;
    bool advance = false, usRule = false;
};

// The rows as the reference build makes them, with the results it leaves.
struct ReferenceBuild {
    std::vector<TSimpleAmortRow> rows;
    int32_t lastPeriod = 0, lastYear = 0;
    double totalInterest = 0, unadjusted = 0;
};

class ReferenceSchedule {
public:
    explicit ReferenceSchedule(const SimpleLoan& l) : l_(l) {}

    ReferenceBuild Build()
    {
        ReferenceBuild out;
        switch (l_.kind) {
        case kNormal:
        case kCanadian: Normal(out); break;
        case kInterestOnly: InterestOnly(out); break;
        case kFixedPrincipal: FixedPrincipal(out); break;
        case kRule78: Rule78(out); break;
        }
        out.lastYear = out.rows.back().Year;
        out.unadjusted = out.rows.back().Balance;
        Finish(out);
        return out;
    }

private:
    SimpleLoan l_;
    TequRate rate_;
    TequFV fv_;

    TSimpleAmortRow InitRow()
    {
        TSimpleAmortRow row;
        row.Payment = l_.payment;
        row.Amount = 0;
        // The single-precision rate stands for the decimal typed.
        row.AnnualRate = WidenSingle(l_.rate);
        row.PeriodicRate = rate_.PeriodicRate(l_.frequency, l_.compounding, row.AnnualRate, l_.rateBasis);
        row.DailyRate = rate_.PeriodicRate(pfDaily, l_.compounding, row.AnnualRate, l_.rateBasis);
        return row;
    }

    long double PeriodInterest(const TSimpleAmortRow& prev, TSimpleAmortRow& row)
    {
        if (row.AnnualRate == 0)
            return 0;
        if (l_.compounding >= 1 && l_.compounding <= kCompoundSimple) {
            row.PeriodicRate = rate_.PeriodicRate(l_.frequency, l_.compounding, row.AnnualRate, l_.rateBasis);
            row.DailyRate = row.PeriodicRate;
            fv_.LumpFV(1, l_.compounding == kCompoundSimple, static_cast<double>(row.PeriodicRate), prev.Balance);
        } else {
            // Without dates Actual/Actual years are 365 days, as its rates are.
            const uint8_t basis = l_.rateBasis == rbActualActual ? rbActual365 : l_.rateBasis;
            const long double years = TequRate::PeriodsToYears(1, l_.frequency, basis);
            fv_.ContinuousFV(static_cast<double>(row.AnnualRate), years, prev.Balance);
        }
        return fv_.Interest;
    }

    int16_t YearOf(int32_t period) const { return static_cast<int16_t>(period / PaymentsPerYear[l_.frequency]); }

    static void Accumulate(const TSimpleAmortRow* prev, TSimpleAmortRow& row)
    {
        row.CumPayment = (prev ? prev->CumPayment : 0) + row.Payment;
        row.CumPrincipal = (prev ? prev->CumPrincipal : 0) + row.Principal;
        row.CumInterest = (prev ? prev->CumInterest : 0) + row.Interest;
    }

    void Normal(ReferenceBuild& out)
    {
        auto& rows = out.rows;
        for (;;) {
            TSimpleAmortRow row = InitRow();
            TSimpleAmortRow opening;
            const TSimpleAmortRow* prev = nullptr;
            if (!rows.empty()) {
                prev = &rows.back();
                row.Period = prev->Period + 1;
                row.Balance = prev->Balance;
                row.Interest = 0;
            } else {
                row.Period = 1;
                row.Balance = l_.amount;
                row.Amount = l_.amount;
                row.Interest = 0;
                if (l_.feesHow == kFeesWithFirstPayment) {
                    row.Interest = l_.fees;
                    row.Payment += l_.fees;
                } else {
                    row.Balance += l_.fees;
                }
                if (!l_.advance) {
                    opening = row;
                    prev = &opening;
                }
            }
            row.Year = YearOf(row.Period);
            if (prev)
                row.Interest += static_cast<double>(PeriodInterest(*prev, row));
            row.Principal = row.Payment - row.Interest;
            if (prev) {
                row.Balance = prev->Balance + row.Interest - row.Payment;
                Accumulate(prev, row);
            } else {
                row.Balance = row.Balance + row.Interest - row.Payment;
                Accumulate(nullptr, row);
            }
            rows.push_back(row);
            if (row.Period == l_.term || row.Balance <= 0)
                break;
        }
        out.totalInterest = rows.back().CumInterest;
    }

    void InterestOnly(ReferenceBuild& out)
    {
        auto& rows = out.rows;
        for (;;) {
            TSimpleAmortRow row = InitRow();
            const bool first = rows.empty();
            TSimpleAmortRow prev;
            if (first) {
                row.Period = 1;
                row.Balance = l_.amount;
                prev = row;
            } else {
                prev = rows.back();
                row.Period = prev.Period + 1;
            }
            row.Year = YearOf(row.Period);
            row.Interest = static_cast<double>(PeriodInterest(prev, row));
            row.Payment = row.Interest;
            row.Principal = 0;
            row.Balance = prev.Balance;
            Accumulate(first ? nullptr : &prev, row);
            rows.push_back(row);
            if (row.Period == l_.term)
                break;
        }
    }

    void FixedPrincipal(ReferenceBuild& out)
    {
        const double fixed = static_cast<double>(RoundTo(MoneyDecimals, l_.amount / l_.term));
        auto& rows = out.rows;
        for (;;) {
            TSimpleAmortRow row = InitRow();
            const bool first = rows.empty();
            TSimpleAmortRow prev;
            if (first) {
                row.Period = 1;
                row.Balance = l_.amount;
                prev = row;
            } else {
                prev = rows.back();
                row.Period = prev.Period + 1;
            }
            row.Year = YearOf(row.Period);
            row.Interest = static_cast<double>(PeriodInterest(prev, row));
            row.Principal = fixed;
            row.Payment = fixed + row.Interest;
            row.Balance = prev.Balance + row.Interest - row.Payment;
            Accumulate(first ? nullptr : &prev, row);
            rows.push_back(row);
            if (row.Period == l_.term || row.Balance <= 0)
                break;
        }
    }

    void Rule78(ReferenceBuild& out)
    {
        auto& rows = out.rows;
        const long double financeCharge = static_cast<long double>(l_.term) * l_.payment - l_.amount;
        const long double digits = static_cast<long double>(l_.term) * (l_.term + 1) / 2;
        for (;;) {
            TSimpleAmortRow row = InitRow();
            const TSimpleAmortRow* prev = rows.empty() ? nullptr : &rows.back();
            row.Period = prev ? prev->Period + 1 : 1;
            const double opening = prev ? prev->Balance : l_.amount;
            row.Year = YearOf(row.Period);
            row.Interest = static_cast<double>((l_.term - row.Period + 1) * financeCharge / digits);
            row.Principal = row.Payment - row.Interest;
            row.Balance = opening + row.Interest - row.Payment;
            Accumulate(prev, row);
            rows.push_back(row);
            if (row.Period == l_.term || row.Balance <= 0)
                break;
        }
    }

    void Finish(ReferenceBuild& out)
    {
        TSimpleAmortRow& last = out.rows.back();
        out.lastPeriod = last.Period;
        if (l_.lastPeriodAdjust == lpNoAdjustment || std::fabs(last.Balance) < 0.01 - 1e-9)
            return;
        const double b = last.Balance;
        if (b > 0 && l_.lastPeriodAdjust == lpReduceInterest) {
            last.Interest -= b;
            last.Principal += b;
            last.CumInterest -= b;
            last.CumPrincipal += b;
        } else {
            last.Payment += b;
            last.Principal += b;
            last.CumPayment += b;
            last.CumPrincipal += b;
        }
        last.Balance = 0;
    }
};

std::unique_ptr<TschSimpleBaseAmort> Schedule(Kind kind)
{
    switch (kind) {
    case kCanadian: return std::make_unique<TschSimpleCanadianAmort>();
    case kInterestOnly: return std::make_unique<TschSimpleIntOnlyAmort>();
    case kFixedPrincipal: return std::make_unique<TschSimpleFixPrinAmort>();
    case kRule78: return std::make_unique<TschSimpleRules78Amort>();
    default: return std::make_unique<TschSimpleNormalAmort>();
    }
}

SimpleLoan RandomLoan(std::mt19937& rng, Kind kind)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SimpleLoan l;
    l.kind = kind;
    l.frequency = static_cast<uint8_t>(pick(1, 10));
    l.compounding = static_cast<uint8_t>(pick(0, 11));
    if (kind == kCanadian) {
        l.frequency = 6;
        l.compounding = 9;
    }
    l.rateBasis = static_cast<uint8_t>(pick(0, 5));
    l.term = static_cast<uint16_t>(pick(1, l.frequency <= 3 ? 1500 : 480));
    l.amount = pick(100, 400000) + pick(0, 99) / 100.0;
    l.rate = pick(0, 2500) / 10000.0f;
    // A payment around the level payment at the nominal periodic rate: short
    // of it, so the term ends with a balance, or above it, so the loan is
    // paid early and the last row overpays.
    const double i = l.rate / std::max(PaymentsPerYear[l.frequency], 1);
    const double level = i > 0 ? l.amount * i / (1 - std::pow(1 + i, -l.term)) : l.amount / l.term;
    l.payment = std::round(level * pick(80, 140)) / 100.0;
    l.advance = pick(0, 1) == 1;
    l.feesHow = static_cast<uint8_t>(pick(0, 3));
    l.fees = pick(0, 3) == 0 ? pick(0, 50000) / 100.0 : 0;
    l.lastPeriodAdjust = static_cast<uint8_t>(pick(0, 2));
    l.usRule = pick(0, 4) == 0 && l.frequency <= l.compounding;
    return l;
}

class SimpleReference : public ::testing::TestWithParam<Kind> {};

TEST_P(SimpleReference, RowsMatchTheReferenceBuild)
{
    std::mt19937 rng(7000 + GetParam());
    for (int k = 0; k < 120; ++k) {
        const SimpleLoan l = RandomLoan(rng, GetParam());
        SCOPED_TRACE(testing::Message() << "loan " << k << " term " << l.term << " frequency " << int(l.frequency)
                                        << " compounding " << int(l.compounding) << " basis " << int(l.rateBasis));
        auto s = Schedule(l.kind);
        s->SetParameters(l.term, l.frequency, l.amount, l.payment, l.rate, l.compounding, 0, l.advance, l.rateBasis,
                         l.feesHow, l.lastPeriodAdjust, l.usRule, l.fees);
        s->Calculate();
        std::vector<TSimpleAmortRow> rows;
        s->CopyTo(&rows);
        const ReferenceBuild want = ReferenceSchedule(l).Build();
        ASSERT_EQ(rows.size(), want.rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            const TSimpleAmortRow& a = rows[r];
            const TSimpleAmortRow& b = want.rows[r];
            const bool same = a.Year == b.Year && a.Period == b.Period && a.Payment == b.Payment &&
                              a.Amount == b.Amount && a.Principal == b.Principal && a.Interest == b.Interest &&
                              a.Balance == b.Balance && a.AnnualRate == b.AnnualRate &&
                              a.PeriodicRate == b.PeriodicRate && a.DailyRate == b.DailyRate &&
                              a.CumPayment == b.CumPayment && a.CumPrincipal == b.CumPrincipal &&
                              a.CumInterest == b.CumInterest;
            if (!same) {
                ADD_FAILURE() << "row " << r << " differs: balance " << a.Balance << " / " << b.Balance
                              << ", interest " << a.Interest << " / " << b.Interest;
                break;
            }
        }
        EXPECT_EQ(s->LastPeriod, want.lastPeriod);
        EXPECT_EQ(s->LastYear, want.lastYear);
        EXPECT_EQ(s->UnadjustedFinalBalance, want.unadjusted);
        if (l.kind == kNormal || l.kind == kCanadian) {
            EXPECT_EQ(s->TotalInterest, want.totalInterest);
        }
    }
}

std::string KindName(const testing::TestParamInfo<Kind>& info)
{
    static const char* const kNames[] = {"normal", "canadian", "interest_only", "fixed_principal", "rule78"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Kinds, SimpleReference,
                         ::testing::Values(kNormal, kCanadian, kInterestOnly, kFixedPrincipal, kRule78), KindName);

} // namespace
