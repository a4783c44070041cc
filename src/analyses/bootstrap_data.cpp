/*
 * Fills a copy of a network with random samples of the source network's individuals, drawn with
 * replacement. BootstrapData carries the state: an optional family file is read into it first, the
 * set-up then fixes who can be drawn, the sample size and the paired variable pointers, and after
 * that samples can be drawn repeatedly. A draw turns counts per individual into a list of source
 * rows, which is then applied column by column. The copy keeps the source's row count, with the
 * rows beyond the sample flagged missing.
 */
#include "analyses/bootstrap_data.hpp"

#include <algorithm>
#include <map>

#include "data/all_node_data.hpp"
#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

// ORs the missing flags of the variables, so an individual is flagged when at least one variable
// lacks its value. Nodes without data are passed over, and the first variable with rows sets the
// size; when no node has data the result is empty.
BitVector missingInNetwork(const Network& network) {
    BitVector flags;
    for (const auto& [id, node] : network.nodes) {
        const Data* d = node->getData();
        if (!d || d->dataType == DataType::NoData) continue;
        if (flags.empty() && flags.size() != d->missing.size()) flags.assign(d->missing.size(), false);
        flags.orWith(d->missing);
    }
    return flags;
}

namespace {

// The list of excluded individuals the source's nodes use, or a fresh one.
BitVector excludedOf(const Network& source) {
    // Needs a source with nodes; setUpBootstrapData stops the run before this when there are none.
    const Node& first = *source.nodes.begin()->second;
    if (first.excludedIndividuals) return *first.excludedIndividuals;
    return missingInNetwork(source);
}

// Rows 0 .. filled - 1 of the copy's variable take the source's values (and
// missing flags) of the sample's individuals; rows filled .. size - 1 of the
// sample that no draw filled are marked missing.
template <class Write>
void fillRows(const std::vector<uint32_t>& rows, unsigned sampleSize, bool writeFlags, const Data& from, Data& to,
              Write write) {
    const size_t filled = rows.size();
    for (size_t r = 0; r < filled; ++r) write(r, rows[r]);
    // Leaving the flags alone is right only when all sample rows are filled with present values
    // and were flagged present before.
    if (!writeFlags) return;
    for (size_t r = 0; r < filled; ++r) to.missing.set(r, from.missing[rows[r]]);
    for (size_t r = filled; r < sampleSize; ++r) to.missing.set(r, true);
}

}  // namespace

