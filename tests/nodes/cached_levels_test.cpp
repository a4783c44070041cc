// Level codes read from a search's cache, in individual order and in the
// order of a table of positions, one column at a time and many together:
// for packed SNP columns with each order of levels, missing genotypes,
// fields that stand for no level, and sample counts on and off every word
// and vector boundary, and for byte columns, each decoding gives the bytes
// of reading one code at a time; and a packed column's level counts over
// every individual are those of its codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "frame/text.hpp"
#include "nodes/cached_levels.hpp"
#include "nodes/scoring_cache.hpp"

namespace tarnwick {
namespace {

// A column as the cache holds it, with a plain reading to compare with.
struct Column {
    bool packed = true;
    std::array<uint8_t, 4> fieldCodes{};   // packed: the code of each 2-bit field
    uint32_t most = 3;                     // codes above are read as 0
    std::vector<uint64_t> words;
    std::vector<uint8_t> bytes;

    uint32_t code(size_t i) const {
        return packed ? fieldCodes[(words[i / 32] >> (2 * (i % 32))) & 3u] : bytes[i];
    }
    uint32_t level(size_t i) const { return code(i) <= most ? code(i) : 0; }
};

// Random fields (or codes 0 .. 5), with random bits past the last individual.
Column randomColumn(std::mt19937_64& random, size_t n, const Column& shape, bool missing) {
    Column c = shape;
    if (c.packed) {
        c.words.resize((n + 31) / 32);
        for (uint64_t& w : c.words) w = random();
        if (!missing)   // field 1 (PLINK's missing genotype) becomes field 0
            for (uint64_t& w : c.words) w &= ~((w & 0x5555555555555555ull) & ~(w >> 1 & 0x5555555555555555ull));
    } else {
        c.bytes.resize(n);
        for (uint8_t& b : c.bytes) b = static_cast<uint8_t>(random() % 6);
    }
    return c;
}

// An order grouped by `slots` random configurations, individual order in
// each (as the side-by-side fits order individuals); 0 slots: in order;
// ~0u: a random permutation.
std::vector<uint32_t> randomOrder(std::mt19937_64& random, size_t n, unsigned slots) {
    std::vector<uint32_t> at;
    if (slots == 0) return at;
    at.resize(n);
    for (uint32_t i = 0; i < n; ++i) at[i] = i;
    if (slots == ~0u) {
        std::shuffle(at.begin(), at.end(), random);
        return at;
    }
    std::vector<unsigned> slot(n);
    for (unsigned& s : slot) s = static_cast<unsigned>(random() % (slots + 1));
    std::stable_sort(at.begin(), at.end(), [&](uint32_t a, uint32_t b) { return slot[a] < slot[b]; });
    return at;
}

class CachedLevels : public ::testing::Test {
protected:
    void TearDown() override { setLevelDecoding(LevelDecoding::Fastest); }
};

TEST_F(CachedLevels, EveryDecodingGivesTheCodesReadOneAtATime) {
    const std::vector<Column> shapes = {
        // SNPs: the missing field (1) is 0; levels numbered in the order met.
        {true, {1, 0, 2, 3}, 3, {}, {}},
        {true, {2, 0, 1, 3}, 3, {}, {}},
        {true, {3, 0, 2, 1}, 3, {}, {}},
        {true, {1, 0, 3, 2}, 3, {}, {}},
        {true, {2, 0, 3, 1}, 3, {}, {}},
        {true, {3, 0, 1, 2}, 3, {}, {}},
        // Fewer levels than fields: the fields above them read 0.
        {true, {1, 0, 2, 3}, 2, {}, {}},
        {true, {2, 0, 1, 3}, 1, {}, {}},
        // Byte columns (other discrete variables), codes above `most` read 0.
        {false, {}, 3, {}, {}},
        {false, {}, 4, {}, {}},
        {false, {}, 255, {}, {}},
    };
    const std::vector<size_t> sizes = {1, 3, 4, 5, 31, 32, 33, 63, 64, 65, 95, 97, 128, 250, 1001};
    const std::vector<unsigned> orders = {0, 1, 2, 3, 9, 27, ~0u};
    std::mt19937_64 random(17);
    for (const size_t n : sizes) {
        // Every shape with and without missing fields, three times over: the
        // packed ones are taken up to 32 together.
        std::vector<Column> columns;
        for (int copy = 0; copy < 3; ++copy)
            for (const Column& shape : shapes)
                for (const bool missing : {false, true}) columns.push_back(randomColumn(random, n, shape, missing));
        ScoringCache cache;
        cache.individuals = n;
        cache.codes.assign(columns.size(), nullptr);
        cache.packed.resize(columns.size());
        std::vector<CachedColumn> wanted;
        for (unsigned id = 0; id < columns.size(); ++id) {
            const Column& c = columns[id];
            if (c.packed) cache.packed[id] = {c.words.data(), c.fieldCodes};
            else cache.codes[id] = c.bytes.data();
            wanted.push_back({id, c.most});
        }
        // A packed column's level counts over every individual, from its
        // fields' totals (worked out, then kept).
        for (unsigned id = 0; id < columns.size(); ++id) {
            const Column& c = columns[id];
            if (!c.packed) continue;
            uint32_t expected[4] = {};
            for (size_t i = 0; i < n; ++i)
                if (c.level(i) >= 1) ++expected[c.level(i) - 1];
            for (int call = 0; call < 2; ++call) {
                uint32_t counts[4] = {9, 9, 9, 9};
                countCachedLevels(cache, id, c.most, counts);
                ASSERT_TRUE(std::equal(counts, counts + 4, expected)) << "n " << n << " column " << id << " call " << call;
            }
        }
        for (const unsigned slots : orders) {
            const std::vector<uint32_t> at = randomOrder(random, n, slots);
            FieldSteps steps;
            steps.build(at);
            for (const LevelDecoding decoding : {LevelDecoding::Fastest, LevelDecoding::Plain}) {
                setLevelDecoding(decoding);
                // Used buffers, of other lengths.
                std::vector<std::vector<uint8_t>> together(columns.size(), std::vector<uint8_t>(7, 9));
                decodeCachedLevelsAt(cache, wanted, at, steps, together);
                // And the first 5 and the first 14 (all packed) together.
                std::vector<CachedColumn> few(wanted.begin(), wanted.begin() + 5), more(wanted.begin(), wanted.begin() + 14);
                std::vector<std::vector<uint8_t>> fewer(few.size()), less(more.size());
                decodeCachedLevelsAt(cache, few, at, steps, fewer);
                decodeCachedLevelsAt(cache, more, at, steps, less);
                for (unsigned id = 0; id < columns.size(); ++id) {
                    const Column& c = columns[id];
                    std::vector<uint8_t> expected(n);
                    for (size_t p = 0; p < n; ++p) expected[p] = static_cast<uint8_t>(c.level(at.empty() ? p : at[p]));
                    const std::string label = cat("n ", n, " column ", id, " order ", static_cast<int>(slots),
                                                  decoding == LevelDecoding::Plain ? " plain" : "");
                    ASSERT_EQ(together[id], expected) << label;
                    if (id < few.size()) {
                        ASSERT_EQ(fewer[id], expected) << label << " (of 5)";
                    }
                    if (id < more.size()) {
                        ASSERT_EQ(less[id], expected) << label << " (of 14)";
                    }
                    std::vector<uint8_t> alone(40, 9);
                    decodeCachedLevelsAt(cache, id, c.most, at, steps, alone);
                    ASSERT_EQ(alone, expected) << label << " (alone)";
                    if (at.empty()) {
                        decodeCachedLevels(cache, id, c.most, alone);
                        ASSERT_EQ(alone, expected) << label << " (in order)";
                    }
                }
            }
        }
    }
}

TEST_F(CachedLevels, CountsOfMoreIndividualsThanTheKeptTotalsHold) {
    // Totals are kept in 21 bits a field: 2^21 + 40 individuals are counted
    // afresh on every call.
    const size_t n = (size_t{1} << 21) + 40;
    std::mt19937_64 random(5);
    const Column c = randomColumn(random, n, {true, {2, 0, 3, 1}, 3, {}, {}}, true);
    ScoringCache cache;
    cache.individuals = n;
    cache.codes.assign(1, nullptr);
    cache.packed.assign(1, {c.words.data(), c.fieldCodes});
    uint32_t expected[4] = {};
    for (size_t i = 0; i < n; ++i)
        if (c.level(i) >= 1) ++expected[c.level(i) - 1];
    for (int call = 0; call < 2; ++call) {
        uint32_t counts[4] = {9, 9, 9, 9};
        countCachedLevels(cache, 0, c.most, counts);
        ASSERT_TRUE(std::equal(counts, counts + 4, expected)) << "call " << call;
    }
}

}  // namespace
}  // namespace tarnwick
