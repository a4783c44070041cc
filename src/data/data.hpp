#pragma once
// A variable: its name, its kind, one value and one missing flag per
// individual. Individual k is position k (from 0 here) in every list.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/code_vector.hpp"
#include "data/level_table.hpp"
#include "frame/bit_vector.hpp"

namespace tarnwick {

// The kind of a variable (the codes the program has always given them).
enum class DataType : int { Discrete = 1, Continuous = 2, NoData = 3 };

struct Data {
    Data(std::string name, unsigned dataInputNumber, DataType dataType)
        : name(std::move(name)), dataInputNumber(dataInputNumber), dataType(dataType) {}
    virtual ~Data() = default;

    virtual size_t getNumberOfValues() const { return 0; }
    virtual void clearValues() {}
    // missing[i] |= flags[i]; a length mismatch is reported and only the
    // common positions are combined.
    virtual void addMissingFlags(const BitVector&) {}

    void resetImputedFlags();

    std::string name;
    unsigned dataInputNumber;
    DataType dataType;
    bool isSnp = false;
    BitVector missing;
    BitVector imputed;

protected:
    void combineMissingFlags(const BitVector& flags);
    void clearFlags();
};

struct DiscreteData : Data {
    DiscreteData(std::string name, unsigned dataInputNumber) : Data(std::move(name), dataInputNumber, DataType::Discrete) {}

    size_t getNumberOfValues() const override { return values.size(); }
    void clearValues() override;
    void addMissingFlags(const BitVector& flags) override { combineMissingFlags(flags); }

    // Appends the code of a level name; a new name gets the next code unless
    // it is flagged missing, which appends code 0.
    void addValue(std::string_view levelName, bool isMissing);
    // The code a level name gets: its own, 0 when missing and unknown, or
    // the next free code for a new name (which is then recorded).
    uint32_t codeFor(std::string_view levelName, bool isMissing);
    // Appends a code directly (0 = missing).
    void addCode(uint32_t code, bool isMissing) { values.push_back(code); missing.push_back(isMissing); }

    unsigned numberOfLevels() const { return levels_ ? static_cast<unsigned>(levels_->size()) : 0u; }
    // Safe on any thread while no level changes.
    const std::string& getLevelName(unsigned code) const;
    // Gives a level name a code, replacing any code it had.
    void setLevelCode(const std::string& levelName, unsigned code);
    void replaceLevelCodes(const std::map<std::string, unsigned>& codes);
    std::map<std::string, unsigned> getLevelCodes() const {
        if (!levels_) return {};
        return {levels_->codes().begin(), levels_->codes().end()};
    }
    // Takes a shared table as the levels of a variable that has none yet.
    void shareLevelCodes(std::shared_ptr<const LevelTable> levels);
    // The code of a level name, 0 when it has none.
    unsigned findLevelCode(std::string_view levelName) const { return levels_ ? levels_->find(levelName) : 0; }

    unsigned randomLevel();

    CodeVector values;

private:
    // The table to change: made, or copied when it is shared.
    LevelTable& ownLevels();
    void levelsChanged() { lastName_ = nullptr; }

    std::shared_ptr<const LevelTable> levels_;   // null until the first level
    // The draw table of randomLevel, made on its first use.
    std::unique_ptr<std::vector<std::pair<double, unsigned>>> cumulativeLevelProbabilities_;
    // Lookup shortcut for reading: the last level seen.
    const std::string* lastName_ = nullptr;
    unsigned lastCode_ = 0;
};

struct CtsData : Data {
    CtsData(std::string name, unsigned dataInputNumber) : Data(std::move(name), dataInputNumber, DataType::Continuous) {}

    size_t getNumberOfValues() const override { return values.size(); }
    void clearValues() override;
    void addMissingFlags(const BitVector& flags) override { combineMissingFlags(flags); }

    void addValue(double value, bool isMissing) { values.push_back(value); missing.push_back(isMissing); }

    double randomNonMissingValue();

    std::vector<double> values;
    bool isFactor = false;
    bool isFactorLevel = false;
    std::string factorName;
    std::string factorLevelName;
    std::map<unsigned, std::string> factorLevelNames;

private:
    std::vector<double> nonMissingValues;   // built on first use, kept afterwards
};

struct NoData : Data {
    explicit NoData(std::string name) : Data(std::move(name), 0, DataType::NoData) {}
};

}  // namespace tarnwick
