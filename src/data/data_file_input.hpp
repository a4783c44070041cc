#pragma once
// One data file to load: the options that say how to read it and what
// reading it found, and the readers that load it into the data store. A
// reader adds the file's variables to the store, sets or checks the store's
// individual ids, and stops the run (fatalError) naming the file and line
// when the file is unreadable or malformed.

#include <map>
#include <set>
#include <string>

#include "data/snp_table.hpp"

namespace tarnwick {

class AllNodeData;

// The type of a data file, as its option (-input-data-cts, ...) sets it.
enum class InputDataType : int {
    NotSet = 0,
    Cts = 1,
    Discrete = 2,
    DiscreteSnpBinary = 3,
    CtsSnpBinary = 4,
    Factor = 5,
    FactorSnpBinary = 6,
    CtsSnpText = 7,
    DiscreteSnpText = 8,
    FactorSnpText = 9,
};

struct DataFileInput {
    bool isIncluded(const std::string& variableName) const;
    bool isSnpType() const;
    // Reads an include or exclude list at once (while the option is read).
    void readVariableList(const std::string& fileName, bool include);

    // Options.
    std::string dataFileName;
    std::set<std::string> includeVariables;
    std::set<std::string> excludeVariables;
    std::string variableListFileName;
    InputDataType dataFileType = InputDataType::NotSet;
    bool csv = false;
    char separator = ',';
    std::string variablePrefix;
    double ctsMissingValue = -9;
    bool ctsMissingValueSet = false;
    std::string discreteMissingValue = "NA";
    int numberOfIdColumns = 2;
    // The number the store's variables of this file carry.
    unsigned dataInputNumber = 0;

    // Set by reading.
    unsigned numberOfVariables = 0;
    SnpTable snpInfo;   // the SNPs of a .bim, by number from 1
    unsigned numberOfSubjects = 0;
};

// A text data file of any text type (continuous, discrete, factor, SNP as text).
void readTextDataFile(AllNodeData& store, DataFileInput& input);
// A PLINK binary fileset (.bed with its .fam and .bim) as discrete or continuous SNPs.
void readGenotypeFileset(AllNodeData& store, DataFileInput& input);
// A PLINK binary fileset as SNP factors (levels 0, 1 and 2).
void readGenotypeFactorFileset(AllNodeData& store, DataFileInput& input);

}  // namespace tarnwick
