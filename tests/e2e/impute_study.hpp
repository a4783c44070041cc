#pragma once
// A small study for the imputation tests, drawn from a known network by a
// generator of the tests' own (so it is the same on every platform):
//   d1 (levels a, b, c) -> d2 (mostly copies d1), d1 -> c1, c1 -> c2 <- d2, c2 -> c3.
// Written as a discrete file d.dat (d1, d2) and a continuous file c.dat
// (c1, c2, c3), both with the ID columns ID1 ID2, with chosen values
// replaced by NA; and the node data files written back read as tables.

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace tarnwick::testing {

// A value of one individual (from 1) in one variable.
struct Cell {
    size_t individual;
    std::string variable;
    bool operator<(const Cell& o) const {
        return individual != o.individual ? individual < o.individual : variable < o.variable;
    }
};

// A node data file: its header and rows of tokens.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::string cell(size_t individual, const std::string& variable) const {
        for (size_t k = 0; k < header.size(); ++k)
            if (header[k] == variable) return rows.at(individual - 1).at(k);
        return "?no column " + variable;
    }
};

inline std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

inline Table readTable(const std::string& text) {
    Table t;
    std::istringstream in(text);
    std::string line;
    if (std::getline(in, line)) t.header = tokens(line);
    while (std::getline(in, line)) t.rows.push_back(tokens(line));
    return t;
}

inline size_t countNA(const Table& t) {
    size_t n = 0;
    for (const auto& row : t.rows)
        for (const auto& v : row) n += v == "NA";
    return n;
}

inline std::string formatValue(double x) {
    std::ostringstream out;
    out << x;
    return out.str();
}

inline std::string cat2(std::string a, const std::string& b) {
    a += ' ';
    a += b;
    return a;
}

class Study {
public:
    static constexpr const char* kDiscrete[] = {"d1", "d2"};
    static constexpr const char* kCts[] = {"c1", "c2", "c3"};

    static Study generate(size_t n, uint32_t seed) {
        Study s;
        uint64_t state = seed * 2654435761u + 1;
        auto uniform = [&] {   // (0, 1)
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
        };
        auto normal = [&] { return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
        auto round2 = [](double x) { return std::round(x * 100) / 100; };
        for (size_t i = 0; i < n; ++i) {
            const int a = static_cast<int>(uniform() * 3);
            const int b = uniform() < 0.8 ? a : static_cast<int>(uniform() * 3);
            const double c1 = round2(2.0 * a + 0.5 * normal());
            const double c2 = round2(0.8 * c1 + (b == 1 ? 1.5 : 0.0) + 0.5 * normal());
            const double c3 = round2(-0.7 * c2 + 0.5 * normal());
            s.levels.push_back({a, b});
            s.values.push_back({c1, c2, c3});
        }
        return s;
    }

    size_t size() const { return levels.size(); }
    std::string id(size_t i) const {
        std::string s = "f";
        s += std::to_string(i);
        s += ' ';
        s += std::to_string(i);
        return s;
    }
    std::string discrete(size_t i, int k) const { return std::string(1, static_cast<char>('a' + levels[i - 1][k])); }
    std::string cts(size_t i, int k) const { return formatValue(values[i - 1][k]); }
    std::string token(size_t i, const std::string& variable) const {
        for (int k = 0; k < 2; ++k)
            if (variable == kDiscrete[k]) return discrete(i, k);
        for (int k = 0; k < 3; ++k)
            if (variable == kCts[k]) return cts(i, k);
        return "?";
    }

    void write(const ScratchDir& dir, const std::set<Cell>& missing) const {
        std::string d = "ID1 ID2 d1 d2\n", c = "ID1 ID2 c1 c2 c3\n";
        for (size_t i = 1; i <= size(); ++i) {
            d += id(i);
            for (const char* v : kDiscrete) {
                d += ' ';
                d += missing.count({i, v}) ? std::string("NA") : token(i, v);
            }
            d += "\n";
            c += id(i);
            for (const char* v : kCts) {
                c += ' ';
                c += missing.count({i, v}) ? std::string("NA") : token(i, v);
            }
            c += "\n";
        }
        dir.write("d.dat", d);
        dir.write("c.dat", c);
    }

    // Every value outside `missing` is written back as it was read.
    bool agreesOutside(const Table& disc, const Table& cts, const std::set<Cell>& missing) const {
        for (size_t i = 1; i <= size(); ++i) {
            for (const char* v : kDiscrete)
                if (!missing.count({i, v}) && disc.cell(i, v) != token(i, v)) return false;
            for (const char* v : kCts)
                if (!missing.count({i, v}) && cts.cell(i, v) != token(i, v)) return false;
        }
        return true;
    }

    // Every imputed value is one that some other individual has observed.
    bool imputedValuesObserved(const Table& disc, const Table& cts, const std::set<Cell>& missing) const {
        for (const Cell& cell : missing) {
            const bool discrete = cell.variable[0] == 'd';
            const std::string v = (discrete ? disc : cts).cell(cell.individual, cell.variable);
            bool seen = false;
            for (size_t i = 1; i <= size() && !seen; ++i)
                seen = !missing.count({i, cell.variable}) && token(i, cell.variable) == v;
            if (!seen) return false;
        }
        return true;
    }

    std::vector<std::array<int, 2>> levels;
    std::vector<std::array<double, 3>> values;
};

}  // namespace tarnwick::testing
