#include <gtest/gtest.h>

#include <string>

#include "engine/core/finance_errors.h"

using namespace kelro;

namespace {

struct ErrorCase {
    int code;
    const char* text;
};

class FinanceErrorCodes : public ::testing::TestWithParam<ErrorCase> {};

// The texts are the system's own messages, compared character for character
// (carriage returns and line feeds included).
TEST_P(FinanceErrorCodes, RaiseCarriesCodeAndExactText)
{
    const auto& c = GetParam();
    try {
        RaiseFinanceError(c.code);
        FAIL() << "RaiseFinanceError returned";
    } catch (const EFinanceException& e) {
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(std::string(e.what()), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinanceErrorCodes,
    ::testing::Values(
        ErrorCase{401, "Rounding Error."}, ErrorCase{402, ""}, ErrorCase{403, ""},
        ErrorCase{404, "'Term' can't be zero.\n\r\n\r'Total Periods' can't be zero."},
        ErrorCase{405, "PV or Amount can't be zero."}, ErrorCase{406, "Future Value (FV) can't be zero."},
        ErrorCase{407, "Rate can't be zero."}, ErrorCase{408, "Cash flows can't all be zero."},
        ErrorCase{409, "Too many unknowns. Enter only one Zero value."},
        ErrorCase{410, "Sorry, can't derive IRR."}, ErrorCase{411, "Ending date is earlier than starting date."},
        ErrorCase{412, "Data file was created with an unsupported version.\r\rOr unrecognized file type."},
        ErrorCase{413, "The above 'Guess' is not close enough.\r\rEither enter a different 'Guess' or \renter "
                       "zero as a 'Guess' so Kelvaro!\rcan provide the guess."},
        ErrorCase{414, "Invalid period. Out of range error.\r\rRequested period does not exist."},
        ErrorCase{415, "Yield calculation out of range.\r"}, ErrorCase{416, "Yield can't be zero.\r"},
        ErrorCase{417, "Discount rate can't be zero.\r"},
        ErrorCase{418, "No unknowns. Enter a Zero for unknown value."}, ErrorCase{419, "Dates out of sequence."},
        ErrorCase{420, "Illegal zero value or too many zero values entered.\r\rCurrent Price and "
                       "Yield-to-Maturity (or Discount Rate) can't both be zero.\r\rAlso, make sure Coupon "
                       "Rate, Annual Rate, Call Price and/or Redemption Value aren't zero."},
        ErrorCase{421, "T-bill term cannot exceed one year."},
        // Codes outside the table share the catch-all text.
        ErrorCase{422, "Rate can't be -100% or less."},
        ErrorCase{400, "Unknown schedule error."}, ErrorCase{423, "Unknown schedule error."},
        ErrorCase{999, "Unknown schedule error."}, ErrorCase{-1, "Unknown schedule error."}));

TEST(FinanceErrors, FamilyIsACodedError)
{
    try {
        RaiseFinanceError(410);
    } catch (const ECodedError& e) {
        EXPECT_EQ(e.Code(), 410);
        return;
    }
    FAIL();
}

} // namespace
