/*
 * Prints the program's heading, alone or followed by the option summary.
 */
#include "frame/banner.hpp"

#include "frame/output.hpp"
#include "frame/separator.hpp"
#include "frame/usage_text.hpp"

namespace tarnwick {

void printBanner() {
    print("\nTarnwick: Bayesian Network software, v1.1\n");
    print(kSeparatorLine);
    print("Learns Bayesian networks from continuous, discrete, factor and SNP data\n");
    // The second newline leaves a blank line before whatever follows, such as the usage text.
    print("Run without arguments for the list of options; see README.md for file formats\n\n");
}

void printUsage() {
    printBanner();
    print(usageText());
}

}  // namespace tarnwick
