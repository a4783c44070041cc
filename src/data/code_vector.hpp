#pragma once
// Discrete level codes, one per individual, in the narrowest unsigned type
// that holds the largest code seen: one byte per value up to 255 levels,
// widening to two and then four bytes when more levels appear.
//
// SNP genotypes can instead be held packed, 2 bits per individual as a PLINK
// .bed holds them (32 to a 64-bit word, the first individual in the lowest
// bits), with a table from each 2-bit field to its level code (0 for the
// missing field). Reading decodes through the table; writing a code that no
// field stands for widens the list to one byte per value first.
//
// Only the list of the current type exists, so a variable's codes cost 40
// bytes beside the codes themselves (500,000 SNPs are 500,000 lists).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>
#include <vector>

namespace tarnwick {

// A read-only view of packed codes with the interface of a span.
class PackedCodes {
public:
    PackedCodes(const uint64_t* words, size_t n, const std::array<uint8_t, 4>& fieldCodes)
        : words_(words), size_(n), fieldCodes_(fieldCodes) {}
    size_t size() const { return size_; }
    uint32_t operator[](size_t i) const { return fieldCodes_[field(i)]; }
    unsigned field(size_t i) const { return static_cast<unsigned>(words_[i >> 5] >> (2 * (i & 31))) & 3u; }
    const uint64_t* words() const { return words_; }
    const std::array<uint8_t, 4>& fieldCodes() const { return fieldCodes_; }

private:
    const uint64_t* words_;
    size_t size_;
    std::array<uint8_t, 4> fieldCodes_;
};

class CodeVector {
public:
    static constexpr uint8_t kNoField = 0xFF;

    size_t size() const {
        switch (store_.index()) {
        case kPacked: return packedSize_;
        case kBytes: return bytes().size();
        case kShorts: return shorts().size();
        default: return longs().size();
        }
    }
    bool empty() const { return size() == 0; }
    // Bytes per value; 0 while the codes are packed.
    int width() const { return kWidths[store_.index()]; }
    bool isPacked() const { return store_.index() == kPacked; }

    uint32_t operator[](size_t i) const {
        switch (store_.index()) {
        case kPacked: return fieldCodes_[(words()[i >> 5] >> (2 * (i & 31))) & 3u];
        case kBytes: return bytes()[i];
        case kShorts: return shorts()[i];
        default: return longs()[i];
        }
    }

    void push_back(uint32_t code) {
        if (isPacked()) {
            const uint8_t f = fieldOf(code);
            if (f != kNoField) {
                std::vector<uint64_t>& w = words();
                if ((packedSize_ & 31) == 0) w.push_back(0);
                w.back() |= uint64_t{f} << (2 * (packedSize_ & 31));
                ++packedSize_;
                return;
            }
            unpack();
        }
        widenFor(code);
        switch (store_.index()) {
        case kBytes: bytes().push_back(static_cast<uint8_t>(code)); break;
        case kShorts: shorts().push_back(static_cast<uint16_t>(code)); break;
        default: longs().push_back(code); break;
        }
    }

    // Appends one-byte codes in bulk (the genotype reader's path).
    void append(const uint8_t* codes, size_t n) {
        if (store_.index() == kBytes) bytes().insert(bytes().end(), codes, codes + n);
        else for (size_t i = 0; i < n; ++i) push_back(codes[i]);
    }

    // Appends codes in bulk (the text reader's path), widened once for the largest.
    void append(const uint32_t* codes, size_t n) {
        if (n == 0) return;
        if (isPacked()) {
            for (size_t i = 0; i < n; ++i) push_back(codes[i]);
            return;
        }
        widenFor(*std::max_element(codes, codes + n));
        switch (store_.index()) {
        case kBytes: bytes().insert(bytes().end(), codes, codes + n); break;
        case kShorts: shorts().insert(shorts().end(), codes, codes + n); break;
        default: longs().insert(longs().end(), codes, codes + n); break;
        }
    }

    void set(size_t i, uint32_t code) {
        if (isPacked()) {
            const uint8_t f = fieldOf(code);
            if (f != kNoField) {
                uint64_t& w = words()[i >> 5];
                const unsigned shift = 2 * (i & 31);
                w = (w & ~(uint64_t{3} << shift)) | (uint64_t{f} << shift);
                return;
            }
            unpack();
        }
        widenFor(code);
        switch (store_.index()) {
        case kBytes: bytes()[i] = static_cast<uint8_t>(code); break;
        case kShorts: shorts()[i] = static_cast<uint16_t>(code); break;
        default: longs()[i] = code; break;
        }
    }

