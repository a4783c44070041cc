// Discrete nodes of deal networks: master prior, local prior and posterior,
// and the BDe score.

#include "models/deal/discrete_deal_node.hpp"

#include <algorithm>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/deal/deal_containers.hpp"
#include "models/deal/deal_node_preparation.hpp"
#include "models/deal/network_deal.hpp"
#include "stats/distributions.hpp"

namespace tarnwick {

namespace {

// Number of configurations of the parents: the product of their numbers of levels.
unsigned parentConfigurations(const Node& node) {
    // The product starts at 1, so a node without parents has one configuration; parents with 2 and
    // 3 levels give 6.
    unsigned product = 1;
    for (const auto& [id, parent] : node.parents) product *= parent->getNumberOfLevels();
    return product;
}

// One buffer per thread, shared by every node counted on that thread. countInto writes each entry
// before reading it, so leftovers do no harm, but the reference must not be kept across another
// count on the same thread.
std::vector<uint64_t>& indexScratch() {
    thread_local std::vector<uint64_t> scratch;
    return scratch;
}

}  // namespace

// Swapping with an empty temporary gives the storage back at once, where clear() leaves a vector
// its capacity. The gentler branch also leaves slots_ alone: a kept slot is handed out again only
// when its generation, ids and numbers of levels match.
void DiscreteDealNode::clearModel() {
    if (freeMemory()) {
        std::map<unsigned, double>().swap(masterPrior);
        std::map<unsigned, std::map<unsigned, double>>().swap(localPrior);
        std::map<unsigned, std::map<unsigned, double>>().swap(localPosterior);
        std::vector<CountSlot>().swap(slots_);
    } else {
        masterPrior.clear();
        localPrior.clear();
        localPosterior.clear();
    }
}

void DiscreteDealNode::setUpMasterPrior(NetworkDeal& network) {
    const unsigned r = getNumberOfLevels();
    const int self = network.discretePosition(nodeId);
    const unsigned J = network.numberOfJointConfigurations();
    // The network's joint tables must be built before this runs. A node without a position, or a
    // prior whose size differs from J, would make the sums below read the wrong configurations.
    if (self < 0 || J == 0 || network.discreteJointPrior.size() != J) {
        print(cat("Problem setting up master prior, unable to find node group ", 1u, "\n"));
        fatalError("");
    }

    // The configuration index of the node at joint configuration j is its own
    // level plus r times the mixed-radix number of its parents' levels.
    digitScratch_.clear();
    // With r = 2 and parents of 3 and 2 levels the strides are 2 and 6, and radix ends at 12, the
    // number of configurations.
    unsigned radix = r;
    for (const auto& [id, parent] : parents) {
        const unsigned levels = parent->getNumberOfLevels();
        // A parent with one level would add stride * 0 at every joint configuration, so it needs
        // neither an entry nor a position in the network.
        if (levels > 1) {
            const int position = network.discretePosition(id);
            if (position < 0) {
                print(cat("Problem setting up master prior, unable to find node group ", 1u, "\n"));
                fatalError("");
            }
            digitScratch_.emplace_back(position, radix);
        }
        radix *= levels;
    }
    const unsigned configurations = radix;

    // Joint configurations in increasing j, so every sum runs in the order of
    // the walk over the free discrete nodes.
    sumScratch_.assign(configurations, 0.0);
    // Joint configurations that differ only in nodes outside this family fall on the same c, which
    // sums those nodes out. For r = 2, own level 2 and a single parent at level 3, c = 2 + 2 * (3
    // - 1) = 6, held in sumScratch_[5].
    for (unsigned j = 1; j <= J; ++j) {
        const uint32_t* levels = network.jointLevels(j);
        size_t c = levels[self];
        for (const auto& [position, stride] : digitScratch_) c += static_cast<size_t>(stride) * (levels[position] - 1);
        sumScratch_[c - 1] += network.jointPriorAt(j);
    }
    // The keys must be exactly 1 to configurations, because the iterator below moves in step with
    // c and does not look at the key.
    resetKeyRange(masterPrior, 1, configurations, 0.0);
    const double n = network.imaginarySampleSize;
    auto it = masterPrior.begin();
    for (unsigned c = 0; c < configurations; ++c, ++it) it->second = n * sumScratch_[c];
}

// Cuts masterPrior, which must be filled first, into one run of r entries per parent
// configuration. A node without parents uses the single key 0, otherwise the keys run from 1.
void DiscreteDealNode::setUpLocalPrior() {
    const unsigned r = getNumberOfLevels();
    const unsigned first = parents.empty() ? 0 : 1;
    const unsigned last = parents.empty() ? 0 : parentConfigurations(*this);
    // A map that already has the right keys keeps its entries, and only the values are refilled.
    if (!hasKeyRange(localPrior, first, last)) {
        localPrior.clear();
        for (unsigned p = first; p <= last; ++p) localPrior[p];
    }
    for (auto& [p, alphas] : localPrior) {
        resetKeyRange(alphas, 1, r, 0.0);
        // With r = 3, p = 2 gives base 3, so levels 1 to 3 read master entries 4 to 6. Key 0 is
        // handled apart since p - 1 would wrap around.
        const unsigned base = p == 0 ? 0 : (p - 1) * r;
        for (auto& [level, alpha] : alphas) {
            auto m = masterPrior.find(base + level);
            if (m == masterPrior.end()) fatalError(cat("Master parameter prior not set up for node ", getDisplayName(), "!"));
            alpha = m->second;
        }
    }
}

// Builds each individual's configuration index one column at a time, then tallies the indices in
// one pass. The numbering has to agree with setUpMasterPrior, or counts would be added to the
// wrong alphas.
void DiscreteDealNode::countInto(std::vector<uint32_t>& counts) const {
    const size_t n = data->values.size();
    const uint64_t r = getNumberOfLevels();
    std::vector<uint64_t>& index = indexScratch();
    index.resize(n);
    // index = own code + r * (mixed-radix number of the parents' levels); 0 for
    // an individual that is left out or has a missing code.
    data->values.visit([&](auto codes) {
        for (size_t i = 0; i < n; ++i) index[i] = codes[i];
    });
    uint64_t stride = r;
    for (const auto& [id, parent] : parents) {
        const unsigned levels = parent->getNumberOfLevels();
        if (parent->isDiscrete) {
            static_cast<const DiscreteNode*>(parent)->data->values.visit([&](auto codes) {
                const size_t m = std::min(n, codes.size());
                // Zero is sticky: once a code is missing, later parents cannot bring the
                // individual back. With stride 2, an index of 1 and a parent code of 3 give 1 + 2
                // * 2 = 5.
                for (size_t i = 0; i < m; ++i)
                    index[i] = codes[i] == 0 || index[i] == 0 ? 0 : index[i] + stride * (static_cast<uint64_t>(codes[i]) - 1);
            });
        }
        // The stride is multiplied for a parent that is not discrete too, as radix is in
        // setUpMasterPrior, so both reach the same number of configurations.
        stride *= levels;
    }
    if (excludedIndividuals) {
        const auto& words = excludedIndividuals->words();
        // Visits only the set bits: bits &= bits - 1 clears the lowest one, and the loop ends at
        // 0, for which __builtin_ctzll is undefined. Bit 3 of word 1 is individual 67.
        for (size_t w = 0; w < words.size(); ++w)
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                if (i < n) index[i] = 0;
            }
    }
    // One slot more than there are configurations, for index 0; erasing it afterwards moves
    // configuration c to entry c - 1.
    counts.assign(stride + 1, 0);
    for (size_t i = 0; i < n; ++i) ++counts[index[i]];
    counts.erase(counts.begin());   // slot 0 held the individuals left out
}

