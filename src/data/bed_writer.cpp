// The PLINK binary fileset of a network's SNP nodes: the .bed holds the
// bytes 0x6C 0x1B 0x01, then per SNP (in .bim order) the codes of the
// individuals written, four to a byte with the first individual in bits 0-1
// and a partial last byte padded with zero bits.

#include "data/bed_writer.hpp"

#include <algorithm>
#include <bit>
#include <iterator>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

constexpr size_t kFlushBytes = size_t{4} << 20;

// 2-bit codes, bit 0 low: 00, 10 and 11 are 0, 1 and 2 copies of allele 2
// of the .bim line ("2"); 01 is missing.
constexpr uint8_t kCodeZero = 0b00;
constexpr uint8_t kCodeOne = 0b10;
constexpr uint8_t kCodeOther = 0b11;
constexpr uint8_t kCodeMissing = 0b01;

uint8_t codeOfLevelName(const std::string& levelName) {
    return levelName == "0" ? kCodeZero : levelName == "1" ? kCodeOne : kCodeOther;
}

// One SNP of the fileset: its name and the code of every individual.
class BedSnp {
public:
    static BedSnp continuous(const Node& node, const CtsData& data) {
        BedSnp s(node);
        s.cts_ = &data;
        return s;
    }

    static BedSnp discrete(const Node& node, const DiscreteData& data) {
        BedSnp s(node);
        s.discrete_ = &data;
        for (const auto& [levelName, code] : data.getLevelCodes()) {
            if (code >= s.codes_.size()) s.codes_.resize(code + 1, kNoCode);
            if (s.codes_[code] == kNoCode) s.codes_[code] = codeOfLevelName(levelName);
        }
        return s;
    }

    // A SNP factor is one SNP whose genotype is the name of its level
    // (allele counts "0", "1", "2" for factors read from genotype files).
    static BedSnp factor(const Node& node, const CtsData& main, const AllNodeData& store) {
        BedSnp s(node);
        s.cts_ = &main;
        for (unsigned number : store.factorGroup(node.nodeId)) {
            const Data* d = store.getData(number);
            if (d->dataType == kContinuousData) s.levels_.push_back(static_cast<const CtsData*>(d));
        }
        for (unsigned k = 0; k < s.levels_.size() + 2; ++k) {
            auto it = main.factorLevelNames.find(k);
            s.codes_.push_back(it == main.factorLevelNames.end() ? kCodeOther : codeOfLevelName(it->second));
        }
        s.isFactor_ = true;
        return s;
    }

    const std::string& name() const { return name_; }

    // Appends the packed codes of the individuals [first, last).
    void appendPacked(std::string& out, size_t first, size_t last) const {
        const size_t at = out.size();
        out.resize(at + (last - first + 3) / 4);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data() + at);
        if (discrete_) {
            discrete_->values.visit([&](auto codes) { packDiscrete(bytes, first, last, codes); });
            markMissing(bytes, first, last, discrete_->missing);
        } else if (!isFactor_) {
            const double* v = cts_->values.data();
            const size_t n = std::min(last, cts_->values.size());
            pack(bytes, first, last, [&](size_t i) -> unsigned {
                if (i >= n) return kCodeMissing;
                return v[i] == 0 ? kCodeZero : v[i] == 1 ? kCodeOne : kCodeOther;
            });
            markMissing(bytes, first, last, cts_->missing);
        } else {
            pack(bytes, first, last, [&](size_t i) -> unsigned { return factorCode(i); });
        }
    }

private:
    static constexpr uint8_t kNoCode = 0xFF;

    explicit BedSnp(const Node& node) : name_(node.getDisplayName()) {}

    // Four codes to a byte, the first individual in bits 0-1; a partial last
    // byte keeps its codes in the low bits and zero high bits.
    template <class CodeOf>
    static void pack(uint8_t* bytes, size_t first, size_t last, CodeOf codeOf) {
        size_t i = first;
        for (; i + 4 <= last; i += 4)
            *bytes++ = static_cast<uint8_t>(codeOf(i) | (codeOf(i + 1) << 2) | (codeOf(i + 2) << 4) | (codeOf(i + 3) << 6));
        if (i < last) {
            unsigned byte = 0;
            for (unsigned k = 0; i < last; ++i, ++k) byte |= codeOf(i) << (2 * k);
            *bytes = static_cast<uint8_t>(byte);
        }
    }

    // Level codes through a table of their 2-bit codes. Missing values carry
    // code 0, whose entry is the missing code; individuals flagged missing
    // are marked afterwards all the same.
    template <class Codes>
    void packDiscrete(uint8_t* bytes, size_t first, size_t last, const Codes& codes) const {
        using Code = typename Codes::value_type;
        const size_t n = std::min(last, codes.size());
        unsigned seen = 0;
        if constexpr (sizeof(Code) == 1) {
            uint8_t table[256];
            std::fill(std::begin(table), std::end(table), kNoCode);
            std::copy(codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(codes_.size(), 256)), table);
            table[0] = kCodeMissing;
            pack(bytes, first, last, [&](size_t i) -> unsigned {
                const unsigned code = i < n ? table[codes[i]] : kCodeMissing;
                seen |= code;
                return code & 3u;
            });
        } else {
            pack(bytes, first, last, [&](size_t i) -> unsigned {
                if (i >= n || codes[i] == 0) return kCodeMissing;
                const unsigned code = codes[i] < codes_.size() ? codes_[codes[i]] : kNoCode;
                seen |= code;
                return code & 3u;
            });
        }
        if (seen <= 3) return;
        // A value without a level: its level name is looked up, which stops the run.
        const BitVector& missing = discrete_->missing;
        for (size_t i = first; i < n; ++i)
            if (codes[i] != 0 && (i >= missing.size() || !missing[i]) && (codes[i] >= codes_.size() || codes_[codes[i]] == kNoCode))
                codeOfLevelName(discrete_->getLevelName(codes[i]));
    }

    // Sets the code of every individual flagged missing to 01, a word of
    // flags at a time.
    static void markMissing(uint8_t* bytes, size_t first, size_t last, const BitVector& missing) {
        const std::vector<uint64_t>& words = missing.words();
        const size_t end = std::min(last, missing.size());
        for (size_t w = first / 64; w * 64 < end; ++w) {
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                if (i < first || i >= end) continue;
                const size_t k = i - first;
                uint8_t& byte = bytes[k / 4];
                const unsigned shift = 2 * static_cast<unsigned>(k % 4);
                byte = static_cast<uint8_t>((byte & ~(3u << shift)) | (unsigned{kCodeMissing} << shift));
            }
        }
    }

    uint8_t factorCode(size_t i) const {
        if (i >= cts_->values.size() || cts_->missing[i]) return kCodeMissing;
        for (const CtsData* d : levels_)
            if (i >= d->values.size() || d->missing[i]) return kCodeMissing;
        size_t level = 0;
        if (cts_->values[i] == 1.0) level = 1;
        else
            for (size_t k = 0; k < levels_.size() && level == 0; ++k)
                if (levels_[k]->values[i] == 1.0) level = k + 2;
        return codes_[level];
    }

    std::string name_;
    const CtsData* cts_ = nullptr;
    const DiscreteData* discrete_ = nullptr;
    std::vector<const CtsData*> levels_;   // further level variables of a factor
    std::vector<uint8_t> codes_;           // by level code (discrete) or level index (factor)
    bool isFactor_ = false;
};

}  // namespace

