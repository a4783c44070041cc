#pragma once
// Writing the SNP nodes of a network as a PLINK binary fileset (.bed, .bim,
// .fam), laid out exactly as the genotype reader takes it.

#include <string>

#include "data/node_data_writer.hpp"

namespace tarnwick {

class Network;

// Writes prefix.bed, prefix.bim and prefix.fam for the individuals of the
// range; false, writing nothing, when the network has no SNP node with data.
//
// Codes: missing 01; a continuous value 0 gives 00, 1 gives 10, anything
// else 11; a discrete level (or a factor's level) named "0" gives 00, "1"
// gives 10, any other 11. Reading the fileset back therefore gives 2 - v for
// a written value v. The .bim lists the continuous SNPs first (position 10
// each), then the discrete SNPs and the SNP factors (positions 10, 20, ...),
// all on chromosome 1 with alleles 1 and 2.
bool writeBinaryFileset(Network& network, const std::string& prefix, const IndividualRange& range);

}  // namespace tarnwick
