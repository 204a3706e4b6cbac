#include <gtest/gtest.h>

#include <string>

#include "engine/advisors/advisor_errors.h"

using namespace kelro;

// Expected texts are the advisor family's fixed message table ("\r" carriage
// return, "\n" line feed); codes outside the table use the family's text.
struct AdvisorErrorCase { int code; const char* text; };

class AdvisorErrorTextTest : public ::testing::TestWithParam<AdvisorErrorCase> {};
TEST_P(AdvisorErrorTextTest, RaisesCodeWithItsText)
{
    try {
        RaiseAdvisorError(GetParam().code);
        FAIL() << "no exception";
    } catch (const EAdvisorException& e) {
        EXPECT_EQ(e.Code(), GetParam().code);
        EXPECT_EQ(std::string(e.what()), GetParam().text);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, AdvisorErrorTextTest,
    ::testing::Values(
        AdvisorErrorCase{101, "'Date of Sale' must be later than 'Closing Date.'"},
        AdvisorErrorCase{102, "Purchase and Lease frequency must be equal."},
        AdvisorErrorCase{103, "Too many years for either finance or lease term.\n\r\n\rTerm cannot exceed 31 years."
                              "\n\r\n\rReduce the number of payments and/or increase the frequency.\n\r\n\rFor "
                              "example: increasing the frequency from monthly to weekly\n\r\n\rwill reduce the "
                              "number of years."},
        AdvisorErrorCase{104, "Too many periods for either finance or lease term.\n\r\n\rTerm cannot exceed 373 "
                              "periods.\n\r\n\rReduce the number of payments."},
        AdvisorErrorCase{105, "Purchase price can't be Zero."},
        AdvisorErrorCase{106, "Purchase price must be greater than down payment"},
        AdvisorErrorCase{107, "Purchase interest rate can't be Zero."},
        AdvisorErrorCase{108, "Number of purchase payment periods can't be Zero."},
        AdvisorErrorCase{109, "Since this asset is to be depreciated,\r\ra value for its useful life must be "
                              "entered.\r\rPlease correct.\r"},
        AdvisorErrorCase{110, "Loan amount can't be zero."},
        AdvisorErrorCase{111, "Number of payments or term can't be zero."},
        AdvisorErrorCase{112, "Rate must be greater than zero."},
        AdvisorErrorCase{113, "'Property Sold After' must be greater than zero."},
        AdvisorErrorCase{114, "Original mortgage over maximum number of years."},
        AdvisorErrorCase{115, "Possible mortgage over maximum number of years."},
        AdvisorErrorCase{116, "Each loan must be for same periods per year."},
        AdvisorErrorCase{117, "No Zero Values allowed."},
        AdvisorErrorCase{120, "No Zero Values allowed."},
        AdvisorErrorCase{121, "'Property will be sold after? (Yrs):' can't be zero."},
        AdvisorErrorCase{122, "'Selling Price' must be greater than total of component costs"},
        AdvisorErrorCase{123, "Programming error - Transaction record not allocated."},
        AdvisorErrorCase{124, "Version Mismatch"},
        AdvisorErrorCase{125, "Lease v Buy not calculated."},
        AdvisorErrorCase{100, "Unknown 'Advisor' error."},
        AdvisorErrorCase{126, "Unknown 'Advisor' error."}));
