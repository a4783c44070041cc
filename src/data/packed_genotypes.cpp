/*
 * Holds one process-wide flag in a relaxed atomic, which orders no other memory accesses.
 */
#include "data/packed_genotypes.hpp"

#include <atomic>

namespace tarnwick {

namespace {
std::atomic<bool> packed{true};
}

bool packedGenotypes() { return packed.load(std::memory_order_relaxed); }
void setPackedGenotypes(bool p) { packed.store(p, std::memory_order_relaxed); }

}  // namespace tarnwick
