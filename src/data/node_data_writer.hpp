#pragma once
// Writing variables of the store back to files, for a prefix P:
// P-discrete.dat and P-cts.dat for the non-SNP nodes, and the SNP nodes
// either as P-SNPs-discrete.dat and P-SNPs-cts.dat or as the PLINK binary
// fileset P.bed, P.bim, P.fam. The values written are those the store holds
// now (after any imputation or simulation). Individuals can be limited to a
// range, and the header left out, so that jobs can write pieces to be joined.

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class AllNodeData;
struct Data;

// A variable to write: its number in the store, its data, and the name its
// column gets (a factor's main variable stands for the whole factor).
struct VariableToWrite {
    unsigned number;
    const Data* data;
    std::string name;
};
// The variables to write, in ascending number; the files take the discrete
// variables, the factors and the continuous variables from it in that order.
using VariablesToWrite = std::vector<VariableToWrite>;

// Which of the node data outputs were written.
struct NodeDataFilesWritten {
    bool discrete = false;        // P-discrete.dat
    bool continuous = false;      // P-cts.dat
    bool snpDiscrete = false;     // P-SNPs-discrete.dat
    bool snpCts = false;          // P-SNPs-cts.dat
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
NodeDataFilesWritten writeNodeData(AllNodeData& store, const VariablesToWrite& variables, const std::string& prefix,
                                   bool binarySnps, unsigned startIndividual, unsigned endIndividual,
                                   unsigned jobNumber);

// The number of individuals written: the number of values of the first variable.
size_t numberOfIndividuals(const VariablesToWrite& variables);

// Appends identifier c of individual i (0-based) of the store, or the
// individual's number when the store holds no such identifier.
void appendIndividualId(std::string& out, const AllNodeData& store, size_t i, size_t c);

}  // namespace tarnwick
