/*
 * Gives a discrete variable the common node interface by combining a column of level codes with
 * three independent cursors. The main walk goes startIteration, iterationEnded, loadLevel,
 * nextIteration, and level holds what was last loaded or set. The impute and scan cursors read the
 * column directly and leave level alone, so donors can be scanned while the individual being
 * imputed stays put.
 */
#pragma once
// A node whose variable is discrete: levels 1 .. r, the current level read
// and written by the configuration walks, and the iterations over individuals.

#include "data/data.hpp"
#include "nodes/node.hpp"

namespace tarnwick {

class DiscreteNode : public Node {
public:
    // The pointer is kept, not copied from, so the data must outlive the node.
    DiscreteNode(std::string name, DiscreteData* data) : Node(std::move(name)), data(data) { isDiscrete = true; }

    unsigned getDataInputNumber() const override { return data->dataInputNumber; }
    // Four levels give 0.25 each; nothing is estimated from the individuals.
    void fitParameters() override { uniformPriorProbability = 1.0 / getNumberOfLevels(); }
    unsigned getNumberOfLevels() const override { return data->numberOfLevels(); }
    unsigned getLevel() const override { return level; }
    unsigned getRandomLevel() override { return data->randomLevel(); }

    // Needs position inside the column, so check iterationEnded first.
    void loadLevel() override { level = data->values[position]; }
    void startIteration() override;
    // Moves the cursor only: level still belongs to the previous individual until loadLevel runs.
    void nextIteration() override { ++position; }
    // Follows the main cursor, not the impute or scan one, and needs excludedIndividuals to be
    // set.
    bool isExcluded() const override { return (*excludedIndividuals)[position]; }
    bool iterationEnded() const override { return position >= data->values.size(); }

    void startImputeIteration() override { imputePosition = 0; }
    void nextImputeIteration() override { ++imputePosition; }
    bool isImputeValueMissing() const override { return data->missing[imputePosition]; }
    unsigned getImputeLevel() const override { return data->values[imputePosition]; }
    void startScanIteration() override { scanPosition = 0; }
    void nextScanIteration() override { ++scanPosition; }
    bool isScanValueMissing() const override { return data->missing[scanPosition]; }
    unsigned getScanLevel() const override { return data->values[scanPosition]; }
    void setImputeLevel(unsigned level, bool clearMissing) override;

    void imputeMissingRandomly() override;
    void resetImputedFlags() override { data->resetImputedFlags(); }
    void acceptImputedValues() override;

    void setLevelByName(const std::string& levelName) override;
    // The code is stored unchecked; callers pass 1 to getNumberOfLevels().
    void setLevel(unsigned l) override { level = l; }
    // Only records the flag: setLevel and loadLevel change level whatever its value.
    void setFixed(bool f) override { fixed = f; }
    bool isFixed() const override { return fixed; }
    // Code 0 is no level, so it serves to ask for the current level's name.
    std::string getLevelName(unsigned code) const override { return data->getLevelName(code == 0 ? level : code); }
    unsigned getLevelCode(const std::string& levelName) override;
    std::map<std::string, unsigned> getLevelCodes() const override { return data->getLevelCodes(); }
    // The level names and codes of another node's variable, for a copy.
    void copyLevelsFrom(Node& source) override { data->replaceLevelCodes(source.getLevelCodes()); }

    std::string getTypeCode() const override { return "d"; }
    void excludeOtherLevels(BitVector& flags) const override;
    void addMissingFlags(BitVector& flags) const override;
    unsigned getNumberOfValues() const override { return static_cast<unsigned>(data->values.size()); }
    DiscreteData* getDiscreteData() const override { return data; }
    Data* getData() const override { return data; }
    bool isSnp() const override { return data->isSnp; }
    // Written to the data object, so another node on the same data sees the change.
    void setSnp(bool s) override { data->isSnp = s; }
    unsigned getNumberOfParameters() const override;

    double getUniformPriorProbability() const { return uniformPriorProbability; }

    // Positions are individuals, whose count fits 32 bits (as the counts of
    // values the interface returns do).
    DiscreteData* data;
    // Negative, hence no probability, until fitParameters has run.
    double uniformPriorProbability = -1.0;
    uint32_t position = 0;
    uint32_t imputePosition = 0;
    uint32_t scanPosition = 0;
    // Starts at the lowest valid code, since 0 stands for no level.
    unsigned level = 1;
    bool fixed = false;
};

}  // namespace tarnwick
