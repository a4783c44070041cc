#pragma once
#include <string>

namespace tarnwick {

// "1 day, 2 hours, 3 minutes and 4 seconds", or "less than one second".
std::string formatRunTime(double seconds);

}  // namespace tarnwick
