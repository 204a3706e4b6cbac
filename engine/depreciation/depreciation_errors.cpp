#include "engine/depreciation/depreciation_errors.h"

namespace kelro {

std::string DepreciationErrorText(int code)
{
    switch (code) {
    case 301: return "Too many zero values.";
    case 302: return "Salvage value must be less than book value.";
    case 303: return "Depreciation is not calculated.";
    case 304: return "Recovery period must be either full year or 1/2 year.";
    case 305: return "'Business Use' must be between 1% and 100% inclusive.";
    case 306: return "'Acceleration Percentage' must be equal to or greater than 100%.";
    case 307: return "Auto inclusion file not found.";
    case 308: return "179 deduction must be less than book value.";
    case 309: return "Data file was created with an unsupported version.\r\rOr this is an unrecognized file type.";
    case 310: return "There is no special consideration for electric \r\rvehicles before this date 08/05/97";
    case 311: return "auto.bin file is missing\r\r or it is corrupted.";
    case 312: return "Invalid amount or internal rounding error.";
    case 313: return "Business use must exceed 50% if 179 deduction is claimed.";
    case 314: return "There is no special consideration for Qualified or \r\rLiberty Zone assets before this date 09/12/01";
    case 315: return "Invalid period specified.";
    case 316: return "Book value can't be negative.";
    case 317: return "Salvage value can't be negative.";
    case 318: return "179 deduction can't be negative.";
    case 319: return "There are no automobile limits for cars placed in service in %d.\r\rThe tables begin with %d.";
    case 320: return "The %s table has no limit for %s\r\rof cars placed in service in %s.";
    case 321:
        return "The %s lease inclusion table holds amounts only up to a value of %.2m.\r\rIt has none for %.2m.";
    default: return "Unknown error in depreciation unit.";
    }
}

void RaiseDepreciationError(int code) { throw EDepreciation(code, DepreciationErrorText(code)); }

void RaiseDepreciationError(int code, std::initializer_list<FormatArg> args)
{
    throw EDepreciation(code, Format(DepreciationErrorText(code), args));
}

} // namespace kelro
