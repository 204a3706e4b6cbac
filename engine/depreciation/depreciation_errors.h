#pragma once
// The depreciation error family (codes 301-321), shared by the MACRS and the
// book-depreciation schedules and by the depreciation case-file readers.
#include <string>

#include "engine/core/coded_error.h"
#include "engine/core/text_format.h"

namespace kelro {

class EDepreciation : public ECodedError {
    using ECodedError::ECodedError;
};

// The text of a code; the codes that name what is missing (319-321) hold
// format directives for it.
std::string DepreciationErrorText(int code);
[[noreturn]] void RaiseDepreciationError(int code);
// The code's text with its directives filled from args.
[[noreturn]] void RaiseDepreciationError(int code, std::initializer_list<FormatArg> args);

} // namespace kelro
