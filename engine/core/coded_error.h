#pragma once
#include <stdexcept>
#include <string>

namespace kelro {

// Base of every engine exception family. Each family carries only the fixed
// text of its numeric code; the code is kept too so callers and tests can
// tell failures apart without comparing texts.
class ECodedError : public std::runtime_error {
public:
    ECodedError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace kelro
