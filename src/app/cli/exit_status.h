// The headless run's exit statuses: an interface users' scripts read, listed
// in docs/usage.md and --help.
#pragma once

namespace lanyi {

inline constexpr int kNoResults = 1;
inline constexpr int kBadUsage = 2;
inline constexpr int kWriteFailed = 3;
inline constexpr int kUnreachable = 4;
inline constexpr int kInterrupted = 5;
inline constexpr int kNothingToResume = 6;
inline constexpr int kPartial = 7;

}  // namespace lanyi
