#pragma once
// A discrete variable's level codes, read from a search's cache (bytes or
// packed 2-bit fields), in individual order or in the order of a table of
// positions (at[p] the individual at position p), one byte a position, 0
// for a code above the variable's number of levels.
//
// A side-by-side fit reads the levels of thousands of candidates in the
// same order, dozens at a time. Packed columns are first packed into that
// order, 2 bits a position (many columns at once through a transpose; a few
// through a list of steps made once for the order, each a mask of the
// fields of one 64-bit word that come next, in rising individual order),
// then turned into level bytes 32 at a time. Every path gives the same
// bytes; `LevelDecoding::Plain` takes the scalar ones (tests compare).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

struct ScoringCache;

// The fields of the individuals of a position order, as extraction steps,
// with where each step's fields go among the fields packed end to end.
class FieldSteps {
public:
    struct Step {
        uint64_t mask;    // the 2-bit fields taken from the word
        uint32_t word;    // the packed word they are in
        uint8_t fill;     // bits of the output word filled before them
        uint8_t full;     // 1 when they fill it (the rest carry into the next)
    };
    // The steps of positions at[0 .. n) (individual at[p] at position p).
    void build(const std::vector<uint32_t>& at);
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

enum class LevelDecoding { Fastest, Plain };
// Which decoding the calls below take (for tests; Fastest by default).
void setLevelDecoding(LevelDecoding decoding);

// The level code (0 above `most`) of discrete variable `id`, held by the
// cache, for every individual in order.
void decodeCachedLevels(const ScoringCache& cache, unsigned id, uint32_t most, std::vector<uint8_t>& out);

// The same at every position of `at` (every individual in order when `at`
// is empty); `steps` were built from `at`.
void decodeCachedLevelsAt(const ScoringCache& cache, unsigned id, uint32_t most, const std::vector<uint32_t>& at,
                          const FieldSteps& steps, std::vector<uint8_t>& out);

// The counts of levels 1 .. 4 (counts[l - 1]) of packed variable `id` over
// every individual the cache holds, from its fields' totals.
void countCachedLevels(const ScoringCache& cache, unsigned id, uint32_t most, uint32_t* counts);

// The same for several variables at once (those held packed share the
// steps' work): out[j] for columns[j], `out` at least as long.
struct CachedColumn {
    unsigned id;
    uint32_t most;
};
void decodeCachedLevelsAt(const ScoringCache& cache, const std::vector<CachedColumn>& columns,
                          const std::vector<uint32_t>& at, const FieldSteps& steps,
                          std::vector<std::vector<uint8_t>>& out);

}  // namespace tarnwick
