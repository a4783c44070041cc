#pragma once
// The fields of a blank-separated line, found 64 bytes at a time: one bit
// per byte marks the blanks (those of isFieldBlank). The fields are those
// splitBlankFields gives.

#include <string_view>

#include "data/field_offsets.hpp"

namespace tarnwick {

class BlankFields : public FieldOffsets {
public:
    // Finds the fields of the line; they point into it.
    void split(std::string_view line);
};

}  // namespace tarnwick
