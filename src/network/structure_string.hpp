#pragma once
// Reading the structure-string form of a network, "[a][b|a][c|a:b]", as a
// whole: a string is either every one of its blocks or refused with the
// position of its first fault. Blocks may come in any order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct StructureBlock {
    std::string child;
    std::vector<std::string> parents;
    size_t position;   // 1-based position of the block's "["
};

// Fills the blocks of the text; false with a description of the fault and
// its 1-based position when the text is not one structure string from its
// first character to its last. Names are non-empty and hold none of
// "[", "]", "|", ":". The empty text holds no block.
bool parseStructureString(std::string_view text, std::vector<StructureBlock>& blocks, std::string& problem,
                          size_t& position);

// True when a name can stand in a structure string and read back the same.
bool isStructureStringName(std::string_view name);

}  // namespace tarnwick
