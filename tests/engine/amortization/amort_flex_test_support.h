#pragma once
// Shared set-up of the dated amortization schedule tests: a loan described by
// named fields (instead of the 28 positional arguments), and the checks every
// schedule must pass whatever its settings.
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "engine/amortization/amort_flex_methods.h"
#include "engine/dates/st_date.h"

namespace kelro::flextest {

inline TStDate D(int year, int month, int day) { return DMYtoStDate(day, month, year); }

struct Loan {
    int32_t term = 12;
    TStDate origination = D(2025, 1, 15);
    TStDate first = D(2025, 2, 15);
    double amount = 10000;
    double payment = 0;
    double rate = 12;
    int32_t balloonPeriod = 0;
    double balloonAmount = 0;
    int32_t interestOnly = 0;
    double points = 0;
    uint8_t frequency = 6;
    uint8_t compounding = 6;
    uint8_t method = 0;
    uint8_t rateBasis = 0;
    uint8_t acceleration = 0;
    uint8_t lastPeriodAdjust = 1;
    uint8_t weekendAdjust = 0;
    uint8_t lastDayOfMonth = 0;
    uint8_t oddDaysCalc = 0;
    uint8_t oddDaysPaidWhen = 0;
    uint8_t pointsPaidHow = 0;
    uint8_t shortPeriodCalc = 0;
    uint8_t shortPeriodPaidHow = 0;
    uint8_t twiceMonthlyRule = 0;
    uint8_t usRule = 0;
    bool forcePayment = false;
    bool optimizePayments = false;
    bool recalcAfterZeroPmt = false;
};

inline bool Apply(TschFlexAmort& s, const Loan& l)
{
    return s.SetParameters(l.term, l.origination, Currency::FromDouble(l.amount), Currency::FromDouble(l.payment), l.rate,
                    l.first, l.balloonPeriod, Currency::FromDouble(l.balloonAmount), l.interestOnly, l.points,
                    l.frequency, l.compounding, l.method, l.rateBasis, l.acceleration, l.lastPeriodAdjust,
                    l.weekendAdjust, l.lastDayOfMonth, l.oddDaysCalc, l.oddDaysPaidWhen, l.pointsPaidHow,
                    l.shortPeriodCalc, l.shortPeriodPaidHow, l.twiceMonthlyRule, l.usRule, l.forcePayment,
                    l.optimizePayments, l.recalcAfterZeroPmt);
}

// A schedule of the loan's method with its parameters set (not calculated).
inline std::unique_ptr<TschFlexAmort> Configured(const Loan& l)
{
    auto s = TschFlexAmort::Create(l.method);
    Apply(*s, l);
    return s;
}

inline std::unique_ptr<TschFlexAmort> Calculated(const Loan& l)
{
    auto s = Configured(l);
    s->Calculate();
    return s;
}

inline double Money(Currency c) { return c.ToDouble(); }

// What holds on every schedule: rows numbered by position, dates rising, the
// balance chain, principal + interest = payment, running totals, the result
// fields taken from the last row, and (with a last-period adjustment) a zero
// final balance with the payment rows repaying the opening balance.
inline void ExpectInvariants(const TschFlexAmort& s)
{
    const auto& rows = s.Rows();
    ASSERT_GE(rows.size(), 2u);
    constexpr double eps = 1e-6;
    double repaid = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& r = rows[k];
        SCOPED_TRACE(testing::Message() << "row " << k);
        EXPECT_EQ(r.TransNo, static_cast<int>(k));
        if (k == 0)
            continue;
        const auto& p = rows[k - 1];
        // Payments in advance start on the origination day.
        EXPECT_TRUE(k == 1 ? r.TransDate >= p.TransDate : r.TransDate > p.TransDate);
        EXPECT_NEAR(r.PrinBal, p.PrinBal + r.Interest - r.Pmt - r.ExtraPmt, eps);
        EXPECT_NEAR(r.Principal + r.Interest, r.Pmt + r.ExtraPmt, eps);
        EXPECT_NEAR(r.RunPmt, p.RunPmt + r.Pmt, eps);
        EXPECT_NEAR(r.RunPrincipal, p.RunPrincipal + r.Principal, eps);
        EXPECT_NEAR(r.RunInterest, p.RunInterest + r.Interest, eps);
        repaid += r.Principal;
    }
    const auto& last = rows.back();
    EXPECT_EQ(s.LastPaymentNumber, last.TransNo);
    EXPECT_EQ(s.LastDate, last.TransDate);
    EXPECT_NEAR(Money(s.LastPayment), last.Pmt, 1e-4);
    EXPECT_NEAR(Money(s.TotalPayments), last.RunPmt, 1e-4);
    EXPECT_NEAR(Money(s.TotalPrincipal), last.RunPrincipal, 1e-4);
    EXPECT_NEAR(Money(s.FinanceCharge), last.RunInterest, 1e-4);
    EXPECT_EQ(s.LoanDays, last.TransDate - s.OriginationDate);
    if (s.LastPeriodAdjust != 0) {
        EXPECT_NEAR(last.PrinBal, 0, eps);
        EXPECT_NEAR(repaid, rows.front().PrinBal, 1e-4);
    }
}

// Expects an EScheduleException with the code.
#define EXPECT_SCHEDULE_ERROR(statement, code)                                                                     \
    do {                                                                                                           \
        try {                                                                                                      \
            statement;                                                                                             \
            ADD_FAILURE() << "no schedule error " << (code);                                                       \
        } catch (const EScheduleException& e) {                                                                    \
            EXPECT_EQ(e.Code(), (code));                                                                           \
        }                                                                                                          \
    } while (0)

} // namespace kelro::flextest
