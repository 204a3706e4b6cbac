#pragma once
// The six kinds of the dated amortization schedule, one per amortizing
// method: level payments (normal and Canadian), interest only, fixed
// principal, no interest and Rule of 78's. Each is created by
// TschFlexAmort::Create from its method code and used through the base
// (engine/amortization/amort_flex_schd.h); each supplies the figures of its
// payment rows to the base's one row loop, and its own recalculation of rows
// the user edited.
#include "engine/amortization/amort_flex_schd.h"

namespace kelro {

// Level payments (method 0).
class TschNormalAmort : public TschFlexAmort {
protected:
    // Edited payments, extra payments and rates are kept; the payment is
    // solved again from a row marked CalcPmt after a rate change, and (with
    // RecalcAfterZeroPmt) on the row after a skipped payment, over the
    // payments left; later rows marked CalcPmt take that payment. A loan
    // with a balloon keeps its balloon: the payment solved again is the one
    // that leaves it (the balloon set, else the one the last row paid)
    // due at the balloon period. The last row's payment is put back to the
    // payment of the row before it where the closing of the schedule made
    // it (the row of the last payment, or one that paid less than the row
    // before); a payment that pays the loan off before its last payment is
    // the user's, and stays. Errors of that solve (ELoanException, and the
    // balloon solver's) pass through.
    void LoadEditedRows(const TFlexAmortRows* rows) override;
    // The level payment, less the interest (deferred when the payment falls
    // short of it), repays principal.
    void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override;
    // True for this kind and the Canadian one; a kind derived further may
    // fill its rows its own way.
    bool LevelPaymentRows() const override;

private:
    // Level payment of `balance` over `payments` at the annual `rate` as of
    // `date`; with a balloon above 0, the one that leaves the balloon as the
    // last of the payments (in cents, the one nearer it).
    Currency PaymentFor(double balance, int32_t payments, double rate, int32_t date, double balloon = 0);
};

// Level payments on a monthly loan with semiannual compounding (method 1).
class TschCanadianAmort : public TschNormalAmort {
public:
    // Raises 202 unless compounding is semiannual, then 203 unless payments
    // are monthly, before the common checks.
    bool SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment, double rate,
                       int32_t firstPaymentDate, int32_t balloonPeriod, Currency balloonAmount,
                       int32_t interestOnlyPeriods, double points, uint8_t paymentFrequency, uint8_t compounding,
                       uint8_t method, uint8_t rateBasis, uint8_t acceleration, uint8_t lastPeriodAdjust,
                       uint8_t weekendAdjust, uint8_t lastDayOfMonth, uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen,
                       uint8_t pointsPaidHow, uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow,
                       uint8_t twiceMonthlyRule, uint8_t usRule, bool forcePayment, bool optimizePayments,
                       bool recalcAfterZeroPmt) override;
};

// Method 3: every payment is the period's interest; the last one also
// repays the balance.
class TschIntOnlyAmort : public TschFlexAmort {
public:
    // The level first payment row, then paying only its interest (with the
    // points and odd-days interest the settings put on it).
    void AddFirstPaymentRow() override;

protected:
    // Edited extra payments and rates are kept; every payment is the
    // period's interest again and the last row repays what is left. Under
    // Prepaid Principal the row before the term's last payment repays the
    // balance (that payment's principal) and no other row prepays any,
    // whatever the rows given hold.
    void LoadEditedRows(const TFlexAmortRows* rows) override;
    // The period's interest is the payment; the balance stays.
    void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override;
    void CloseRows() override { RepayOnLastRow(); }

private:
    // The last row repays the balance left.
    void RepayOnLastRow();
};

// Method 2: the same principal every period plus that period's interest.
class TschFixPrinAmort : public TschFlexAmort {
public:
    double FixedPrincipal = 0; // principal per payment

