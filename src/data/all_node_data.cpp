/*
 * Keeps the run's variables in two maps, name to number and number to variable, so a lookup by
 * name goes through both. Adding and deleting must change the two together, or a name would lead
 * to a number without a variable. Factor groups and .bim lines hang on the number, not on the
 * variable object. The get functions treat an unknown name or number as fatal, while the find
 * functions answer with 0 or an empty string.
 */
#include "data/all_node_data.hpp"

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

unsigned AllNodeData::addData(std::unique_ptr<Data> data) {
    // With 1, 2 and 3 in use and 1 deleted, two names remain and the count proposes 3; that is
    // taken, so the new variable gets 4.
    unsigned number = static_cast<unsigned>(numberByName.size()) + 1;
    // After a deletion the count of names can name a number still in use;
    // never let a new variable take over another's number.
    if (!dataByNumber.empty() && dataByNumber.rbegin()->first >= number && dataByNumber.count(number))
        number = dataByNumber.rbegin()->first + 1;
    auto [entry, added] = numberByName.emplace(data->name, number);
    if (!added) fatalError(cat("Attempt to add variable \"", data->name, "\" twice to the data set!"));
    // Numbers grow, so a new number goes at the end of the map.
    dataByNumber.emplace_hint(dataByNumber.end(), number, std::move(data));
    return number;
}

void AllNodeData::addDataAt(unsigned number, std::unique_ptr<Data> data) {
    // 0 is refused because findDataNumber returns it for an unknown name.
    if (number == 0 || dataByNumber.count(number)) fatalError(cat("Attempt to add variable \"", data->name, "\" under a number in use!"));
    if (!numberByName.emplace(data->name, number).second)
        fatalError(cat("Attempt to add variable \"", data->name, "\" twice to the data set!"));
    dataByNumber.emplace(number, std::move(data));
}

// The new variable takes over the old one's number, and with it the factor group and .bim line.
// After the swap, data holds the old variable, whose ownership passes to the caller.
std::unique_ptr<Data> AllNodeData::replaceData(std::unique_ptr<Data> data) {
    auto it = numberByName.find(data->name);
    if (it == numberByName.end())
        fatalError(cat("Attempt to replace data \"", data->name, "\" but it does not exist!"));
    auto d = dataByNumber.find(it->second);
    if (d == dataByNumber.end())
        fatalError(cat("Attempt to replace data \"", data->name, "\" but the node could not be found!"));
    std::swap(d->second, data);
    return data;
}

void AllNodeData::deleteData(unsigned number) {
    auto d = dataByNumber.find(number);
    if (d == dataByNumber.end()) fatalError("Attempt to delete data but the node could not be found!");
    // The name is read from the variable itself, so this must come before the last erase, which
    // frees it.
    numberByName.erase(d->second->name);
    factorGroups.erase(number);
    bimLines_.erase(number);
    dataByNumber.erase(d);
}

// The store keeps ownership; the pointer is good until the variable is deleted, or for a replaced
// one as long as the caller of replaceData keeps it.
Data* AllNodeData::getData(unsigned number) const {
    auto d = dataByNumber.find(number);
    if (d == dataByNumber.end()) fatalError("Attempt to get node data but no such node data exists!");
    return d->second.get();
}

Data* AllNodeData::getDataByName(const std::string& name) const {
    auto it = numberByName.find(name);
    if (it == numberByName.end()) fatalError(cat("Attempt to get node data \"", name, "\", but no such data exists!"));
    auto d = dataByNumber.find(it->second);
    if (d == dataByNumber.end())
        fatalError(cat("Attempt to get node data \"", name, "\", but no such data exists in node list!"));
    return d->second.get();
}

unsigned AllNodeData::findDataNumber(const std::string& name) const {
    auto it = numberByName.find(name);
    return it == numberByName.end() ? 0 : it->second;
}

unsigned AllNodeData::getDataNumber(const std::string& name) const {
    auto it = numberByName.find(name);
    if (it == numberByName.end())
        fatalError(cat("Attempt to find node data number of node data \"", name, "\", but no such data exists!\n",
                       "Have you set too many ID columns or forgot to insert an ID column?\n",
                       "Check that you have set the correct input format for the network.\n"));
    return it->second;
}

// The reference points into the variable and lasts no longer than it does, whereas findDataName
// hands out a copy.
const std::string& AllNodeData::getDataName(unsigned number) const {
    auto d = dataByNumber.find(number);
    if (d == dataByNumber.end()) {
        print(cat("Attempt to find node data name of node data ", number, ", but no such data exists!\n"));
        fatalError("");
    }
    return d->second->name;
}

std::string AllNodeData::findDataName(unsigned number) const {
    auto d = dataByNumber.find(number);
    return d == dataByNumber.end() ? std::string() : d->second->name;
}

// Compares each variable with the one before it that holds data, which is enough because equal
// sizes carry along the chain. A pass is remembered in sizesChecked, so later calls return at
// once.
void AllNodeData::checkDataSizes() {
    if (sizesChecked) return;
    const Data* previous = nullptr;
    // Placeholders of nodes without data hold no values by design; the
    // network names them itself ("Node <name> has no data!").
    for (const auto& [number, data] : dataByNumber) {
        if (data->dataType == DataType::NoData) continue;
        if (previous && previous->getNumberOfValues() != data->getNumberOfValues()) {
            printError(cat("Variable ", previous->name, " has ", previous->getNumberOfValues(), " data entries, but ",
                           "variable ", data->name, " has ", data->getNumberOfValues(), "!"));
            fatalError("");
        }
        previous = data.get();
    }
    sizesChecked = true;
}

// The main variable and all its levels must already be in the store. The group is kept under the
// main number in the order given, and a second call for the same main variable appends to it.
void AllNodeData::addFactorGroup(const std::string& mainName, const std::vector<std::string>& levelNames) {
    unsigned main = getDataNumber(mainName);
    std::vector<unsigned>& group = factorGroups[main];
    for (const std::string& n : levelNames) group.push_back(getDataNumber(n));
}

std::vector<unsigned> AllNodeData::getFactorGroup(unsigned number) const { return factorGroup(number); }

const std::vector<unsigned>& AllNodeData::factorGroup(unsigned number) const {
    // A shared empty list, so that a reference can be returned for a number without a group.
    static const std::vector<unsigned> none;
    auto it = factorGroups.find(number);
    return it == factorGroups.end() ? none : it->second;
}

void AllNodeData::setOrCheckIndividualIds(const std::string& fileName, std::vector<std::string> ids) {
    // The first non-empty list becomes the reference, and its file name is kept for the messages.
    // Later files must give the same identifiers in the same order, since individuals are matched
    // by row.
    if (individualIds.empty()) {
        individualIds = std::move(ids);
        idFileName = fileName;
        return;
    }
    if (ids.size() != individualIds.size())
        fatalError(cat("The amount of ID data in file ", idFileName, " is different to that in file ", fileName, "!"));
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != individualIds[i])
            fatalError(cat("The data IDs in file ", idFileName, " are different to those in file ", fileName, "!"));
}

}  // namespace tarnwick
