#pragma once
// The amortization schedule error family (codes 201-238), shared by the simple
// and flexible amortization schedules, the balloon solver and the loan and
// amortization code of the loans folder.
#include <string>

#include "engine/core/coded_error.h"

namespace kelro {

class EScheduleException : public ECodedError {
    using ECodedError::ECodedError;
};

// Last year a dated schedule may reach; quoted in the text of code 221.
constexpr int kScheduleLimitYear = 2079;
// Counted steps after which the balloon search gives up; quoted in code 230.
constexpr int kBalloonMaxTries = 1000;

// Text of a code; every code outside the table gives "Unknown schedule error.".
std::string ScheduleErrorText(int code);
[[noreturn]] void RaiseScheduleError(int code);

} // namespace kelro
