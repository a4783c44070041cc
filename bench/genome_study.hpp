#pragma once
// Synthetic genotype studies of the shape users run: a PLINK binary fileset
// of SNPs and a text file of continuous phenotypes over the same individuals.
// Each phenotype depends on two SNPs and on the phenotype before it, so a
// search finds SNP -> phenotype and phenotype -> phenotype edges.

#include <cstddef>
#include <string>

namespace tarnwick::bench {

struct GenomeStudy {
    std::string bed;          // the .bed file; .bim and .fam beside it
    std::string phenotypes;   // text file: FAMID ID trait1 .. traitN
};

// Writes the study into `directory` (created when absent) unless files of
// that shape are there already. `missingPerThousand` genotypes per thousand
// are missing (0 for complete genotypes).
GenomeStudy genomeStudy(const std::string& directory, size_t snps, unsigned phenotypes, size_t individuals,
                        unsigned missingPerThousand = 0, unsigned seed = 17);

// The study in the benchmarks' temporary folder.
GenomeStudy genomeStudy(size_t snps, unsigned phenotypes, size_t individuals, unsigned missingPerThousand = 0);

}  // namespace tarnwick::bench
