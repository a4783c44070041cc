#pragma once
// Bootstrap samples of the individuals, drawn into the variables of an
// analysis copy (analyses/network_copy.hpp).
//
// setUpBootstrapData pairs the source network's variables with the copy's
// (discrete and continuous, each in node order), chooses the individuals that
// may be drawn (those without a missing value in the network's variables, or
// every individual when missing values are included) and the sample size c:
// the number of complete individuals; with a percentage p, p% of the eligible
// individuals, rounded; with a family file, the number of families among the
// complete individuals. Every copy variable gets c rows for the sample
// followed by missing rows up to the source's number of individuals, so both
// networks cover the same individuals.
//
// drawBootstrapSample makes c draws, each of one eligible individual: one
// generator draw mod E when there are E <= 32768 eligible individuals, else
// two draws combined (frame/random.hpp), so that every individual can be
// drawn. With a family file a draw of a new individual from a family already
// drawn is discarded, so a sample holds at most one individual per family
// (who may be drawn several times). The copy's rows then hold the drawn
// individuals grouped by individual, in individual order, each as often as it
// was drawn, with its values and missing flags; sample rows left over by
// discarded draws are marked missing, so no earlier sample's values stay in
// use. A sample costs the draw counts and one pass writing one column per
// variable; nothing else of the data is copied.
//
// readFamilyFile reads a PLINK family file (family ID, individual ID and four
// more fields per individual, in the individuals' order) before the set-up;
// its IDs are checked against the store's (or become them).

#include <cstdint>
#include <string>
#include <vector>

#include "frame/bit_vector.hpp"

namespace tarnwick {

class AllNodeData;
class Network;
struct DiscreteData;
struct CtsData;

struct BootstrapData {
    std::vector<const DiscreteData*> sourceDiscreteData;
    std::vector<DiscreteData*> copyDiscreteData;
    std::vector<const CtsData*> sourceCtsData;
    std::vector<CtsData*> copyCtsData;
    // Sample index k (from 0) -> individual (from 0).
    std::vector<uint32_t> eligibleIndividuals;
    unsigned completeCount = 0;
    unsigned missingCount = 0;
    unsigned sampleSize = 0;                 // c
    bool includeMissing = false;
    bool rowsMissing = false;                // the last sample left missing rows among its c
    std::vector<uint32_t> drawCounts;        // by individual, for the current sample

    std::string familyFileName;              // empty: individuals drawn independently
    unsigned familyCount = 0;                // distinct families among complete individuals
    std::vector<int32_t> familyOfIndividual; // family number by individual, -1 without a record
    std::vector<std::string> familyIds;      // by family number

    // Scratch of a draw: rows of the sample by individual, families drawn.
    std::vector<uint32_t> sampleRows;
    std::vector<uint32_t> familyDrawnBy;     // individual + 1, 0 = family not drawn yet
    std::vector<uint32_t> codeScratch;       // one copy variable's codes while they are rewritten
};

// Fatal "Network has no nodes!" for a source without nodes. The copy's
// excluded individuals are rebuilt for its new rows.
void setUpBootstrapData(BootstrapData& data, Network& copy, const Network& source, bool includeMissing,
                        double percentage);

// One sample, drawn with the calling thread's generator. True when the
// copy's missing flags changed (a family sample with discarded draws, or
// missing values drawn): its excluded individuals must then be rebuilt
// before it is scored, as every search does.
bool drawBootstrapSample(BootstrapData& data, Network& copy);

// Fatal "Cannot read family file: <name>!", "Network has no nodes!", and the
// ID checks of the store.
void readFamilyFile(BootstrapData& data, const std::string& fileName, AllNodeData& store, const Network& network);

// The source network's individuals with a missing value in any of its
// variables, one flag per individual.
BitVector missingInNetwork(const Network& network);

}  // namespace tarnwick
