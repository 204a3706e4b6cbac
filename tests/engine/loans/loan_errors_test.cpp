#include <gtest/gtest.h>

#include <string>

#include "engine/loans/loan_errors.h"
#include "engine/amortization/schedule_errors.h"

using namespace kelro;

// Expected texts are the fixed message tables of the two families ("\r" is a
// carriage return); a code outside a table falls back to the family's text.
struct ErrorCase { int code; const char* text; };

class LoanErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(LoanErrorTextTest, RaisesCodeWithItsText)
{
    try {
        RaiseLoanError(GetParam().code);
        FAIL() << "no exception";
    } catch (const ELoanException& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, LoanErrorTextTest,
    ::testing::Values(
        ErrorCase{701, "Unknown Amortization Method."},
        ErrorCase{702, "Infinite term.\rPayment is less than interest."},
        ErrorCase{703, "Rate less than '0.00'.\rPayment for term does not cover principal.\rIncrease payment, "
                       "lengthen term or\rreduce the amount of the loan."},
        ErrorCase{705, "Rate less than '0.00'.\rPayment for term does not cover principal.\rIncrease payment, "
                       "lengthen term or\rreduce the amount of the loan."},
        ErrorCase{706, "Can't solve for rate.\r"},
        ErrorCase{708, "Too many unknowns. Enter only one Zero value."},
        ErrorCase{713, "Can't calc for loan amount when 'Fixed Principal' method is selected."},
        ErrorCase{715, "Second Mortgage not required.\r\rCash available plus first mortgage is equal\r\rto or "
                       "greater than the purchase price."},
        ErrorCase{718, "No zero values allowed for input."},
        ErrorCase{700, "Unknown loan equation error."},
        ErrorCase{719, "Unknown loan equation error."}));

class ScheduleErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(ScheduleErrorTextTest, RaisesCodeWithItsText)
{
    try {
        RaiseScheduleError(GetParam().code);
        FAIL() << "no exception";
    } catch (const EScheduleException& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, ScheduleErrorTextTest,
    ::testing::Values(
        ErrorCase{201, "Total periods must be greater than remaining balance period"},
        ErrorCase{202, "Canadian amortization method requires semiannual compounding."},
        ErrorCase{204, "US Rule set. Compounding cannot occur more frequently than payment."},
        ErrorCase{214, "Period number is either beyond\r\rterm of loan or it is negative."},
        ErrorCase{217, "Memory not allocated for schedule."},
        ErrorCase{221, "Invalid term. Either reduce\r\r'Initial Periods' or 'Payment Period'\r\rCash flow goes "
                       "beyond 2079\r"},
        ErrorCase{224, "Payment period much equal compounding\r\r period for Rule-of-78s loan."},
        ErrorCase{229, "Memory not allocated for schedule."},
        ErrorCase{230, "Can't calculate after 1000 tries.\r\rSuggest adjusting one value slightly.\r\rThen try "
                       "again."},
        ErrorCase{238, "Balloon amount too low.\r\rBalloon needs to be greater than a payment."},
        // Codes inside the range that the table does not know.
        ErrorCase{205, "Unknown schedule error."}, ErrorCase{210, "Unknown schedule error."},
        ErrorCase{212, "Unknown schedule error."}, ErrorCase{213, "Unknown schedule error."},
        ErrorCase{239, "Unknown schedule error."}));

TEST(EngineErrorFamilies, AreDistinctTypes)
{
    EXPECT_THROW(RaiseScheduleError(211), EScheduleException);
    EXPECT_THROW(RaiseLoanError(709), ELoanException);
    // Both are coded errors, so a window can show either through one handler.
    EXPECT_THROW(RaiseScheduleError(211), ECodedError);
    EXPECT_THROW(RaiseLoanError(709), ECodedError);
}
