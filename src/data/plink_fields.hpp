#pragma once
// The fields of PLINK .fam lines that the data store keeps for the
// individuals read from a fileset, so that a fileset written back holds them
// again (the .bim lines of the SNPs are kept in data/bim_lines.hpp). Fields
// are kept as the text read, so they are written as read.

#include <string>

namespace tarnwick {

// The fields of a .fam line after the family and individual identifiers
// (which the store holds as the individual's identifiers).
struct FamFields {
    std::string father;
    std::string mother;
    std::string sex;
    std::string phenotype;
};

}  // namespace tarnwick