void setUpBootstrapData(BootstrapData& data, Network& copy, const Network& source, bool includeMissing,
                        double percentage) {
    copy.suppressZeroVarianceWarning = true;
    copy.imaginarySampleSize = source.imaginarySampleSize;
    if (source.nodes.empty()) fatalError("Network has no nodes!");

    const BitVector excluded = excludedOf(source);
    const size_t n = excluded.size();
    data.eligibleIndividuals.clear();
    data.completeCount = data.missingCount = 0;
    for (size_t i = 0; i < n; ++i) {
        if (excluded[i]) ++data.missingCount;
        else ++data.completeCount;
        if (!excluded[i] || includeMissing) data.eligibleIndividuals.push_back(static_cast<uint32_t>(i));
    }
    data.drawCounts.assign(n, 0);
    data.includeMissing = includeMissing;

    unsigned c = data.completeCount;
    // A percentage of 0 means none was asked for. Adding 0.5 before the cut to a whole number
    // rounds: 50% of 9 complete individuals gives 4.5 + 0.5 = 5 rows.
    if (percentage != 0) {
        const double m = includeMissing ? static_cast<double>(n) : static_cast<double>(data.completeCount);
        c = static_cast<unsigned>(percentage / 100 * m + 0.5);
    }
    // The family count overrides a percentage, so readFamilyFile must have run by now. The cap at
    // n matters above 100%, since the copy has just n rows: 200% of 8 complete among 10
    // individuals asks for 16 and gets 10.
    if (!data.familyFileName.empty()) c = data.familyCount;
    c = static_cast<unsigned>(std::min<size_t>(c, n));
    data.sampleSize = c;

    data.sourceDiscreteData.clear();
    data.copyDiscreteData.clear();
    data.sourceCtsData.clear();
    data.copyCtsData.clear();
    // Variables are paired by position: entry v of a source list feeds entry v of the copy's list.
    // Both networks must therefore hold their nodes in the same order; the check below compares
    // the counts.
    for (const auto& [id, node] : source.discreteNodes) data.sourceDiscreteData.push_back(node->getDiscreteData());
    for (const auto& [id, node] : copy.discreteNodes) data.copyDiscreteData.push_back(node->getDiscreteData());
    for (const auto& [id, node] : source.continuousNodes) data.sourceCtsData.push_back(node->getCtsData());
    for (const auto& [id, node] : copy.continuousNodes) data.copyCtsData.push_back(node->getCtsData());
    if (data.sourceDiscreteData.size() != data.copyDiscreteData.size() ||
        data.sourceCtsData.size() != data.copyCtsData.size())
        fatalError("The copy of the network does not have the variables of the network!");

    // Rows 0 .. c - 1 present (code 1, value 0), the rest missing (code 0).
    std::vector<uint8_t> placeholders(n, 0);
    std::fill_n(placeholders.begin(), c, uint8_t{1});
    auto flagRows = [&](Data& d) {
        d.missing.assign(n, false);
        for (size_t r = c; r < n; ++r) d.missing.set(r, true);
    };
    for (DiscreteData* d : data.copyDiscreteData) {
        d->clearValues();
        d->values.append(placeholders.data(), n);
        flagRows(*d);
    }
    for (CtsData* d : data.copyCtsData) {
        d->clearValues();
        d->values.assign(n, 0.0);
        flagRows(*d);
    }
    // Comes after both loops, when the copy's columns have n rows again and the new flags are in
    // place.
    copy.allNodeData->checkDataSizes();
    copy.buildExcludedIndividuals();
    data.rowsMissing = false;
}

bool drawBootstrapSample(BootstrapData& data, Network& copy) {
    std::fill(data.drawCounts.begin(), data.drawCounts.end(), 0u);
    const unsigned e = static_cast<unsigned>(data.eligibleIndividuals.size());
    const bool families = !data.familyFileName.empty();
    if (families) data.familyDrawnBy.assign(data.familyIds.size(), 0);
    // With nobody eligible the loop does not run, so randomBelow is not called with 0 and the
    // sample's rows all end up flagged missing.
    for (unsigned draw = 0; draw < data.sampleSize && e > 0; ++draw) {
        const uint32_t i = data.eligibleIndividuals[randomBelow(e)];
        // A repeat draw of the same individual counts even with families, because that individual
        // already stands for its family.
        if (!families || data.drawCounts[i] > 0) {
            ++data.drawCounts[i];
            continue;
        }
        if (i >= data.familyOfIndividual.size() || data.familyOfIndividual[i] < 0)
            fatalError(cat("Problem finding family ID for individual: ", i + 1, "!"));
        uint32_t& drawnBy = data.familyDrawnBy[static_cast<size_t>(data.familyOfIndividual[i])];
        // The draw is used up, not repeated, so the sample shrinks. With c = 2 and individuals 0
        // and 1 in one family, draws 1 then 0 leave one filled row and one missing row.
        if (drawnBy != 0) continue;
        drawnBy = i + 1;
        ++data.drawCounts[i];
    }

    std::vector<uint32_t>& rows = data.sampleRows;
    rows.clear();
    // Counts 0, 2, 1 give the rows 1, 1, 2.
    for (size_t i = 0; i < data.drawCounts.size(); ++i)
        for (uint32_t k = 0; k < data.drawCounts[i]; ++k) rows.push_back(static_cast<uint32_t>(i));

    // Missing flags change only when rows are left unfilled or missing values
    // are drawn; otherwise the sample rows keep the flags of the set-up.
    const bool writeFlags = data.includeMissing || rows.size() < data.sampleSize || data.rowsMissing;
    // A copy's codes are rewritten whole: the sample's rows gathered from
    // the source's codes in their stored type, the rows after them kept.
    std::vector<uint32_t>& codes = data.codeScratch;
    for (size_t v = 0; v < data.copyDiscreteData.size(); ++v) {
        const DiscreteData& from = *data.sourceDiscreteData[v];
        DiscreteData& to = *data.copyDiscreteData[v];
        codes.resize(to.values.size());
        // The tail is saved from the copy before its values are cleared below. Sample rows that no
        // draw filled keep an old code too, but fillRows flags them missing.
        to.values.visit([&](auto span) {
            for (size_t r = rows.size(); r < codes.size(); ++r) codes[r] = span[r];
        });
        from.values.visit([&](auto span) {
            for (size_t r = 0; r < rows.size(); ++r) codes[r] = span[rows[r]];
        });
        to.values.clear();
        to.values.append(codes.data(), codes.size());
        fillRows(rows, data.sampleSize, writeFlags, from, to, [](size_t, uint32_t) {});
    }
    for (size_t v = 0; v < data.copyCtsData.size(); ++v) {
        const CtsData& from = *data.sourceCtsData[v];
        CtsData& to = *data.copyCtsData[v];
        double* out = to.values.data();
        const double* in = from.values.data();
        fillRows(rows, data.sampleSize, writeFlags, from, to, [&](size_t r, uint32_t i) { out[r] = in[i]; });
    }
    const bool changed = writeFlags;
    // Remembered for the next draw: if this sample left flags set among its c rows, a full sample
    // after it must write the flags once more to clear them.
    data.rowsMissing = data.includeMissing || rows.size() < data.sampleSize;
    copy.clearNodeCaches();
    return changed;
}

