#pragma once
// The finance error family (codes 401-421) shared by the rate, present and
// future value, NPV/IRR, payment-required, ROI and fixed-income equations and
// by the finance case-file readers.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class EFinanceException : public ECodedError {
    using ECodedError::ECodedError;
};

std::string FinanceErrorText(int code);
[[noreturn]] void RaiseFinanceError(int code);

} // namespace kelro