// The result refers to a slot or to countScratch_, so it holds only until the next call on this
// node, which may refill that slot or move slots_. Generation 0 means no reuse: the data may have
// changed, so the count is taken afresh.
const std::vector<uint32_t>& DiscreteDealNode::configurationCounts() {
    if (reuseGeneration == 0) {
        countInto(countScratch_);
        return countScratch_;
    }
    // Numbers of levels belong to the key because they set the strides; the same parents with
    // other levels would index the counts differently.
    keyScratch_.clear();
    keyScratch_.emplace_back(nodeId, getNumberOfLevels());
    for (const auto& [id, parent] : parents) keyScratch_.emplace_back(id, parent->getNumberOfLevels());
    ++useClock_;
    for (CountSlot& slot : slots_) {
        if (slot.valid && slot.generation == reuseGeneration && slot.key == keyScratch_) {
            slot.lastUse = useClock_;
            return slot.counts;
        }
    }
    CountSlot* victim = nullptr;
    // At least one slot is made even when reuseSlots is 0, so slots_[0] exists in the other
    // branch.
    if (slots_.size() < std::max<size_t>(reuseSlots, 1)) {
        victim = &slots_.emplace_back();
    } else {
        victim = &slots_[0];
        // A stale slot is given up before a current one, however recently it was used; between two
        // of the same standing the smaller lastUse goes.
        for (CountSlot& slot : slots_) {
            const bool stale = !slot.valid || slot.generation != reuseGeneration;
            const bool victimStale = !victim->valid || victim->generation != reuseGeneration;
            if (stale && !victimStale) victim = &slot;
            else if (stale == victimStale && slot.lastUse < victim->lastUse) victim = &slot;
        }
    }
    countInto(victim->counts);
    victim->key = keyScratch_;
    victim->generation = reuseGeneration;
    victim->lastUse = useClock_;
    victim->valid = true;
    return victim->counts;
}

