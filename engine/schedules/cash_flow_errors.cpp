#include "engine/schedules/cash_flow_errors.h"

namespace kelro {

std::string CashFlowErrorText(int code)
{
    switch (code) {
    case 501: return "Total periods must be greater than remaining balance period";
    case 502: return "Canadian amortization method requires semiannual compounding.";
    case 503: return "Canadian amortization method requires monthly payments.";
    case 504: return "US Rule set. Compounding cannot occur more frequently than payment.";
    case 507: return "Total periods can't be 0...";
    case 509: return "Rate can't be zero.";
    case 510: return "Amount can't be zero.";
    case 511: return "Too many unknowns...";
    case 512: return "Cash flows not initialized correctly.";
    case 513: return "'Date of Sale' must be later than 'Closing Date.'";
    case 514: return "Period number is either beyond\r\rterm of loan or it is negative.";
    case 515: return "";
    case 516: return "Payment period must be set to 'Monthly'\r\rwhen 'Half Monthly' loan acceleration set.\r\r"
                     "See: 'Loan Acceleration Method' under 'Settings'.";
    case 517: return "Memory not allocated for schedule.";
    case 518: return "First payment date is earlier than origination date.";
    case 519: return "Programming error - Transaction record not allocated.";
    case 520: return "Programming error - Destination cash flow not allocated.";
    case 521: return "Invalid term. Either reduce\r\r'Initial Periods' or 'Payment Period'\r\rCash flow goes beyond "
                     "2079\r";
    case 522: return "Payment amount must be '0'\r\rMust solve for payment when this\r\ramortizing method is selected.";
    case 523: return "The rate basis must be set to\r\r'Ordinary' for Rule-of-78s loans.\r\rSelect menu choice "
                     "{Preferences} and\r\rthen select {Loan Settings} to reset\r\rthe rate basis.";
    case 524: return "Payment period much equal compounding\r\r period for Rule-of-78s loan.";
    case 525: return "Internal Programming Error:\r\rPeriods out of sync.";
    case 526: return "Date is before start of loan.";
    case 527: return "Period must be set.\r\rOr date must be after origination date.";
    case 528: return "Cannot optimize payments with this\r\ramortizing method selected.\r\rUnder menu choice "
                     "{Preferences}\r\rmake sure {Optimize Payments} is not checked.";
    case 529: return "Withdrawal amount can't be zero or less.";
    case 530: return "Total periods can't be 0 or 1...";
    case 531: return "Both present value and deposit amount can't be zero.";
    // The rental analysis keeps its monthly simulation within 40 years; a
    // caller that skipped the window's own check is refused with this.
    case 532: return "Term for owning property must be less than 40 years.";
    default: return "Unknown schedule error.";
    }
}

void RaiseCashFlowError(int code) { throw EFinCFException(code, CashFlowErrorText(code)); }

} // namespace kelro
