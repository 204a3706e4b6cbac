#include <gtest/gtest.h>

#include "engine/schedules/cash_flow_errors.h"

using namespace kelro;

// Texts are the fixed messages of the cash-flow schedule family; "\r" is a
// carriage return.
struct ErrorCase { int code; const char* text; };
class CashFlowErrorTest : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(CashFlowErrorTest, RaisesTheCodeWithItsText)
{
    const auto& c = GetParam();
    try {
        RaiseCashFlowError(c.code);
        FAIL() << "no exception";
    } catch (const EFinCFException& e) {
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_STREQ(e.what(), c.text);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Codes, CashFlowErrorTest,
    ::testing::Values(
        ErrorCase{501, "Total periods must be greater than remaining balance period"},
        ErrorCase{507, "Total periods can't be 0..."}, ErrorCase{509, "Rate can't be zero."},
        ErrorCase{510, "Amount can't be zero."}, ErrorCase{512, "Cash flows not initialized correctly."},
        ErrorCase{513, "'Date of Sale' must be later than 'Closing Date.'"},
        ErrorCase{514, "Period number is either beyond\r\rterm of loan or it is negative."}, ErrorCase{515, ""},
        ErrorCase{516, "Payment period must be set to 'Monthly'\r\rwhen 'Half Monthly' loan acceleration set.\r\r"
                       "See: 'Loan Acceleration Method' under 'Settings'."},
        ErrorCase{517, "Memory not allocated for schedule."},
        ErrorCase{519, "Programming error - Transaction record not allocated."},
        ErrorCase{520, "Programming error - Destination cash flow not allocated."},
        ErrorCase{521, "Invalid term. Either reduce\r\r'Initial Periods' or 'Payment Period'\r\rCash flow goes "
                       "beyond 2079\r"},
        ErrorCase{524, "Payment period much equal compounding\r\r period for Rule-of-78s loan."},
        ErrorCase{529, "Withdrawal amount can't be zero or less."},
        ErrorCase{530, "Total periods can't be 0 or 1..."},
        ErrorCase{531, "Both present value and deposit amount can't be zero."},
        ErrorCase{532, "Term for owning property must be less than 40 years."},
        // codes without a text of their own
        ErrorCase{505, "Unknown schedule error."}, ErrorCase{506, "Unknown schedule error."},
        ErrorCase{508, "Unknown schedule error."}, ErrorCase{500, "Unknown schedule error."},
        ErrorCase{999, "Unknown schedule error."}));

TEST(CashFlowErrors, IsACodedError)
{
    EXPECT_THROW(RaiseCashFlowError(517), ECodedError);
}
