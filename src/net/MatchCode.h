#pragma once
// The match code: the secret the two players share, read aloud from the host's screen to the
// guest. Nine characters of 32 without look-alikes (no 0, O, 1 or I), 45 bits: at 200,000
// guesses a second a stranger needs about 2.8 years on average to find it. Shown in three groups,
// KX4-9PQ-M2T; typed in either case, with or without the dashes or spaces between the groups.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brastelon {

inline constexpr char kCodeLetters[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::size_t kCodeLength = 9;

// The code as typed, in its plain form (nine capitals and digits), or none when it is not one.
std::optional<std::string> PlainMatchCode(std::string_view typed);
// The plain code in its three groups, as shown and printed.
std::string ShownMatchCode(const std::string& plain);
// A new plain code, each character drawn by `uniform(32)` (a number below 32 from a source of
// secure randomness).
std::string NewMatchCode(const std::function<uint32_t(uint32_t)>& uniform);
// A 32-bit mark of the code that a guest's join carries, so a host can refuse a wrong code that
// got that far.
uint32_t MatchCodeMark(const std::string& plain);

}  // namespace brastelon
