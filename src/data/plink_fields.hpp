#pragma once
// The fields of PLINK fileset lines that the data store keeps for the SNPs
// and individuals read from a fileset, so that a fileset written back holds
// them again. Fields are kept as the text read, so they are written as read.

#include <string>

namespace tarnwick {

// A .bim line: chromosome, SNP name, genetic distance, base-pair position,
// allele 1 (the allele whose copies a genotype value counts) and allele 2.
struct BimFields {
    std::string chromosome;
    std::string name;
    std::string distance;
    std::string position;
    std::string allele1;
    std::string allele2;
};

// The fields of a .fam line after the family and individual identifiers
// (which the store holds as the individual's identifiers).
struct FamFields {
    std::string father;
    std::string mother;
    std::string sex;
    std::string phenotype;
};

}  // namespace tarnwick
