#pragma once
// The data folder: the store of every variable of a run, and the readers and
// writers of data files, all free functions over the store.
//
// The data store: every variable of the run by data number (1, 2, ... in
// order of adding, which is also the node id in every network), the
// individuals' identifiers and the groups of indicator variables of factors.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/bim_lines.hpp"
#include "data/data.hpp"
#include "data/plink_fields.hpp"

namespace tarnwick {

class AllNodeData {
public:
    // Returns the data number given to the variable.
    unsigned addData(std::unique_ptr<Data> data);
    // Adds a variable under a given data number, for a store that mirrors
    // part of another one (the number must be free, the name new).
    void addDataAt(unsigned number, std::unique_ptr<Data> data);
    // Puts a variable in the place of the one of the same name; returns the
    // one replaced, so that whoever still points at it can keep it.
    std::unique_ptr<Data> replaceData(std::unique_ptr<Data> data);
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

    // The .bim line of a SNP read from a PLINK fileset (its six fields joined
    // by single spaces), by data number; none for every other variable (text
    // SNPs, simulated SNPs). A line found stays valid until the next is set.
    void setBimLine(unsigned number, std::string_view line) { bimLines_.set(number, line); }
    std::optional<std::string_view> findBimLine(unsigned number) const { return bimLines_.find(number); }

    bool empty() const { return dataByNumber.empty(); }
    size_t size() const { return dataByNumber.size(); }
    const Data& firstData() const { return *dataByNumber.begin()->second; }
    const std::map<unsigned, std::unique_ptr<Data>>& all() const { return dataByNumber; }
    // Every variable's number by its name, in name order (a copy).
    std::map<std::string, unsigned> numbersByName() const { return {numberByName.begin(), numberByName.end()}; }
    // Room for `more` variables beyond those held, before adding many.
    void reserve(size_t more) { numberByName.reserve(numberByName.size() + more); }
    size_t numberOfIndividuals() const { return empty() ? 0 : firstData().getNumberOfValues(); }

    std::vector<std::string> individualIds;
    std::vector<std::string> idColumnNames;
    std::string idFileName;
    // The .fam fields of every individual, when the individuals came from a
    // PLINK fileset (taken from the first one read); empty otherwise.
    std::vector<FamFields> famFields;
    bool sizesChecked = false;

private:
    std::map<unsigned, std::unique_ptr<Data>> dataByNumber;
    // (Hashed: the names of hundreds of thousands of SNPs go in one by one.)
    std::unordered_map<std::string, unsigned> numberByName;
    std::map<unsigned, std::vector<unsigned>> factorGroups;
    BimLines bimLines_;
};

}  // namespace tarnwick
