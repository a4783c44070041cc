#pragma once
// A packed list of flags, one bit per individual.
//
// A list whose flags are all clear holds no words at all until a flag is
// set (`words()` is then empty), so the missing flags of a variable without
// missing values cost nothing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class BitVector {
public:
    BitVector() = default;
    explicit BitVector(size_t n, bool value = false) { assign(n, value); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    bool operator[](size_t i) const { return !words_.empty() && ((words_[i >> 6] >> (i & 63)) & 1u); }
    void set(size_t i, bool v) {
        if (words_.empty()) {
            if (!v) return;
            materialise();
        }
        uint64_t m = uint64_t{1} << (i & 63);
        if (v) words_[i >> 6] |= m; else words_[i >> 6] &= ~m;
    }

    void push_back(bool v) {
        if (words_.empty()) {
            if (!v) {
                ++size_;
                return;
            }
            materialise();
        }
        if ((size_ & 63) == 0) words_.push_back(0);
        if (v) words_.back() |= uint64_t{1} << (size_ & 63);
        ++size_;
    }

    // Appends n flags given one per byte (non-zero = set). Clear flags
    // appended to a list without words only count.
    void append(const uint8_t* flags, size_t n) {
        size_t i = 0;
        if (words_.empty()) {
            while (i < n && !flags[i]) ++i;
            size_ += i;
            if (i == n) return;
            materialise();
        }
        size_t s = size_;
        words_.resize((s + (n - i) + 63) / 64, 0);
        for (; i < n; ++i, ++s)
            if (flags[i]) words_[s >> 6] |= uint64_t{1} << (s & 63);
        size_ = s;
    }

    void assign(size_t n, bool v) {
        size_ = n;
        if (!v) {
            words_.clear();
            return;
        }
        words_.assign((n + 63) / 64, ~uint64_t{0});
        trim();
    }
    // n flags given 64 to a word, the first in the lowest bit (bits past n
    // are cleared); a list without words when none is set.
    void assignWords(size_t n, const uint64_t* words) {
        size_ = n;
        const size_t count = (n + 63) / 64;
        uint64_t any = 0;
        for (size_t w = 0; w + 1 < count; ++w) any |= words[w];
        if (count) any |= (n & 63) ? words[count - 1] & ((uint64_t{1} << (n & 63)) - 1) : words[count - 1];
        if (!any) {
            words_.clear();
            return;
        }
        words_.assign(words, words + count);
        trim();
    }
    void fill(bool v) { assign(size_, v); }
    void reserve(size_t n) {
        if (!words_.empty()) words_.reserve((n + 63) / 64);
    }
    void clear() { words_.clear(); size_ = 0; }
    void release() { std::vector<uint64_t>().swap(words_); size_ = 0; }

    // this[i] |= other[i] over the positions both hold.
    void orWith(const BitVector& other) {
        if (other.words_.empty() || size_ == 0) return;
        if (words_.empty()) materialise();
        size_t common = std::min(words_.size(), other.words_.size());
        for (size_t w = 0; w < common; ++w) words_[w] |= other.words_[w];
        trim();
    }

    size_t count() const {
        size_t c = 0;
        for (uint64_t w : words_) c += static_cast<size_t>(std::popcount(w));
        return c;
    }
    bool any() const {
        for (uint64_t w : words_) if (w) return true;
        return false;
    }

    // The flags 64 to a word, or no words when every flag is clear.
    const std::vector<uint64_t>& words() const { return words_; }
    bool operator==(const BitVector& o) const {
        if (size_ != o.size_) return false;
        const size_t n = std::max(words_.size(), o.words_.size());
        for (size_t w = 0; w < n; ++w) {
            const uint64_t a = w < words_.size() ? words_[w] : 0, b = w < o.words_.size() ? o.words_[w] : 0;
            if (a != b) return false;
        }
        return true;
    }

private:
    void materialise() { words_.assign((size_ + 63) / 64, 0); }
    void trim() {
        if ((size_ & 63) && !words_.empty()) words_.back() &= (uint64_t{1} << (size_ & 63)) - 1;
    }
    std::vector<uint64_t> words_;
    size_t size_ = 0;
};

}  // namespace tarnwick
