/*
 * Holds the values, missing flags and level names of variables, and draws random levels and values
 * from the non-missing ones. Discrete values are codes into a level table that variables can
 * share; edits go through `ownLevels`, which copies a shared table first. `codeFor` remembers the
 * last name it met as a pointer into that table, so a method that replaces or edits the table must
 * drop or renew the pointer.
 */
#include "data/data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void Data::resetImputedFlags() {
    if (!imputed.empty()) imputed.fill(false);
    else imputed.assign(missing.size(), false);
}

void Data::combineMissingFlags(const BitVector& flags) {
    if (flags.size() != missing.size()) printError("Problem setting missing data!");
    missing.orWith(flags);
}

void Data::clearFlags() {
    if (freeMemory()) { missing.release(); imputed.release(); }
    else { missing.clear(); imputed.clear(); }
}

// ---- DiscreteData ----

void DiscreteData::clearValues() {
    // Only values and flags go; the level table stays, so names keep their codes for values added
    // later.
    if (freeMemory()) values.release(); else values.clear();
    clearFlags();
}

LevelTable& DiscreteData::ownLevels() {
    // A copy made here leaves `lastName_` pointing into the old table, so callers must reset it
    // afterwards.
    if (!levels_) levels_ = std::make_shared<LevelTable>();
    else if (levels_.use_count() > 1) levels_ = std::make_shared<LevelTable>(*levels_);
    // Only this variable holds the table now, and every table is made as a
    // changeable one, so it may be changed in place.
    return const_cast<LevelTable&>(*levels_);
}

void DiscreteData::shareLevelCodes(std::shared_ptr<const LevelTable> levels) {
    levels_ = std::move(levels);
    levelsChanged();
}

uint32_t DiscreteData::codeFor(std::string_view levelName, bool isMissing) {
    if (lastName_ && *lastName_ == levelName) return lastCode_;
    if (levels_) {
        auto it = levels_->codes().find(levelName);
        if (it != levels_->codes().end()) {
            lastName_ = &it->first;
            lastCode_ = it->second;
            return lastCode_;
        }
    }
    // Tested only after the lookup: a flagged name that is already a level still gets its own
    // code, while an unknown one gets 0 and is not recorded.
    if (isMissing) return 0;
    LevelTable& levels = ownLevels();
    // With a table size of 3 the new level gets code 4; adding one keeps 0 free for missing.
    lastCode_ = static_cast<uint32_t>(levels.size() + 1);
    // Points at the name stored in the table, because the text behind the caller's view may be
    // gone by the next call.
    lastName_ = &levels.set(levelName, lastCode_);
    return lastCode_;
}

void DiscreteData::addValue(std::string_view levelName, bool isMissing) {
    values.push_back(codeFor(levelName, isMissing));
    missing.push_back(isMissing);
}

const std::string& DiscreteData::getLevelName(unsigned code) const {
    if (const std::string* levelName = levels_ ? levels_->nameOf(code) : nullptr) return *levelName;
    printError("Cannot find level ");
    print(cat(code, " for a discrete node."));
    fatalError("Unable to find level name for a discrete name!");
}

void DiscreteData::setLevelCode(const std::string& levelName, unsigned code) {
    ownLevels().set(levelName, code);
    levelsChanged();
}

void DiscreteData::replaceLevelCodes(const std::map<std::string, unsigned>& codes) {
    // A new table is made instead of changing the old one, so variables that share the old one
    // keep their levels.
    levels_ = std::make_shared<LevelTable>(codes);
    levelsChanged();
}

// Picks a level with a chance proportional to its count among the non-missing values. Three values
// of code 1 and one of code 2 give the keys 0.75 and 1.0, so a draw of 0.8 returns code 2.
unsigned DiscreteData::randomLevel() {
    if (!cumulativeLevelProbabilities_) cumulativeLevelProbabilities_ = std::make_unique<std::vector<std::pair<double, unsigned>>>();
    std::vector<std::pair<double, unsigned>>& cumulativeLevelProbabilities = *cumulativeLevelProbabilities_;
    if (cumulativeLevelProbabilities.empty()) {
        std::vector<size_t> counts;
        size_t x = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            if (missing[i]) continue;
            uint32_t c = values[i];
            if (c >= counts.size()) counts.resize(c + 1, 0);
            ++counts[c];
            ++x;
        }
        if (x > 0) {
            size_t lastCode = 0;
            for (size_t c = 0; c < counts.size(); ++c) if (counts[c]) lastCode = c;
            double sum = 0;
            for (size_t c = 0; c < counts.size(); ++c) {
                if (!counts[c]) continue;
                sum += static_cast<double>(counts[c]) / static_cast<double>(x);
                // Rounding can leave the full sum just below 1, and a draw above it would then
                // find no key.
                double key = (c == lastCode) ? 1.0 : sum;
                // Keys are distinct, as in an ordered map: an equal key keeps the first code.
                if (cumulativeLevelProbabilities.empty() || cumulativeLevelProbabilities.back().first < key)
                    cumulativeLevelProbabilities.emplace_back(key, static_cast<unsigned>(c));
            }
        }
    }
    double r = nextUniform();
    auto it = std::lower_bound(cumulativeLevelProbabilities.begin(), cumulativeLevelProbabilities.end(), r,
                               [](const std::pair<double, unsigned>& e, double v) { return e.first < v; });
    // With no non-missing value the table is empty and the answer is 1, though a random number has
    // still been used up.
    return it == cumulativeLevelProbabilities.end() ? 1u : it->second;
}

// ---- CtsData ----

void CtsData::clearValues() {
    if (freeMemory()) std::vector<double>().swap(values); else values.clear();
    clearFlags();
}

double CtsData::randomNonMissingValue() {
    // Filled at the first call that finds a non-missing value. If there is none, NaN is returned
    // and no random number is used.
    if (nonMissingValues.empty()) {
        for (size_t i = 0; i < values.size(); ++i)
            if (!missing[i]) nonMissingValues.push_back(values[i]);
    }
    if (nonMissingValues.empty()) return std::numeric_limits<double>::quiet_NaN();
    // The remainder turns the draw into an index: with 10 values, a draw of 27 picks index 7.
    size_t k = static_cast<size_t>(nextRandom()) % nonMissingValues.size();
    return nonMissingValues[k];
}

}  // namespace tarnwick
