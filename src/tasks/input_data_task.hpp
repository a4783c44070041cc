#pragma once
// The input-data task: loads one data file (text or PLINK binary genotypes)
// into the data store and prints a summary of what it loaded.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/plink_fields.hpp"
#include "tasks/task.hpp"

namespace tarnwick {

class OptionRegistry;

// Data type codes of the input-data task.
enum InputDataType : int {
    kTypeNotSet = 0,
    kTypeCts = 1,
    kTypeDiscrete = 2,
    kTypeDiscreteSnpBinary = 3,
    kTypeCtsSnpBinary = 4,
    kTypeFactor = 5,
    kTypeFactorSnpBinary = 6,
    kTypeCtsSnpText = 7,
    kTypeDiscreteSnpText = 8,
    kTypeFactorSnpText = 9,
};

struct SnpInfo {
    std::string chromosome;
    std::string name;
    long long position = 0;
    BimFields fields;   // the whole .bim line as read, kept with the SNP's data
};

class InputDataTask : public Task {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    bool isIncluded(const std::string& variableName) const;
    // Reads an include or exclude list at once (while the option is read).
    void readVariableList(const std::string& fileName, bool include);

    static void registerOptions(OptionRegistry& registry);

    // Options.
    std::string dataFileName;
    std::set<std::string> includeVariables;
    std::set<std::string> excludeVariables;
    std::string variableListFileName;
    int dataFileType = kTypeNotSet;
    bool csv = false;
    char separator = ',';
    std::string variablePrefix;
    double ctsMissingValue = -9;
    bool ctsMissingValueSet = false;
    std::string discreteMissingValue = "NA";
    int numberOfIdColumns = 2;

    // Set while running.
    unsigned dataInputNumber = 0;
    unsigned numberOfVariables = 0;
    std::map<unsigned, SnpInfo> snpInfo;
    unsigned numberOfSubjects = 0;

private:
    // Text files.
    void readTextFile();
    std::vector<std::string> readHeader(bool secondLine);
    void splitRow(std::string_view line, std::vector<std::string_view>& fields) const;
    bool isSnpType() const;

    // PLINK binary genotype filesets.
    void readGenotypeFiles();
    void readGenotypeFactorFiles();
    // The checks and files shared by the binary types: the ID-column count
    // (the hint names the text-file option to use instead), the .fam and the
    // .bim. Returns the stem of the fileset.
    std::string startGenotypeFiles(const char* textOptionHint);
    void readFam(const std::string& famFileName);
    void readBim(const std::string& bimFileName);
};

}  // namespace tarnwick
