// PLINK binary genotype filesets (.bed, .bim, .fam).

#include "data/input_data_task.hpp"
#include "frame/output.hpp"

namespace tarnwick {

void InputDataTask::readGenotypeFiles() {
    fatalError(cat("Cannot read SNP binary data file: ", dataFileName,
                   "!\n Binary genotype filesets are not supported by this build."));
}

void InputDataTask::readGenotypeFactorFiles() { readGenotypeFiles(); }

}  // namespace tarnwick