void DiscreteDealNode::calculateLocalPosterior() {
    const unsigned r = getNumberOfLevels();
    const std::vector<uint32_t>& counts = configurationCounts();
    // Comparing the size and both end keys is enough, since setUpLocalPrior makes the keys
    // consecutive.
    const bool sameKeys = localPosterior.size() == localPrior.size() &&
                          (localPrior.empty() || (localPosterior.begin()->first == localPrior.begin()->first &&
                                                  localPosterior.rbegin()->first == localPrior.rbegin()->first));
    if (!sameKeys) {
        localPosterior.clear();
        for (const auto& [p, alphas] : localPrior) localPosterior[p];
    }
    // Both maps now hold the same keys in the same order, so one iterator follows the loop without
    // lookups.
    auto post = localPosterior.begin();
    for (const auto& [p, alphas] : localPrior) {
        std::map<unsigned, double>& target = post->second;
        resetKeyRange(target, 1, r, 0.0);
        const size_t base = p == 0 ? 0 : static_cast<size_t>(p - 1) * r;
        auto t = target.begin();
        for (const auto& [level, alpha] : alphas) {
            // Zero-based entry: with r = 3, p = 2 and level 1 it is 3 + 1 - 1 = 3. An entry beyond
            // the counts adds nothing, leaving alpha as it is.
            const size_t c = base + level - 1;
            t->second = alpha + (c < counts.size() ? static_cast<double>(counts[c]) : 0.0);
            ++t;
        }
        ++post;
    }
    // A counted parent configuration outside the prior cannot be placed.
    const size_t covered = localPrior.size() * r;
    // Empty entries past the prior are harmless, but a nonzero one means individuals the posterior
    // would silently lose.
    for (size_t c = covered; c < counts.size(); ++c)
        if (counts[c] != 0) {
            print(cat("Cannot find posterior values for node ", getDisplayName(), "!\n"));
            fatalError("");
        }
}

// Adds up, over the parent configurations, the log ratio of Dirichlet normalising constants.
// Alphas 1 and 1 with counts 2 and 1 give posteriors 3 and 2, so the score is lnG(2) - lnG(5) + ln
// 2 = -ln 12, about -2.48. A configuration without individuals contributes 0.
double DiscreteDealNode::calculateScore(const ScoreContext&) {
    double score = 0;
    auto post = localPosterior.begin();
    for (const auto& [p, alphas] : localPrior) {
        if (post == localPosterior.end()) break;
        double prior = 0, posterior = 0, terms = 0;
        auto a2 = post->second.begin();
        for (const auto& [level, alpha] : alphas) {
            const double alphaPost = a2 == post->second.end() ? alpha : (a2++)->second;
            prior += alpha;
            posterior += alphaPost;
            terms += logGamma(alphaPost) - logGamma(alpha);
        }
        score += logGamma(prior) - logGamma(posterior) + terms;
        ++post;
    }
    return score;
}

// The generation must be set before the posterior is calculated, because configurationCounts reads
// it to decide whether earlier counts may be used again.
double DiscreteDealNode::prepareAndCalculateScore(const ScoreContext& context) {
    reuseGeneration = prepareDealNode(*this, context).reuseGeneration();
    calculateLocalPosterior();
    return calculateScore(context);
}

}  // namespace tarnwick
