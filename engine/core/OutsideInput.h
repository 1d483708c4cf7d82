#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Numbers from outside (command lines, script times and coordinates, console commands, the
// tools' arguments) are read one way: decimal digits with an optional leading '-', and for a
// decimal number an optional fraction ("12", "-3", "0.25"). Refused: spaces anywhere, '+',
// hex, exponents, "inf", "nan", and anything outside [low, high]. `out` is left as it was.
[[nodiscard]] bool ReadNumber(std::string_view text, long long low, long long high, long long& out);
[[nodiscard]] bool ReadNumber(std::string_view text, int low, int high, int& out);
[[nodiscard]] bool ReadNumber(std::string_view text, double low, double high, double& out);
[[nodiscard]] bool ReadNumber(std::string_view text, float low, float high, float& out);

// A value from outside as error lines quote it: in double quotes, cut at the one length all
// error lines use, control characters escaped.
std::string Quote(std::string_view value);

}  // namespace engine
