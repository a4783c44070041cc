#pragma once

#include <string>

namespace tarnwick {

// The option summary printed after the banner when the program is started
// without arguments: "Usage:\n\t ./tarnwick [options] parameterfile.txt\n\n",
// the general options, then the options of every task, section by section.
std::string usageText();

}  // namespace tarnwick
