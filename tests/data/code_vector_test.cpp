// Level codes held packed (2 bits per genotype, as a .bed holds them) and
// flag lists without words while every flag is clear.

#include <gtest/gtest.h>

#include <vector>

#include "data/code_vector.hpp"
#include "frame/bit_vector.hpp"

namespace tarnwick {
namespace {

// Fields 00 -> code 1, 01 -> missing, 10 -> code 3, 11 -> code 2.
constexpr std::array<uint8_t, 4> kFields = {1, 0, 3, 2};

// Bytes of a .bed row for the fields, four to a byte from the lowest bits.
std::vector<uint8_t> bedBytes(const std::vector<unsigned>& fields) {
    std::vector<uint8_t> bytes((fields.size() + 3) / 4, 0);
    for (size_t i = 0; i < fields.size(); ++i) bytes[i / 4] = static_cast<uint8_t>(bytes[i / 4] | (fields[i] << (2 * (i % 4))));
    return bytes;
}

TEST(PackedCodes, ReadAsTheirLevelCodesWhateverTheAlignment) {
    std::vector<unsigned> fields;
    for (unsigned i = 0; i < 70; ++i) fields.push_back((i * 7 + i / 5) % 4);
    // One row appended whole, and one appended after a partial word.
    for (size_t head : {size_t{0}, size_t{5}}) {
        CodeVector v;
        v.usePacked(kFields);
        for (size_t i = 0; i < head; ++i) v.push_back(kFields[fields[i]]);
        const std::vector<uint8_t> bytes = bedBytes(std::vector<unsigned>(fields.begin() + static_cast<long>(head), fields.end()));
        v.appendPackedBytes(bytes.data(), fields.size() - head);
        ASSERT_TRUE(v.isPacked());
        ASSERT_EQ(v.size(), fields.size());
        for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(v[i], kFields[fields[i]]) << head << " " << i;
        // The view a loop gets agrees, and spare fields of the last word are clear.
        v.visit([&](auto codes) {
            ASSERT_EQ(codes.size(), fields.size());
            for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(codes[i], kFields[fields[i]]);
        });
        EXPECT_EQ(v.packed().words()[2] >> (2 * (fields.size() % 32)), 0u);
    }
}

TEST(PackedCodes, WritingACodeWithoutAFieldUnpacksFirst) {
    CodeVector v;
    v.usePacked(kFields);
    for (uint32_t c : {1u, 2u, 0u, 3u, 2u}) v.push_back(c);
    v.set(1, 3);   // has a field: stays packed
    EXPECT_TRUE(v.isPacked());
    v.set(4, 4);   // no field: one byte per value from now on
    EXPECT_FALSE(v.isPacked());
    EXPECT_EQ(v.width(), 1);
    v.push_back(300);
    EXPECT_EQ(v.width(), 2);
    const std::vector<uint32_t> expected = {1, 3, 0, 3, 4, 300};
    ASSERT_EQ(v.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v[i], expected[i]);
    v.clear();
    EXPECT_FALSE(v.isPacked());
    EXPECT_TRUE(v.empty());
}

TEST(BitVectorWithoutWords, BehavesAsAllClearUntilAFlagIsSet) {
    BitVector flags(100, false);
    EXPECT_TRUE(flags.words().empty());
    for (int i = 0; i < 30; ++i) flags.push_back(false);
    flags.set(7, false);
    EXPECT_TRUE(flags.words().empty());
    EXPECT_EQ(flags.size(), 130u);
    EXPECT_FALSE(flags[129]);
    EXPECT_EQ(flags, BitVector(130, false));
    flags.orWith(BitVector(130, false));
    EXPECT_TRUE(flags.words().empty());

    BitVector other(130, false);
    other.set(128, true);
    flags.orWith(other);
    EXPECT_TRUE(flags[128]);
    EXPECT_EQ(flags.count(), 1u);
    flags.push_back(true);
    EXPECT_TRUE(flags[130]);
    EXPECT_EQ(flags.count(), 2u);
    EXPECT_FALSE(flags == BitVector(131, false));
    flags.set(128, false);
    flags.set(130, false);
    EXPECT_EQ(flags, BitVector(131, false));   // equal to one without words
    EXPECT_EQ(BitVector(65, true).count(), 65u);
}

// Flags appended a byte each, or given 64 to a word, read back as pushed one
// at a time: clear runs on a list without words stay without words, set
// flags land at their position across word boundaries, and bits past the
// end of the last word are dropped.
TEST(BitVectorInBulk, AppendAndAssignWordsMatchFlagsPushedOneAtATime) {
    const std::vector<std::vector<size_t>> setPositions = {{}, {0}, {63}, {64}, {5, 70, 129}, {129}};
    for (const auto& set : setPositions) {
        for (size_t before : {size_t{0}, size_t{3}, size_t{64}}) {
            SCOPED_TRACE(::testing::Message() << set.size() << " set, " << before << " before");
            BitVector pushed(before, false), appended(before, false);
            std::vector<uint8_t> bytes(130, 0);
            for (size_t i : set) bytes[i] = 1;
            for (uint8_t b : bytes) pushed.push_back(b != 0);
            appended.append(bytes.data(), bytes.size());
            EXPECT_EQ(appended, pushed);
            EXPECT_EQ(appended.count(), set.size());
            EXPECT_EQ(appended.words().empty(), set.empty());
        }
        std::vector<uint64_t> words(3, 0);
        for (size_t i : set) words[i / 64] |= uint64_t{1} << (i % 64);
        words[2] |= uint64_t{1} << 40;   // past the 130 flags
        BitVector assigned;
        assigned.assignWords(130, words.data());
        BitVector expected(130, false);
        for (size_t i : set) expected.set(i, true);
        EXPECT_EQ(assigned, expected);
        EXPECT_EQ(assigned.count(), set.size());
        EXPECT_EQ(assigned.words().empty(), set.empty());
    }
}

}  // namespace
}  // namespace tarnwick
