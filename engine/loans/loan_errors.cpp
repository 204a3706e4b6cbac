#include "engine/loans/loan_errors.h"

namespace kelro {

namespace {
constexpr const char* kPaymentShort =
    "Rate less than '0.00'.\rPayment for term does not cover principal.\rIncrease payment, lengthen term "
    "or\rreduce the amount of the loan.";
}

std::string LoanErrorText(int code)
{
    switch (code) {
    case 701: return "Unknown Amortization Method.";
    case 702: return "Infinite term.\rPayment is less than interest.";
    case 703: return kPaymentShort;
    case 704: return "Rate exceeds 100%.\r";
    case 705: return kPaymentShort;
    case 706: return "Can't solve for rate.\r";
    case 707: return "Rate can't be calculated for this\r\ramortization method.";
    case 708: return "Too many unknowns. Enter only one Zero value.";
    case 709: return "Internal Error - calculator class not correctly initialized.";
    case 710: return "Internal Error - compounding period equals 0.";
    case 711: return "Amount less than zero.";
    case 712: return "Term less than zero.";
    case 713: return "Can't calc for loan amount when 'Fixed Principal' method is selected.";
    case 714: return "Accelerated Payment Calculator does not support 'Rule-of-78s'";
    case 715:
        return "Second Mortgage not required.\r\rCash available plus first mortgage is equal\r\rto or greater than "
               "the purchase price.";
    case 716:
        return "No extra payment paid. 'Extra Amount Paid'\r\rand 'Increase Starts at Period' can't\r\rbe 0 (zero).";
    case 717: return "Annual income can't be zero.";
    case 718: return "No zero values allowed for input.";
    default: return "Unknown loan equation error.";
    }
}

void RaiseLoanError(int code) { throw ELoanException(code, LoanErrorText(code)); }

} // namespace kelro
