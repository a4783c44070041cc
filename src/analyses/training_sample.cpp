#include "analyses/training_sample.hpp"

#include "data/data.hpp"
#include "frame/random.hpp"

namespace tarnwick {

const std::vector<char>& TrainingSampleDraw::draw(size_t eligible, size_t count) {
    // Every position undrawn: node i of the tree covers i & -i positions.
    // The entries past the last position hold the largest count, which no
    // descent takes, so that the descent needs no bounds test and no branch.
    size_t top = 1;
    while (top * 2 <= eligible) top *= 2;
    tree_.assign(2 * top, UINT32_MAX);
    for (size_t i = 1; i <= eligible; ++i) tree_[i] = static_cast<uint32_t>(i & (~i + 1));
    drawn_.assign(eligible, 0);

    for (size_t left = eligible; left > eligible - count; --left) {
        const size_t p = randomBelow(left);
        // The (p + 1)-th undrawn position: descend while the prefix stays <= p.
        size_t index = 0, remaining = p;
        for (size_t step = top; step > 0; step /= 2) {
            const size_t next = index + step;
            const size_t covered = tree_[next];
            const bool take = covered <= remaining;
            index = take ? next : index;
            remaining -= take ? covered : 0;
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
    // The drawn individuals in individual order, once for every variable:
    // row r of the copy takes chosen[r]; and as a mask of one bit each. A
    // variable none of them misses is copied without looking at its flags
    // (with complete training, every variable).
    thread_local std::vector<uint32_t> chosen;
    thread_local std::vector<uint64_t> chosenMask;
    chosen.clear();
    chosenMask.clear();
    for (size_t k = 0; k < individuals.size(); ++k) {
        if (!drawn[k]) continue;
        const uint32_t i = individuals[k];
        chosen.push_back(i);
        if (chosenMask.size() <= i / 64) chosenMask.resize(i / 64 + 1, 0);
        chosenMask[i / 64] |= uint64_t{1} << (i % 64);
    }
    const size_t rows = chosen.size();
    auto missesSome = [&](const BitVector& missing) {
        const std::vector<uint64_t>& words = missing.words();
        for (size_t w = 0; w < words.size() && w < chosenMask.size(); ++w)
            if (words[w] & chosenMask[w]) return true;
        return false;
    };

    thread_local std::vector<uint32_t> codes;
    for (const auto& [source, copy] : discretePairs) {
        if (!missesSome(source->missing)) {
            // The column rewritten whole: the drawn codes gathered in their
            // stored type, then the copy's own rows after them.
            codes.resize(copy->values.size());
            copy->values.visit([&](auto span) {
                for (size_t r = rows; r < codes.size(); ++r) codes[r] = span[r];
            });
            source->values.visit([&](auto span) {
                for (size_t r = 0; r < rows; ++r) codes[r] = span[chosen[r]];
            });
            copy->values.clear();
            copy->values.append(codes.data(), codes.size());
            continue;
        }
        for (size_t r = 0; r < rows; ++r) {
            const uint32_t i = chosen[r];
            copy->values.set(r, source->missing[i] ? source->randomLevel() : source->values[i]);
        }
    }
    for (const auto& [source, copy] : ctsPairs) {
        double* out = copy->values.data();
        const double* in = source->values.data();
        if (!missesSome(source->missing)) {
            for (size_t r = 0; r < rows; ++r) out[r] = in[chosen[r]];
            continue;
        }
        for (size_t r = 0; r < rows; ++r) {
            const uint32_t i = chosen[r];
            out[r] = source->missing[i] ? source->randomNonMissingValue() : in[i];
        }
    }
    for (const TrainingFactor& factor : factors) {
        const CtsData& main = *factor.source.front();
        for (size_t r = 0; r < rows; ++r) {
            uint32_t i = chosen[r];
            if (main.missing[i]) {
                if (factor.observed.empty()) {
                    for (size_t v = 0; v < factor.source.size(); ++v)
                        factor.copy[v]->values[r] = factor.source[v]->randomNonMissingValue();
                    continue;
                }
                i = factor.observed[randomBelow(factor.observed.size())];
            }
            for (size_t v = 0; v < factor.source.size(); ++v) factor.copy[v]->values[r] = factor.source[v]->values[i];
        }
    }
}

}  // namespace tarnwick
