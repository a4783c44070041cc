#include "analyses/training_sample.hpp"

#include "data/data.hpp"
#include "frame/random.hpp"

namespace tarnwick {

const std::vector<char>& TrainingSampleDraw::draw(size_t eligible, size_t count) {
    // Every position undrawn: node i of the tree covers i & -i positions.
    tree_.resize(eligible + 1);
    for (size_t i = 1; i <= eligible; ++i) tree_[i] = static_cast<uint32_t>(i & (~i + 1));
    drawn_.assign(eligible, 0);
    size_t top = 1;
    while (top * 2 <= eligible) top *= 2;

    for (size_t left = eligible; left > eligible - count; --left) {
        const size_t p = randomBelow(left);
        // The (p + 1)-th undrawn position: descend while the prefix stays <= p.
        size_t index = 0, remaining = p;
        for (size_t step = top; step > 0; step /= 2) {
            const size_t next = index + step;
            if (next <= eligible && tree_[next] <= remaining) {
                index = next;
                remaining -= tree_[next];
            }
        }
        drawn_[index] = 1;   // position index (0-based) is tree entry index + 1
        for (size_t i = index + 1; i <= eligible; i += i & (~i + 1)) --tree_[i];
    }
    return drawn_;
}

void writeTrainingSample(std::span<const uint32_t> individuals, const std::vector<char>& drawn,
                         std::span<const std::pair<DiscreteData*, DiscreteData*>> discretePairs,
                         std::span<const std::pair<CtsData*, CtsData*>> ctsPairs,
                         std::span<const TrainingFactor> factors) {
    for (const auto& [source, copy] : discretePairs) {
        size_t row = 0;
        for (size_t k = 0; k < individuals.size(); ++k) {
            if (!drawn[k]) continue;
            const uint32_t i = individuals[k];
            copy->values.set(row++, source->missing[i] ? source->randomLevel() : source->values[i]);
        }
    }
    for (const auto& [source, copy] : ctsPairs) {
        size_t row = 0;
        for (size_t k = 0; k < individuals.size(); ++k) {
            if (!drawn[k]) continue;
            const uint32_t i = individuals[k];
            copy->values[row++] = source->missing[i] ? source->randomNonMissingValue() : source->values[i];
        }
    }
    for (const TrainingFactor& factor : factors) {
        const CtsData& main = *factor.source.front();
        size_t row = 0;
        for (size_t k = 0; k < individuals.size(); ++k) {
            if (!drawn[k]) continue;
            uint32_t i = individuals[k];
            if (main.missing[i]) {
                if (factor.observed.empty()) {
                    for (size_t v = 0; v < factor.source.size(); ++v)
                        factor.copy[v]->values[row] = factor.source[v]->randomNonMissingValue();
                    ++row;
                    continue;
                }
                i = factor.observed[randomBelow(factor.observed.size())];
            }
            for (size_t v = 0; v < factor.source.size(); ++v) factor.copy[v]->values[row] = factor.source[v]->values[i];
            ++row;
        }
    }
}

}  // namespace tarnwick
