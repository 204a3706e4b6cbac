#pragma once
// The depreciation error family (codes 301-318), shared by the MACRS and the
// book-depreciation schedules and by the depreciation case-file readers.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class EDepreciation : public ECodedError {
    using ECodedError::ECodedError;
};

std::string DepreciationErrorText(int code);
[[noreturn]] void RaiseDepreciationError(int code);

} // namespace kelro
