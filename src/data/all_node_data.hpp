#pragma once
// The data store: every variable of the run by data number (1, 2, ... in
// order of adding, which is also the node id in every network), the
// individuals' identifiers and the groups of indicator variables of factors.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data.hpp"

namespace tarnwick {

class AllNodeData {
public:
    void addData(std::unique_ptr<Data> data);
    void replaceData(std::unique_ptr<Data> data);
    void deleteData(unsigned number);

    Data* getData(unsigned number) const;
    Data* getDataByName(const std::string& name) const;
    unsigned findDataNumber(const std::string& name) const;
    unsigned getDataNumber(const std::string& name) const;
    const std::string& getDataName(unsigned number) const;
    std::string findDataName(unsigned number) const;

    void checkDataSizes();

    void addFactorGroup(const std::string& mainName, const std::vector<std::string>& levelNames);
    std::vector<unsigned> getFactorGroup(unsigned number) const;
    // The group without a copy; empty when the number has none.
    const std::vector<unsigned>& factorGroup(unsigned number) const;

    void setOrCheckIndividualIds(const std::string& fileName, std::vector<std::string> ids);

    bool empty() const { return dataByNumber.empty(); }
    size_t size() const { return dataByNumber.size(); }
    const Data& firstData() const { return *dataByNumber.begin()->second; }
    const std::map<unsigned, std::unique_ptr<Data>>& all() const { return dataByNumber; }
    const std::map<std::string, unsigned>& numbersByName() const { return numberByName; }
    size_t numberOfIndividuals() const { return empty() ? 0 : firstData().getNumberOfValues(); }

    std::vector<std::string> individualIds;
    std::vector<std::string> idColumnNames;
    std::string idFileName;
    bool sizesChecked = false;

private:
    std::map<unsigned, std::unique_ptr<Data>> dataByNumber;
    std::map<std::string, unsigned> numberByName;
    std::map<unsigned, std::vector<unsigned>> factorGroups;
};

}  // namespace tarnwick