void readFamilyFile(BootstrapData& data, const std::string& fileName, AllNodeData& store, const Network& network) {
    data.familyFileName = fileName;
    LineReader reader;
    if (!reader.open(fileName)) fatalError(cat("Cannot read family file: ", fileName, "!"));
    if (network.nodes.empty()) fatalError("Network has no nodes!");

    const BitVector missing = missingInNetwork(network);
    std::map<std::string, int32_t, std::less<>> familyNumbers;
    std::vector<char> familyHasComplete;
    std::vector<std::string> ids;
    data.familyOfIndividual.clear();
    data.familyIds.clear();
    std::vector<std::string_view> fields;
    std::string_view line;
    while (reader.nextLine(line)) {
        splitBlankFields(line, fields);
        if (fields.empty()) continue;
        if (fields.size() != 6)
            fatalError(cat("Line ", reader.lineNumber(), " of family file ", fileName, " has ", fields.size(),
                           " fields, but a family file line has 6!"));
        // A new family takes the next free number, so lines of families F1, F2, F1 give 0, 1, 0.
        auto [entry, added] = familyNumbers.try_emplace(std::string(fields[0]), static_cast<int32_t>(data.familyIds.size()));
        if (added) {
            data.familyIds.emplace_back(fields[0]);
            familyHasComplete.push_back(0);
        }
        // Blank lines were skipped, so k counts records and serves as the individual's row in the
        // data.
        const size_t k = data.familyOfIndividual.size();
        data.familyOfIndividual.push_back(entry->second);
        ids.emplace_back(fields[0]);
        ids.emplace_back(fields[1]);
        // A family counts towards the sample size once one of its members has no missing value;
        // records beyond the data's rows do not count.
        if (k < missing.size() && !missing[k]) familyHasComplete[static_cast<size_t>(entry->second)] = 1;
    }
    // The loop also ends on a read error, so a partly read file must be told from a finished one
    // before its IDs are used.
    if (reader.failed()) fatalError(cat("Cannot read family file: ", fileName, "!"));
    store.setOrCheckIndividualIds(fileName, std::move(ids));
    data.familyCount = static_cast<unsigned>(std::count(familyHasComplete.begin(), familyHasComplete.end(), 1));
}

}  // namespace tarnwick
