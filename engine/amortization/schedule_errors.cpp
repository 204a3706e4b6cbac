#include "engine/amortization/schedule_errors.h"

namespace kelro {

std::string ScheduleErrorText(int code)
{
    switch (code) {
    case 201: return "Total periods must be greater than remaining balance period";
    case 202: return "Canadian amortization method requires semiannual compounding.";
    case 203: return "Canadian amortization method requires monthly payments.";
    case 204: return "US Rule set. Compounding cannot occur more frequently than payment.";
    case 211:
        return "Too many unknowns. Enter only one zero.\r\rIf this is a balloon loan, make sure you\r\rare not "
               "trying to solve for payment amount\r\rand either balloon amount and balloon period.\r\rSee menu "
               "{Adjustments} then {Balloon details...}\r\rIf this is not a balloon loan, set both to 0.";
    case 214: return "Period number is either beyond\r\rterm of loan or it is negative.";
    case 215: return "Unknown Amortization Method.";
    case 216:
        return "Payment period must be set to 'Monthly'\r\rwhen 'Half Monthly' loan acceleration set.\r\rSee: "
               "'Loan Acceleration Method' under 'Settings'.";
    case 217: return "Memory not allocated for schedule.";
    case 218: return "First payment date is earlier than origination date.";
    case 219: return "Programming error - Transaction record not allocated.";
    case 220: return "Programming error - Destination cash flow not allocated.";
    case 221:
        return "Invalid term. Either reduce\r\r'Initial Periods' or 'Payment Period'\r\rCash flow goes beyond " +
               std::to_string(kScheduleLimitYear) + "\r";
    case 222: return "Payment amount must be '0'\r\rMust solve for payment when this\r\ramortizing method is selected.";
    case 223:
        return "The rate basis must be set to\r\r'Ordinary' for Rule-of-78s loans.\r\rSelect menu choice "
               "{Preferences} and\r\rthen select {Loan Settings} to reset\r\rthe rate basis.";
    case 224: return "Payment period much equal compounding\r\r period for Rule-of-78s loan.";
    case 225: return "Internal Programming Error:\r\rPeriods out of sync.";
    case 226: return "Date is before start of loan.";
    case 227: return "Period must be set.\r\rOr date must be after origination date.";
    case 228:
        return "Cannot optimize payments with this\r\ramortizing method selected.\r\rUnder menu choice "
               "{Preferences}\r\rmake sure {Optimize Payments} is not checked.";
    case 229: return "Memory not allocated for schedule.";
    case 230:
        return "Can't calculate after " + std::to_string(kBalloonMaxTries) +
               " tries.\r\rSuggest adjusting one value slightly.\r\rThen try again.";
    case 231: return "Initial interest only periods not supported\r\rwhen there is a balloon payment due.";
    case 232:
        return "No unknowns. Enter '0' for unknown.\r\rOr select {Force payment calculation} on {Preferences} menu.";
    case 233: return "Buffer class not initialized.";
    case 234: return "Invalid term.\r\rCan't solve for fixed principal \r\rpayment amount when term is 0.";
    case 235:
        return "Balloon amortization schedules\r\rsupported only when 'Normal' or 'Canadian'\r\ramortizing method is "
               "selected.";
    case 236: return "Payment not optimized. Max tries exceeded.";
    case 237: return "'Rule-of-78s' does not support\r\reither adjustable rates or extra payments.";
    case 238: return "Balloon amount too low.\r\rBalloon needs to be greater than a payment.";
    default: return "Unknown schedule error.";
    }
}

void RaiseScheduleError(int code) { throw EScheduleException(code, ScheduleErrorText(code)); }

} // namespace kelro
