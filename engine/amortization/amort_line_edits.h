#pragma once
// The edits a user gives a schedule's lines (Period Details, the adjust
// dialogs): what a recalculation takes from a line that the loan's own
// schedule does not hold there. A Calc builds the schedule again from the
// loan's figures alone and makes none of them, so the amortization window
// names them before a change sets its lines aside, and the loan database
// names them where it gets a loan without its lines. Both ask EditsOf, one
// rule for both.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/amortization/amort_flex_row.h"
#include "engine/core/currency.h"

namespace kelro {

enum class TLineEditKind : uint8_t {
    ExtraPayment,
    ChangedPayment,
    SkippedPayment, // a payment changed to 0
    RateChange,
    AccrualRateChange,
    Advance,
    Date,
};

// What the lines' edits are told against: the lines a Calc of the loan
// makes (Made), where the loan can be calculated; else (a loan got without
// its lines) its own figures, which tell a payment edit and an extra
// payment but no moved date.
struct TLoanOfTheLines {
    const TFlexAmortRows* Made = nullptr;
    uint8_t Method = 0;
    uint8_t Acceleration = 0;
    int32_t InterestOnlyPeriods = 0; // as the loan keeps them: monthly ones for Half Monthly
    Currency Payment;                // the loan's payment as kept: the monthly one for Half Monthly
};

// The edits of lines[k], in the order of the kinds above. A payment is
// the user's where the schedule solves it and the line's mark was taken
// off, or where it is given and the line pays another; the last line pays
// what is left (the closing adjusts it) and is not told, unless it pays
// the loan off before Calc's last line, paying more than Calc's line does.
// A rate or accrual rate is told where it begins, not on the lines that
// carry it on. Without Made, only the level payment methods (Normal,
// Canadian, Rule of 78's) take payment edits, lines paying interest only,
// the first (points, odd days) and the last, and the line after a skipped
// one (solved again), are not taken for one; the rate changes are the lines
// marked so, and Prepaid Principal's extra payments are the schedule's.
std::vector<TLineEditKind> EditsOf(const TFlexAmortRows& lines, size_t k, const TLoanOfTheLines& loan);

// "the extra payment of 5/01", "the changed payment of $500.00 on 10/01":
// an edit of `line` in words, the line named `name`.
std::string EditText(TLineEditKind kind, const TFlexAmortRow& line, const std::string& name);

// Every edit of the lines, in line order: its words and the name of its
// line (`nameOf`(line, index)), each once.
struct TNamedEdit {
    std::string What; // "the extra payment of 5/01"
    std::string Line; // "5/01"
};
std::vector<TNamedEdit> EditsOfLines(const TFlexAmortRows& lines, const TLoanOfTheLines& loan,
                                     const std::function<std::string(const TFlexAmortRow&, size_t)>& nameOf);

// The words refusing, where it is made, an edit of a line (of its payment
// or its calculation mark, its extra payment, its rate or accrual rate: as
// given) that the method's recalculation would drop, making it itself:
// Interest Only, Fixed Principal and No Interest make every payment, No
// Interest charges no rate, and the Rule of 78's fixes every payment and
// its interest; under Prepaid Principal, Interest Only, Fixed Principal and
// No Interest make every extra payment too (the next period's principal),
// while the level payment methods keep one the user gave. (An advance, a
// date and the notes every method keeps.) The Rule of 78's has the adjust
// dialogs' words; an extra payment alone refused, Prepaid Principal's.
// Empty where the method takes every edit given.
std::string EditRefusal(uint8_t method, uint8_t acceleration, bool payment, bool extraPayment, bool rate);

} // namespace kelro
