#pragma once
// Whether discrete SNPs read from PLINK filesets are held packed, 2 bits per
// genotype (the default), or one byte per genotype as other discrete data.
// Results are the same either way; the switch lets tests compare the two.

namespace tarnwick {

bool packedGenotypes();
void setPackedGenotypes(bool packed);

}  // namespace tarnwick
