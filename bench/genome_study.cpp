/*
 * Simulates a genotype study on disk, or returns its paths when the four files are already there.
 * Genotypes are drawn one SNP at a time and packed straight into the .bed, so memory holds a
 * single SNP plus copies of those the phenotypes depend on; the phenotype text is then computed
 * from these copies. One generator serves the choice of SNPs, the genotypes and the noise in turn,
 * so adding or moving a draw changes the data after it.
 */
#include "genome_study.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

namespace tarnwick::bench {

namespace fs = std::filesystem;

namespace {

std::FILE* openOrThrow(const std::string& path, const char* mode) {
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f) throw std::runtime_error("cannot write " + path);
    return f;
}

}  // namespace

GenomeStudy genomeStudy(const std::string& directory, size_t snps, unsigned phenotypes, size_t individuals,
                        unsigned missingPerThousand, unsigned seed) {
    fs::create_directories(directory);
    const std::string stem = (fs::path(directory) / ("study-" + std::to_string(snps) + "x" +
                                                     std::to_string(individuals) + "-m" +
                                                     std::to_string(missingPerThousand) + "-s" + std::to_string(seed)))
                                 .string();
    const std::string pheno = stem + "-p" + std::to_string(phenotypes) + ".dat";
    GenomeStudy study{stem + ".bed", pheno};
    // The phenotype file is renamed into place last, so in a fresh folder a run that stops early
    // fails this test and the study is written again.
    if (fs::exists(study.bed) && fs::exists(stem + ".bim") && fs::exists(stem + ".fam") && fs::exists(pheno))
        return study;

    std::mt19937_64 rng(seed);
    // The SNPs the phenotypes depend on, two each; their genotypes are kept.
    std::vector<size_t> causal(2 * phenotypes);
    // The guard avoids a remainder by zero when there are no SNPs. The same SNP may be drawn for
    // several entries.
    for (size_t& s : causal) s = snps ? rng() % snps : 0;
    std::vector<std::vector<uint8_t>> kept(causal.size());

    std::FILE* fam = openOrThrow(stem + ".fam", "w");
    for (size_t i = 1; i <= individuals; ++i) std::fprintf(fam, "F%zu I%zu 0 0 %zu -9\n", i, i, 1 + i % 2);
    std::fclose(fam);
    std::FILE* bim = openOrThrow(stem + ".bim", "w");
    // Chromosomes ascend with the SNP number: of 10,000 SNPs, the first gets 1 + 0 and the last 1
    // + 219978 / 10000 = 22.
    for (size_t s = 1; s <= snps; ++s) std::fprintf(bim, "%zu rs%zu 0 %zu A G\n", 1 + (s - 1) * 22 / std::max<size_t>(snps, 1), s, 1000 + s * 150);
    std::fclose(bim);

    const std::string part = study.bed + ".part";
    std::FILE* bed = openOrThrow(part, "wb");
    const unsigned char header[3] = {0x6C, 0x1B, 0x01};
    std::fwrite(header, 1, 3, bed);
    const size_t bytesPerSnp = (individuals + 3) / 4;
    std::vector<unsigned char> row(bytesPerSnp);
    std::vector<uint8_t> genotypes(individuals);
    // Genotype (copies of allele 1) to its 2-bit code; 3 = missing.
    static const unsigned kCode[4] = {0b11, 0b10, 0b00, 0b01};
    for (size_t s = 0; s < snps; ++s) {
        const double p = 0.05 + 0.45 * static_cast<double>(rng() % 1000) / 1000.0;
        const uint64_t threshold = static_cast<uint64_t>(p * 1e6);
        std::fill(row.begin(), row.end(), 0);
        for (size_t i = 0; i < individuals; ++i) {
            uint8_t g = static_cast<uint8_t>((rng() % 1000000 < threshold) + (rng() % 1000000 < threshold));
            if (missingPerThousand && rng() % 1000 < missingPerThousand) g = 3;
            genotypes[i] = g;
            // Four individuals share a byte, lowest bits first: individual 5 with one copy sets
            // 0b10 << 2 in byte 1. The OR relies on the row having been zeroed for this SNP.
            row[i / 4] = static_cast<unsigned char>(row[i / 4] | (kCode[g] << (2 * (i % 4))));
        }
        // Checks every entry, since a SNP drawn twice must be kept under both; the copy is needed
        // because the next SNP overwrites the buffer.
        for (size_t c = 0; c < causal.size(); ++c)
            if (causal[c] == s) kept[c] = genotypes;
        std::fwrite(row.data(), 1, row.size(), bed);
    }
    std::fclose(bed);
    fs::rename(part, study.bed);

    std::normal_distribution<double> normal;
    std::FILE* out = openOrThrow(pheno + ".part", "w");
    std::fputs("FAMID ID", out);
    for (unsigned k = 0; k < phenotypes; ++k) std::fprintf(out, " trait%u", k + 1);
    std::fputc('\n', out);
    std::vector<double> previous(individuals, 0.0), current(individuals);
    std::vector<std::vector<double>> values(phenotypes, std::vector<double>(individuals));
    for (unsigned k = 0; k < phenotypes; ++k) {
        for (size_t i = 0; i < individuals; ++i) {
            auto dose = [&](size_t c) {
                // A missing genotype, or a study without SNPs, counts as one copy.
                return kept[c].empty() || kept[c][i] == 3 ? 1.0 : static_cast<double>(kept[c][i]);
            };
            double v = 0.5 * dose(2 * k) - 0.4 * dose(2 * k + 1) + normal(rng);
            // Needs the previous phenotype complete, hence phenotypes in the outer loop and
            // individuals in the inner one.
            if (k > 0) v += 0.6 * values[k - 1][i];
            values[k][i] = v;
        }
    }
    for (size_t i = 0; i < individuals; ++i) {
        std::fprintf(out, "F%zu I%zu", i + 1, i + 1);
        for (unsigned k = 0; k < phenotypes; ++k) std::fprintf(out, " %.6g", values[k][i]);
        std::fputc('\n', out);
    }
    std::fclose(out);
    fs::rename(pheno + ".part", pheno);
    return study;
}

GenomeStudy genomeStudy(size_t snps, unsigned phenotypes, size_t individuals, unsigned missingPerThousand) {
    return genomeStudy((fs::temp_directory_path() / "tarnwick-bench").string(), snps, phenotypes, individuals,
                       missingPerThousand);
}

}  // namespace tarnwick::bench
