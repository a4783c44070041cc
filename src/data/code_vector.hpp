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

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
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
        return width_ == 0 ? packedSize_ : width_ == 1 ? v8_.size() : width_ == 2 ? v16_.size() : v32_.size();
    }
    bool empty() const { return size() == 0; }
    // Bytes per value; 0 while the codes are packed.
    int width() const { return width_; }
    bool isPacked() const { return width_ == 0; }

    uint32_t operator[](size_t i) const {
        return width_ == 0   ? fieldCodes_[(v2_[i >> 5] >> (2 * (i & 31))) & 3u]
               : width_ == 1 ? v8_[i]
               : width_ == 2 ? v16_[i]
                             : v32_[i];
    }

    void push_back(uint32_t code) {
        if (width_ == 0) {
            const uint8_t f = fieldOf(code);
            if (f != kNoField) {
                if ((packedSize_ & 31) == 0) v2_.push_back(0);
                v2_.back() |= uint64_t{f} << (2 * (packedSize_ & 31));
                ++packedSize_;
                return;
            }
            unpack();
        }
        widenFor(code);
        if (width_ == 1) v8_.push_back(static_cast<uint8_t>(code));
        else if (width_ == 2) v16_.push_back(static_cast<uint16_t>(code));
        else v32_.push_back(code);
    }

    // Appends one-byte codes in bulk (the genotype reader's path).
    void append(const uint8_t* codes, size_t n) {
        if (width_ == 1) v8_.insert(v8_.end(), codes, codes + n);
        else for (size_t i = 0; i < n; ++i) push_back(codes[i]);
    }

    // Appends codes in bulk (the text reader's path), widened once for the largest.
    void append(const uint32_t* codes, size_t n) {
        if (n == 0) return;
        if (width_ == 0) {
            for (size_t i = 0; i < n; ++i) push_back(codes[i]);
            return;
        }
        widenFor(*std::max_element(codes, codes + n));
        if (width_ == 1) v8_.insert(v8_.end(), codes, codes + n);
        else if (width_ == 2) v16_.insert(v16_.end(), codes, codes + n);
        else v32_.insert(v32_.end(), codes, codes + n);
    }

    void set(size_t i, uint32_t code) {
        if (width_ == 0) {
            const uint8_t f = fieldOf(code);
            if (f != kNoField) {
                uint64_t& w = v2_[i >> 5];
                const unsigned shift = 2 * (i & 31);
                w = (w & ~(uint64_t{3} << shift)) | (uint64_t{f} << shift);
                return;
            }
            unpack();
        }
        widenFor(code);
        if (width_ == 1) v8_[i] = static_cast<uint8_t>(code);
        else if (width_ == 2) v16_[i] = static_cast<uint16_t>(code);
        else v32_[i] = code;
    }

    // Makes an empty list packed, with the level code of each 2-bit field
    // (codes 0 to 255; 0 is missing). Fields sharing a code are allowed; a
    // code is written through the first field that has it.
    void usePacked(const std::array<uint8_t, 4>& fieldCodes) {
        clear();
        width_ = 0;
        fieldCodes_ = fieldCodes;
    }
    // Appends n packed fields from bytes laid out as in a .bed (four to a
    // byte, the first in the lowest bits); spare fields of the last byte
    // are dropped.
    void appendPackedBytes(const uint8_t* bytes, size_t n) {
        const size_t bytesUsed = (n + 3) / 4;
        if (std::endian::native == std::endian::little && (packedSize_ & 31) == 0) {
            const size_t firstWord = v2_.size();
            v2_.resize(firstWord + (n + 31) / 32, 0);
            std::memcpy(reinterpret_cast<uint8_t*>(v2_.data() + firstWord), bytes, bytesUsed);
            if (n & 31) v2_.back() &= (uint64_t{1} << (2 * (n & 31))) - 1;
            packedSize_ += n;
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint8_t f = static_cast<uint8_t>((bytes[i >> 2] >> (2 * (i & 3))) & 3u);
            if ((packedSize_ & 31) == 0) v2_.push_back(0);
            v2_.back() |= uint64_t{f} << (2 * (packedSize_ & 31));
            ++packedSize_;
        }
    }
    // The packed codes; only while isPacked().
    PackedCodes packed() const { return PackedCodes(v2_.data(), packedSize_, fieldCodes_); }

    void reserve(size_t n) {
        if (width_ == 0) v2_.reserve((n + 31) / 32);
        else if (width_ == 1) v8_.reserve(n);
        else if (width_ == 2) v16_.reserve(n);
        else v32_.reserve(n);
    }
    void clear() {
        v2_.clear(); v8_.clear(); v16_.clear(); v32_.clear();
        packedSize_ = 0;
        width_ = 1;
    }
    void release() {
        std::vector<uint64_t>().swap(v2_);
        std::vector<uint8_t>().swap(v8_);
        std::vector<uint16_t>().swap(v16_);
        std::vector<uint32_t>().swap(v32_);
        packedSize_ = 0;
        width_ = 1;
    }

    // Calls f with a span of the codes in their stored type (a PackedCodes
    // view while packed), for tight loops.
    template <class F>
    decltype(auto) visit(F&& f) const {
        if (width_ == 0) return f(packed());
        if (width_ == 1) return f(std::span<const uint8_t>(v8_));
        if (width_ == 2) return f(std::span<const uint16_t>(v16_));
        return f(std::span<const uint32_t>(v32_));
    }

private:
    uint8_t fieldOf(uint32_t code) const {
        for (uint8_t f = 0; f < 4; ++f)
            if (fieldCodes_[f] == code) return f;
        return kNoField;
    }
    // From packed to one byte per value.
    void unpack() {
        std::vector<uint8_t> bytes(packedSize_);
        for (size_t i = 0; i < packedSize_; ++i) bytes[i] = fieldCodes_[(v2_[i >> 5] >> (2 * (i & 31))) & 3u];
        std::vector<uint64_t>().swap(v2_);
        packedSize_ = 0;
        v8_ = std::move(bytes);
        width_ = 1;
    }
    void widenFor(uint32_t code) {
        if (width_ == 1 && code > 0xFF) {
            if (code <= 0xFFFF) { v16_.assign(v8_.begin(), v8_.end()); width_ = 2; }
            else { v32_.assign(v8_.begin(), v8_.end()); width_ = 4; }
            std::vector<uint8_t>().swap(v8_);
        } else if (width_ == 2 && code > 0xFFFF) {
            v32_.assign(v16_.begin(), v16_.end());
            width_ = 4;
            std::vector<uint16_t>().swap(v16_);
        }
    }

    std::vector<uint64_t> v2_;
    size_t packedSize_ = 0;
    std::array<uint8_t, 4> fieldCodes_{};
    std::vector<uint8_t> v8_;
    std::vector<uint16_t> v16_;
    std::vector<uint32_t> v32_;
    int width_ = 1;
};

}  // namespace tarnwick
