#pragma once
// Writing the SNP variables of a list as a PLINK binary fileset (.bed, .bim,
// .fam), laid out exactly as the genotype reader takes it.

#include <string>

#include "data/node_data_writer.hpp"

namespace tarnwick {

// Writes prefix.bed, prefix.bim and prefix.fam for the individuals of the
// range; false, writing nothing, when the list has no SNP variable.
//
// A SNP value v (a continuous value, or a discrete or factor level named
// "0", "1" or "2") is written as v copies of allele 1 of its .bim line, so
// that reading the fileset back gives v again: 2 is 00, 1 is 10, 0 is 11 and
// missing 01. Other numbers are rounded to the nearest of 0, 1, 2, and what
// is no number is written missing, with one warning giving the counts.
//
// A SNP read from a fileset keeps its source .bim line, and individuals read
// from a .fam keep their parents, sex and phenotype. Other SNPs get the line
// "1 <name> 0 <position> 1 2": the continuous SNPs first at position 10
// each, then the discrete SNPs and SNP factors at 10, 20, ...; other
// individuals get "0 0 1 0".
bool writeBinaryFileset(AllNodeData& store, const VariablesToWrite& variables, const std::string& prefix,
                        const IndividualRange& range);

}  // namespace tarnwick
