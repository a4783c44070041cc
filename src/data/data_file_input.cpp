/*
 * Decides which variables of a data file are wanted, by an include list or an exclude list.
 * `readVariableList` fills one of them and stops the run if both end up with names, so
 * `isIncluded` needs to consult only one.
 */
#include "data/data_file_input.hpp"

#include <fstream>

#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"

namespace tarnwick {

bool DataFileInput::isIncluded(const std::string& variableName) const {
    if (includeVariables.empty() && excludeVariables.empty()) return true;
    if (!excludeVariables.empty()) return excludeVariables.count(variableName) == 0;
    return includeVariables.count(variableName) != 0;
}

void DataFileInput::readVariableList(const std::string& fileName, bool include) {
    std::ifstream in;
    if (isReadableFile(fileName)) in.open(fileName);
    if (!in.is_open()) fatalError(cat(include ? "Cannot find include variables file: " : "Cannot find exclude variables file: ",
                            fileName, "!"));
    std::set<std::string>& names = include ? includeVariables : excludeVariables;
    std::string name;
    // An earlier list may have left names here, so growth is measured rather than size.
    const size_t before = names.size();
    while (in >> name) names.insert(name);
    // The loop also ends at a normal end of file; only `bad` tells a failed read apart.
    if (in.bad()) fatalError(cat("Cannot read variables file: ", fileName, "!"));
    // An empty include list would otherwise mean "every variable".
    if (include && names.size() == before)
        fatalError(cat("The include variables file ", fileName, " names no variable!"));
    // Checked after each list, so the order in which the two are read does not matter.
    if (!includeVariables.empty() && !excludeVariables.empty())
        fatalError("You may not set include and exclude variables for one data file!");
    variableListFileName = fileName;
}

bool DataFileInput::isSnpType() const {
    return dataFileType == InputDataType::CtsSnpText || dataFileType == InputDataType::DiscreteSnpText || dataFileType == InputDataType::FactorSnpText;
}

}  // namespace tarnwick
