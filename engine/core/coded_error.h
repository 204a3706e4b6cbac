#pragma once
#include <stdexcept>
#include <string>

namespace kelro {

// Base of every engine exception family. Each family carries the text of its
// numeric code (fixed, or naming the figure at fault where the code alone
// cannot say what to change); the code is kept too so callers and tests can
// tell failures apart without comparing texts.
class ECodedError : public std::runtime_error {
public:
    ECodedError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace kelro