    // FixedPrincipal := the payment when it is negative or at least 0.01
    // (Calculate solves a missing payment as amount / term), else amount /
    // term; rounded to cents. Raises 234 for a term of 0.
    void SetFixedPrincipal();
    void AddFirstPaymentRow() override;

protected:
    // Edited extra payments and rates are kept; every payment is the fixed
    // principal plus the period's interest again. Under Prepaid Principal
    // each row's extra payment is the fixed principal (the next period's),
    // whatever the rows given hold, so recalculating the rows a
    // recalculation made gives them back. Raises 229, 234.
    void LoadEditedRows(const TFlexAmortRows* rows) override;
    void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override;
};

// Method 4: the fixed principal without interest (the rate is taken as 0).
class TschNoIntAmort : public TschFixPrinAmort {
public:
    void AddOriginationRow() override;
    void AddFirstPaymentRow() override;

protected:
    // Edited extra payments are kept; every payment is the fixed principal,
    // and under Prepaid Principal so is every extra payment. Raises 229,
    // 234.
    void LoadEditedRows(const TFlexAmortRows* rows) override;
    void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override;
};

// Method 5: level payments whose finance charge F is spread by the Rule of
// 78's: payment k of n carries (n - k + 1) / (n (n + 1) / 2) of F.
class TschRules78Amort : public TschFlexAmort {
public:
    // The common checks and storing, then 223 unless the rate basis is
    // Ordinary (0) and 224 unless payments and compounding have the same
    // frequency.
    bool SetParameters(int32_t term, int32_t originationDate, Currency amount, Currency payment, double rate,
                       int32_t firstPaymentDate, int32_t balloonPeriod, Currency balloonAmount,
                       int32_t interestOnlyPeriods, double points, uint8_t paymentFrequency, uint8_t compounding,
                       uint8_t method, uint8_t rateBasis, uint8_t acceleration, uint8_t lastPeriodAdjust,
                       uint8_t weekendAdjust, uint8_t lastDayOfMonth, uint8_t oddDaysCalc, uint8_t oddDaysPaidWhen,
                       uint8_t pointsPaidHow, uint8_t shortPeriodCalc, uint8_t shortPeriodPaidHow,
                       uint8_t twiceMonthlyRule, uint8_t usRule, bool forcePayment, bool optimizePayments,
                       bool recalcAfterZeroPmt) override;
    void AddFirstPaymentRow() override;

protected:
    // The Rule of 78's fixes the interest of every payment in advance, so
    // the loan has no room for rate changes, extra payments or changed
    // payments: rows without any are the loan's own schedule, built again
    // from its figures (as Calculate builds it, the payment given); a row
    // with one raises 237, the rows taken. Rows that all have their own
    // figures (HasOwnFigures) are kept as they are. Also 229 for null
    // rows.
    void LoadEditedRows(const TFlexAmortRows* rows) override;
    void FillRow(TFlexAmortRow& prev, TFlexAmortRow& row) override;
    // The rows charge F, what the payments pay beyond the amount: with all
    // four figures given they charge the rate given only where the payment
    // is the one that rate makes of the amount over the term (in the same
    // cent), and F is not negative. Otherwise 232, saying which figures
    // disagree: which of them is wrong cannot be told, so none is changed.
    void CheckGivenFigures(TequLoan& given) override;

private:
    // Interest of payment k, in cents: (Term - k + 1) x F / (Term (Term +
    // 1) / 2) rounded, the last payment's what the others left of F, so the
    // rows add up to F. Called once a row, in row order.
    double InterestOf(int32_t k);
    // F in cents: what the Term payments pay beyond the balance the
    // origination row opens with (the finance charge as the loan solver
    // gives it, Term x Payment - Amount, with financed points and amortized
    // odd-days interest in the balance and a Half Monthly loan's payments as
    // its rows pay them).
    int64_t financeCents_ = 0;
    int64_t allocatedCents_ = 0; // of F, on the rows built so far
};

} // namespace kelro
