/*
 * Stores lines as offsets and lengths into one append-only buffer, with entries sorted by number
 * for a shared binary search.
 */
#include "data/bim_lines.hpp"

#include <algorithm>

namespace tarnwick {

// Gives the first entry not below number, so callers check for the end and a larger number: among
// 3 and 7, 5 gives 7.
std::vector<BimLines::Entry>::const_iterator BimLines::lookup(unsigned number) const {
    return std::lower_bound(entries_.begin(), entries_.end(), number,
                            [](const Entry& e, unsigned n) { return e.number < n; });
}

void BimLines::set(unsigned number, std::string_view line) {
    // Must precede the append, as the old buffer size is the line's offset.
    const Entry entry{number, static_cast<unsigned>(line.size()), text_.size()};
    text_.append(line);
    // Numbers are given in increasing order as variables are added.
    if (entries_.empty() || entries_.back().number < number) {
        entries_.push_back(entry);
        return;
    }
    auto at = entries_.begin() + (lookup(number) - entries_.cbegin());
    if (at != entries_.end() && at->number == number) *at = entry;
    else entries_.insert(at, entry);
}

std::optional<std::string_view> BimLines::find(unsigned number) const {
    auto it = lookup(number);
    if (it == entries_.end() || it->number != number) return std::nullopt;
    return std::string_view(text_).substr(it->offset, it->length);
}

// The text stays in the buffer, so other entries' offsets still hold.
void BimLines::erase(unsigned number) {
    auto it = lookup(number);
    if (it != entries_.end() && it->number == number) entries_.erase(it);
}

}  // namespace tarnwick
