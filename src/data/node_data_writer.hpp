#pragma once
// Writing the data of a network's nodes back to files, for a prefix P:
// P-discrete.dat and P-cts.dat for the non-SNP nodes, and the SNP nodes
// either as P-SNPs-discrete.dat and P-SNPs-cts.dat or as the PLINK binary
// fileset P.bed, P.bim, P.fam. The values written are those the store holds
// now (after any imputation or simulation). Individuals can be limited to a
// range, and the header left out, so that jobs can write pieces to be joined.

#include <cstddef>
#include <string>

namespace tarnwick {

class Network;
class AllNodeData;

// Which of the node data outputs were written.
struct NodeDataFilesWritten {
    bool discrete = false;        // P-discrete.dat
    bool continuous = false;      // P-cts.dat
    bool snpDiscrete = false;     // P-SNPs-discrete.dat
    bool snpContinuous = false;   // P-SNPs-cts.dat
    bool binaryFileset = false;   // P.bed, P.bim, P.fam
};

// The individuals written, 1-based and inclusive: a start of 0 means the
// first individual, an end of 0 the last.
struct IndividualRange {
    unsigned start = 0;
    unsigned end = 0;
    // The 0-based positions [first, last) of the range among n individuals.
    size_t first(size_t n) const;
    size_t last(size_t n) const;
};

// Writes the files (those without a column are not written) and tells
// which were written. A file that cannot be created or written stops the
// run with a message naming it. The header line of the text files is
// written only for job 0 (no jobs) or job 1.
NodeDataFilesWritten writeNodeData(Network& network, const std::string& prefix, bool binarySnps,
                                   unsigned startIndividual, unsigned endIndividual, unsigned jobNumber);

// The number of individuals of a network's data: the number of values of
// its first node that has data.
size_t numberOfIndividuals(const Network& network);

// Appends identifier c of individual i (0-based) of the store, or the
// individual's number when the store holds no such identifier.
void appendIndividualId(std::string& out, const AllNodeData& store, size_t i, size_t c);

}  // namespace tarnwick
