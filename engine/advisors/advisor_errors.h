#pragma once
// The advisor error family (codes 101-125) raised by the break-even,
// lease-versus-buy, refinance and loan-comparison engines and by the advisor
// case-file readers.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class EAdvisorException : public ECodedError {
    using ECodedError::ECodedError;
};

// Not one of the table's codes (a payment frequency or timing code outside
// its table), so its text is the family's catch-all.
constexpr int AdvisorCodeOutOfRange = 100;

// Longest analysis of the lease-versus-buy advisor.
constexpr int LeaseBuyMaxPeriods = 373;
constexpr int LeaseBuyMaxYears = 31;

std::string AdvisorErrorText(int code);
[[noreturn]] void RaiseAdvisorError(int code);

} // namespace kelro
