#pragma once
// Missing values imposed on simulated data, to imitate the missing-value
// pattern of a real study: the first n values of a variable, its last n
// values, or each value with a probability.

#include <map>
#include <string>

namespace tarnwick {

class AllNodeData;

struct ImposedMissingData {
    std::map<std::string, unsigned> first;        // variable name -> n
    std::map<std::string, unsigned> last;         // variable name -> n
    std::map<std::string, double> probability;    // variable name -> p
    bool empty() const { return first.empty() && last.empty() && probability.empty(); }
};

// Flags values of the named variables as missing (a value already missing
// stays missing): for `first` and then `last` and then `probability`, each in
// name order. A probability takes one draw g (0 .. 32767) of the run's
// generator per individual and flags the individual when g < p * 32768, so
// p = 0 flags none and p = 1 flags all. An unknown name is the store's fatal
// error.
void imposeMissingData(AllNodeData& store, const ImposedMissingData& missing);

}  // namespace tarnwick
