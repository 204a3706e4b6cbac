#pragma once
// The loan equation error family (codes 701-718), shared by the loan solver
// and the second-mortgage, accelerated-payment and affordable-house equations.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class ELoanException : public ECodedError {
    using ECodedError::ECodedError;
};

// Text of a code; every code outside the table gives "Unknown loan equation error.".
std::string LoanErrorText(int code);
[[noreturn]] void RaiseLoanError(int code);

} // namespace kelro
