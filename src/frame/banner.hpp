#pragma once

namespace tarnwick {

// The program's heading: name and version, the separator and two lines about it.
void printBanner();

// The banner, then the summary of every option.
void printUsage();

}  // namespace tarnwick
