#pragma once

namespace tarnwick {

// Frames the banner and every task's output: 50 dashes and a line end.
inline constexpr const char* kSeparatorLine = "--------------------------------------------------\n";

}  // namespace tarnwick
