#pragma once
// Training samples for imputation: a share of the eligible individuals drawn
// without replacement and written, in individual order, over the present
// rows of an analysis copy's variables, in place.
//
// A draw takes position (random draw mod L) of the L positions not drawn
// yet, counted in increasing order, and removes it. One generator draw
// covers L up to 32,768; a larger L takes two draws combined, so that every
// individual of a large study can be drawn early.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick {

struct DiscreteData;
struct CtsData;

class TrainingSampleDraw {
public:
    // Draws `count` of the positions 0 .. eligible - 1 (count <= eligible)
    // and returns one flag per position, set for those drawn.
    const std::vector<char>& draw(size_t eligible, size_t count);

private:
    std::vector<uint32_t> tree_;   // counts of undrawn positions, a Fenwick tree (1-based)
    std::vector<char> drawn_;
};

// A factor's indicator variables in the source and in the copy (the main
// indicator first, then the level indicators), and the individuals that
// have the factor.
struct TrainingFactor {
    std::vector<CtsData*> source, copy;
    std::vector<uint32_t> observed;
};

// Writes the drawn individuals' values over rows 0, 1, ... of each copy
// variable, in individual order. `individuals` maps positions to individuals
// (0-based, increasing); a missing value of a drawn individual is replaced by
// a random draw from the source variable's observed values, and a missing
// factor by every indicator of one individual who has the factor (so the row
// holds one of the factor's levels). The copy's rows must exist already;
// their missing flags are left as they are.
void writeTrainingSample(std::span<const uint32_t> individuals, const std::vector<char>& drawn,
                         std::span<const std::pair<DiscreteData*, DiscreteData*>> discretePairs,
                         std::span<const std::pair<CtsData*, CtsData*>> ctsPairs,
                         std::span<const TrainingFactor> factors = {});

}  // namespace tarnwick