bool writeBinaryFileset(Network& network, const std::string& prefix, const IndividualRange& range) {
    AllNodeData& store = *network.allNodeData;
    // Continuous SNPs first (at position 10 each), then discrete SNPs and
    // SNP factors (at positions 10, 20, 30, ...).
    std::vector<BedSnp> continuous, discrete;
    for (const auto& [id, node] : network.continuousNodes)
        if (node->isSnp() && !node->isFactor() && !node->isFactorLevel())
            if (const CtsData* d = node->getCtsData()) continuous.push_back(BedSnp::continuous(*node, *d));
    for (const auto& [id, node] : network.discreteNodes)
        if (node->isSnp())
            if (const DiscreteData* d = node->getDiscreteData()) discrete.push_back(BedSnp::discrete(*node, *d));
    for (const auto& [id, node] : network.continuousNodes)
        if (node->isSnp() && node->isFactor())
            if (const CtsData* d = node->getCtsData()) discrete.push_back(BedSnp::factor(*node, *d, store));
    if (continuous.empty() && discrete.empty()) return false;

    const size_t n = numberOfIndividuals(network);
    const size_t first = range.first(n), last = range.last(n);

    OutputFile bim(prefix + ".bim");
    OutputFile bed(prefix + ".bed", true);
    std::string bimOut, bedOut;
    bedOut.reserve(kFlushBytes + (last - first) / 4 + 1);
    bedOut += "\x6C\x1B\x01";
    unsigned discretePosition = 0;
    auto writeSnp = [&](const BedSnp& snp, unsigned position) {
        bimOut += "1 ";
        bimOut += snp.name();
        bimOut += " 0 ";
        appendNumber(bimOut, position);
        bimOut += " 1 2\n";
        snp.appendPacked(bedOut, first, last);
        if (bedOut.size() >= kFlushBytes) { bed.write(bedOut); bedOut.clear(); }
        if (bimOut.size() >= kFlushBytes) { bim.write(bimOut); bimOut.clear(); }
    };
    for (const BedSnp& snp : continuous) writeSnp(snp, 10);
    for (const BedSnp& snp : discrete) writeSnp(snp, discretePosition += 10);
    bim.write(bimOut);
    bed.write(bedOut);
    bim.close();
    bed.close();

    // Father 0, mother 0, sex 1, phenotype 0; the store's two identifiers,
    // or else the individual's number twice.
    OutputFile fam(prefix + ".fam");
    std::string famOut;
    const bool twoIds = store.idColumnNames.size() == 2;
    for (size_t i = first; i < last; ++i) {
        if (twoIds) {
            appendIndividualId(famOut, store, i, 0);
            famOut += ' ';
            appendIndividualId(famOut, store, i, 1);
            famOut += ' ';
        } else {
            appendNumber(famOut, i + 1);
            famOut += ' ';
            appendNumber(famOut, i + 1);
            famOut += ' ';
        }
        famOut += "0 0 1 0\n";
        if (famOut.size() >= kFlushBytes) { fam.write(famOut); famOut.clear(); }
    }
    fam.write(famOut);
    fam.close();

    // A store without identifiers takes the ones the .fam gives, for later outputs.
    if (store.idColumnNames.empty()) {
        store.idColumnNames = {"FAMID", "ID"};
        store.individualIds.clear();
        for (size_t i = 1; i <= n; ++i) {
            store.individualIds.push_back(std::to_string(i));
            store.individualIds.push_back(std::to_string(i));
        }
    }
    return true;
}

}  // namespace tarnwick
