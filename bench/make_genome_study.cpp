// Writes a synthetic genotype study for timing runs of the program itself:
//   make_genome_study DIR SNPS PHENOTYPES INDIVIDUALS [MISSING_PER_THOUSAND]
// and prints the .bed and phenotype file names.

#include <cstdio>
#include <cstdlib>

#include "genome_study.hpp"

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: %s DIR SNPS PHENOTYPES INDIVIDUALS [MISSING_PER_THOUSAND]\n", argv[0]);
        return 2;
    }
    const auto study = tarnwick::bench::genomeStudy(argv[1], std::strtoull(argv[2], nullptr, 10),
                                                    static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)),
                                                    std::strtoull(argv[4], nullptr, 10),
                                                    argc == 6 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 0);
    std::printf("%s %s\n", study.bed.c_str(), study.phenotypes.c_str());
    return 0;
}
