/*
 * Stops the run with a message naming the option at fault when a range of individuals set by hand
 * cannot be met; a bound of 0 passes each test.
 */
#include "tasks/individual_range.hpp"

#include "frame/fatal_error.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void checkIndividualRange(size_t individuals, unsigned start, unsigned end, const std::string& verb,
                          const std::string& startOption, const std::string& endOption) {
    if (start > individuals)
        fatalError(cat("The first individual to ", verb, ", ", start, " (option ", startOption,
                       "), is past the last individual, ", individuals, "!"));
    if (end > individuals)
        fatalError(cat("The last individual to ", verb, ", ", end, " (option ", endOption,
                       "), is past the last individual, ", individuals, "!"));
    // An end of 0 is open, so 5 to 0 is accepted while 5 to 3 is fatal.
    if (end != 0 && start > end)
        fatalError(cat("The first individual to ", verb, ", ", start, " (option ", startOption, "), is after the last, ",
                       end, " (option ", endOption, ")!"));
}

}  // namespace tarnwick
