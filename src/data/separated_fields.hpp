#pragma once
// The fields of a line split at a separator character (a comma), found 64
// bytes at a time. One carriage return at the line's end is dropped, spaces
// and tabs around each field are trimmed, and empty fields are left out: the
// fields are those splitSeparatedFields gives.
//
// Bits per chunk mark the separators and the blanks (spaces and tabs); every
// other byte is content. A field starts at a content byte whose nearest
// non-blank before it is a separator (or none) and ends after a content byte
// followed by a blank or a separator. A field with blanks inside it ("New
// York") has more than one run of content; a line holding one is split by
// the plain splitter instead, so those fields are right too.

#include <string_view>

#include "data/field_offsets.hpp"

namespace tarnwick {

class SeparatedFields : public FieldOffsets {
public:
    // The separator is neither a blank, a carriage return nor a line feed.
    explicit SeparatedFields(char separator) : separator_(separator) {}

    // Finds the fields of the line; they point into it.
    void split(std::string_view line);

private:
    void splitPlainly(std::string_view line);

    char separator_;
    std::vector<std::string_view> plain_;
};

}  // namespace tarnwick
