#pragma once
// Discrete level codes, one per individual, in the narrowest unsigned type
// that holds the largest code seen: one byte per value up to 255 levels,
// widening to two and then four bytes when more levels appear.

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

class CodeVector {
public:
    size_t size() const { return width_ == 1 ? v8_.size() : width_ == 2 ? v16_.size() : v32_.size(); }
    bool empty() const { return size() == 0; }
    int width() const { return width_; }

    uint32_t operator[](size_t i) const {
        return width_ == 1 ? v8_[i] : width_ == 2 ? v16_[i] : v32_[i];
    }

    void push_back(uint32_t code) {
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

    void set(size_t i, uint32_t code) {
        widenFor(code);
        if (width_ == 1) v8_[i] = static_cast<uint8_t>(code);
        else if (width_ == 2) v16_[i] = static_cast<uint16_t>(code);
        else v32_[i] = code;
    }

    void reserve(size_t n) {
        if (width_ == 1) v8_.reserve(n); else if (width_ == 2) v16_.reserve(n); else v32_.reserve(n);
    }
    void clear() { v8_.clear(); v16_.clear(); v32_.clear(); width_ = 1; }
    void release() {
        std::vector<uint8_t>().swap(v8_);
        std::vector<uint16_t>().swap(v16_);
        std::vector<uint32_t>().swap(v32_);
        width_ = 1;
    }

    // Calls f with a span of the codes in their stored type, for tight loops.
    template <class F>
    decltype(auto) visit(F&& f) const {
        if (width_ == 1) return f(std::span<const uint8_t>(v8_));
        if (width_ == 2) return f(std::span<const uint16_t>(v16_));
        return f(std::span<const uint32_t>(v32_));
    }

private:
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

    std::vector<uint8_t> v8_;
    std::vector<uint16_t> v16_;
    std::vector<uint32_t> v32_;
    int width_ = 1;
};

}  // namespace tarnwick
