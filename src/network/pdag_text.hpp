#pragma once
// The small texts a PDAG string is built from, shared by the PDAG writer and
// the equivalent-network enumeration.

#include <string>

namespace tarnwick::pdag {

// "x y" with the smaller name (byte order) first.
inline std::string pairString(const std::string& x, const std::string& y) {
    return x <= y ? x + " " + y : y + " " + x;
}

// "child<d:c" with d not greater than c in byte order.
inline std::string vStructureText(const std::string& child, const std::string& p, const std::string& q) {
    const std::string& d = p <= q ? p : q;
    const std::string& c = p <= q ? q : p;
    std::string text;
    text.reserve(child.size() + d.size() + c.size() + 2);
    text += child;
    text += '<';
    text += d;
    text += ':';
    text += c;
    return text;
}

}  // namespace tarnwick::pdag
