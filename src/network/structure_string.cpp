/*
 * Scans a structure string left to right with one index, collecting a child and its parents per
 * block until the first fault; a separate, stricter check refuses names holding whitespace, which
 * the scan accepts.
 */
#include "network/structure_string.hpp"

namespace tarnwick {

namespace {

bool isSpecial(char c) { return c == '[' || c == ']' || c == '|' || c == ':'; }

}  // namespace

bool isStructureStringName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (isSpecial(c) || c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}

bool parseStructureString(std::string_view text, std::vector<StructureBlock>& blocks, std::string& problem,
                          size_t& position) {
    blocks.clear();
    size_t i = 0;
    // Reports the current index, so text that ends early gives its length plus 1; blocks finished
    // before the fault stay in the output.
    auto fail = [&](const char* what) {
        problem = what;
        position = i + 1;
        return false;
    };
    // A name runs up to the next special character.
    auto name = [&](std::string& out) {
        const size_t start = i;
        while (i < text.size() && !isSpecial(text[i])) ++i;
        out.assign(text.substr(start, i - start));
        return !out.empty();
    };
    while (i < text.size()) {
        if (text[i] != '[') return fail("a block must start with \"[\"");
        StructureBlock block;
        block.position = i + 1;
        ++i;
        if (!name(block.child)) return fail("a block must start with a node name");
        if (i < text.size() && text[i] == '|') {
            // Each pass steps over "|" or ":" first: "[c|a:b]" yields a and b, while "[c|a|b]"
            // leaves the loop at the second "|" and fails at position 5.
            do {
                ++i;
                std::string parent;
                if (!name(parent)) return fail("a parent name is missing");
                block.parents.push_back(std::move(parent));
            } while (i < text.size() && text[i] == ':');
        }
        // Must come before the next test, which reads text[i].
        if (i >= text.size()) return fail("the last block has no closing \"]\"");
        if (text[i] != ']') return fail("a block must end with \"]\"");
        ++i;
        blocks.push_back(std::move(block));
    }
    return true;
}

}  // namespace tarnwick
