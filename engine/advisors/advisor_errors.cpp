#include "engine/advisors/advisor_errors.h"

namespace kelro {

std::string AdvisorErrorText(int code)
{
    switch (code) {
    case 101: return "'Date of Sale' must be later than 'Closing Date.'";
    case 102: return "Purchase and Lease frequency must be equal.";
    case 103:
        return "Too many years for either finance or lease term.\n\r\n\rTerm cannot exceed " +
               std::to_string(LeaseBuyMaxYears) +
               " years.\n\r\n\rReduce the number of payments and/or increase the frequency.\n\r\n\rFor example: "
               "increasing the frequency from monthly to weekly\n\r\n\rwill reduce the number of years.";
    case 104:
        return "Too many periods for either finance or lease term.\n\r\n\rTerm cannot exceed " +
               std::to_string(LeaseBuyMaxPeriods) + " periods.\n\r\n\rReduce the number of payments.";
    case 105: return "Purchase price can't be Zero.";
    case 106: return "Purchase price must be greater than down payment";
    case 107: return "Purchase interest rate can't be Zero.";
    case 108: return "Number of purchase payment periods can't be Zero.";
    case 109:
        return "Since this asset is to be depreciated,\r\ra value for its useful life must be entered.\r\rPlease "
               "correct.\r";
    case 110: return "Loan amount can't be zero.";
    case 111: return "Number of payments or term can't be zero.";
    case 112: return "Rate must be greater than zero.";
    case 113: return "'Property Sold After' must be greater than zero.";
    case 114: return "Original mortgage over maximum number of years.";
    case 115: return "Possible mortgage over maximum number of years.";
    case 116: return "Each loan must be for same periods per year.";
    case 117: case 118: case 119: case 120: return "No Zero Values allowed.";
    case 121: return "'Property will be sold after? (Yrs):' can't be zero.";
    case 122: return "'Selling Price' must be greater than total of component costs";
    case 123: return "Programming error - Transaction record not allocated.";
    case 124: return "Version Mismatch";
    case 125: return "Lease v Buy not calculated.";
    default: return "Unknown 'Advisor' error.";
    }
}

void RaiseAdvisorError(int code) { throw EAdvisorException(code, AdvisorErrorText(code)); }

} // namespace kelro
