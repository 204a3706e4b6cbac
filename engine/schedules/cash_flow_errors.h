#pragma once
// The cash-flow schedule error family (codes 501-532), shared by the
// future-value, present-value and annuity schedules, the rental analysis and
// the schedule buffers. Several texts belong to the amortization schedules,
// which report through the same family.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class EFinCFException : public ECodedError {
    using ECodedError::ECodedError;
};

// The fixed text of a code; any code without a text of its own gives
// "Unknown schedule error.".
std::string CashFlowErrorText(int code);
// Throws EFinCFException with the code and its text. Never returns.
[[noreturn]] void RaiseCashFlowError(int code);

} // namespace kelro