    // Makes an empty list packed, with the level code of each 2-bit field
    // (codes 0 to 255; 0 is missing). Fields sharing a code are allowed; a
    // code is written through the first field that has it.
    void usePacked(const std::array<uint8_t, 4>& fieldCodes) {
        store_.emplace<kPacked>();
        packedSize_ = 0;
        fieldCodes_ = fieldCodes;
    }
    // Appends n packed fields from bytes laid out as in a .bed (four to a
    // byte, the first in the lowest bits); spare fields of the last byte
    // are dropped.
    void appendPackedBytes(const uint8_t* bytes, size_t n) {
        std::vector<uint64_t>& w = words();
        const size_t bytesUsed = (n + 3) / 4;
        if (std::endian::native == std::endian::little && (packedSize_ & 31) == 0) {
            const size_t firstWord = w.size();
            w.resize(firstWord + (n + 31) / 32, 0);
            std::memcpy(reinterpret_cast<uint8_t*>(w.data() + firstWord), bytes, bytesUsed);
            if (n & 31) w.back() &= (uint64_t{1} << (2 * (n & 31))) - 1;
            packedSize_ += static_cast<uint32_t>(n);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint8_t f = static_cast<uint8_t>((bytes[i >> 2] >> (2 * (i & 3))) & 3u);
            if ((packedSize_ & 31) == 0) w.push_back(0);
            w.back() |= uint64_t{f} << (2 * (packedSize_ & 31));
            ++packedSize_;
        }
    }
    // The packed codes; only while isPacked().
    PackedCodes packed() const { return PackedCodes(words().data(), packedSize_, fieldCodes_); }

    void reserve(size_t n) {
        switch (store_.index()) {
        case kPacked: words().reserve((n + 31) / 32); break;
        case kBytes: bytes().reserve(n); break;
        case kShorts: shorts().reserve(n); break;
        default: longs().reserve(n); break;
        }
    }
    // Empties the list, one byte per value from then on.
    void clear() {
        if (store_.index() == kBytes) bytes().clear();
        else store_.emplace<kBytes>();
        packedSize_ = 0;
    }
    void release() {
        store_.emplace<kBytes>();
        packedSize_ = 0;
    }

    // Calls f with a span of the codes in their stored type (a PackedCodes
    // view while packed), for tight loops.
    template <class F>
    decltype(auto) visit(F&& f) const {
        switch (store_.index()) {
        case kPacked: return f(packed());
        case kBytes: return f(std::span<const uint8_t>(bytes()));
        case kShorts: return f(std::span<const uint16_t>(shorts()));
        default: return f(std::span<const uint32_t>(longs()));
        }
    }

private:
    // One list in the stored type: 2-bit fields 32 to a word, or one, two or
    // four bytes a value. Individuals are counted in 32 bits.
    enum : size_t { kPacked, kBytes, kShorts, kLongs };
    static constexpr int kWidths[] = {0, 1, 2, 4};
    using Store = std::variant<std::vector<uint64_t>, std::vector<uint8_t>, std::vector<uint16_t>, std::vector<uint32_t>>;

    std::vector<uint64_t>& words() { return *std::get_if<kPacked>(&store_); }
    const std::vector<uint64_t>& words() const { return *std::get_if<kPacked>(&store_); }
    std::vector<uint8_t>& bytes() { return *std::get_if<kBytes>(&store_); }
    const std::vector<uint8_t>& bytes() const { return *std::get_if<kBytes>(&store_); }
    std::vector<uint16_t>& shorts() { return *std::get_if<kShorts>(&store_); }
    const std::vector<uint16_t>& shorts() const { return *std::get_if<kShorts>(&store_); }
    std::vector<uint32_t>& longs() { return *std::get_if<kLongs>(&store_); }
    const std::vector<uint32_t>& longs() const { return *std::get_if<kLongs>(&store_); }

    uint8_t fieldOf(uint32_t code) const {
        for (uint8_t f = 0; f < 4; ++f)
            if (fieldCodes_[f] == code) return f;
        return kNoField;
    }
    // From packed to one byte per value.
    void unpack() {
        std::vector<uint8_t> values(packedSize_);
        const std::vector<uint64_t>& w = words();
        for (size_t i = 0; i < packedSize_; ++i) values[i] = fieldCodes_[(w[i >> 5] >> (2 * (i & 31))) & 3u];
        store_ = std::move(values);
        packedSize_ = 0;
    }
    template <size_t To, class From>
    void widenTo(const From& from) {
        std::variant_alternative_t<To, Store> wider(from.begin(), from.end());
        store_.template emplace<To>(std::move(wider));
    }
    void widenFor(uint32_t code) {
        if (store_.index() == kBytes && code > 0xFF) {
            if (code <= 0xFFFF) widenTo<kShorts>(bytes());
            else widenTo<kLongs>(bytes());
        } else if (store_.index() == kShorts && code > 0xFFFF) {
            widenTo<kLongs>(shorts());
        }
    }

    Store store_{std::in_place_index<kBytes>};
    uint32_t packedSize_ = 0;
    std::array<uint8_t, 4> fieldCodes_{};
};

}  // namespace tarnwick
