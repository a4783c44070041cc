// The PLINK binary fileset of a list's SNP variables: the .bed holds the
// bytes 0x6C 0x1B 0x01, then per SNP (in .bim order) the codes of the
// individuals written, four to a byte with the first individual in bits 0-1
// and a partial last byte padded with zero bits.

#include "data/bed_writer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"

namespace tarnwick {

namespace {

constexpr size_t kFlushBytes = size_t{4} << 20;

// 2-bit codes, bit 0 low, as the genotype reader takes them: a value v is
// v copies of allele 1 of the .bim line, so 2 is 00, 1 is 10 and 0 is 11;
// 01 is missing.
constexpr uint8_t kCodeTwo = 0b00;
constexpr uint8_t kCodeOne = 0b10;
constexpr uint8_t kCodeZero = 0b11;
constexpr uint8_t kCodeMissing = 0b01;
constexpr uint8_t kCodeOfCount[3] = {kCodeZero, kCodeOne, kCodeTwo};

// Values that are not 0, 1 or 2, counted over the whole fileset for one
// warning: numbers are rounded to the nearest of 0, 1, 2; what is not a
// number (NaN, or a level name that is no number) is written missing.
struct Irregular {
    size_t rounded = 0;
    size_t notNumbers = 0;
};

// The code of a number: exact 0, 1, 2 as they are, others rounded.
uint8_t codeOfValue(double v, Irregular& irregular) {
    if (v == 0) return kCodeZero;
    if (v == 1) return kCodeOne;
    if (v == 2) return kCodeTwo;
    if (std::isnan(v)) {
        ++irregular.notNumbers;
        return kCodeMissing;
    }
    ++irregular.rounded;
    return v < 0.5 ? kCodeZero : v < 1.5 ? kCodeOne : kCodeTwo;
}

// The code of a level name: "0", "1", "2", or another name read as a number.
uint8_t codeOfLevelName(const std::string& levelName, Irregular& irregular) {
    if (levelName.size() == 1 && levelName[0] >= '0' && levelName[0] <= '2') return kCodeOfCount[levelName[0] - '0'];
    double v = 0;
    if (parseWholeNumber(levelName, v)) return codeOfValue(v, irregular);
    ++irregular.notNumbers;
    return kCodeMissing;
}

// Table entries for level codes: the 2-bit code, with a mark on levels
// whose name is not 0, 1 or 2, so that their values are counted.
constexpr uint8_t kRoundedMark = 0x10;
constexpr uint8_t kNotNumberMark = 0x20;
constexpr uint8_t kNoCode = 0x40;   // a code that has no level

uint8_t tableEntryOfLevelName(const std::string& levelName) {
    Irregular irregular;
    const uint8_t code = codeOfLevelName(levelName, irregular);
    return static_cast<uint8_t>(code | (irregular.rounded ? kRoundedMark : 0) | (irregular.notNumbers ? kNotNumberMark : 0));
}

// One SNP of the fileset: its variable, its data and the code of every individual.
class BedSnp {
public:
    static BedSnp continuous(const VariableToWrite& v, const CtsData& data) {
        BedSnp s(v);
        s.cts_ = &data;
        return s;
    }

    static BedSnp discrete(const VariableToWrite& v, const DiscreteData& data) {
        BedSnp s(v);
        s.discrete_ = &data;
        for (const auto& [levelName, code] : data.getLevelCodes()) {
            if (code >= s.table_.size()) s.table_.resize(code + 1, kNoCode);
            if (s.table_[code] == kNoCode) s.table_[code] = tableEntryOfLevelName(levelName);
        }
        return s;
    }

    // A SNP factor is one SNP whose genotype is the name of its level
    // (allele counts "0", "1", "2" for factors read from genotype files).
    static BedSnp factor(const VariableToWrite& v, const CtsData& main, const AllNodeData& store) {
        BedSnp s(v);
        s.cts_ = &main;
        for (unsigned number : store.factorGroup(v.number)) {
            const Data* d = store.getData(number);
            if (d->dataType == DataType::Continuous) s.levels_.push_back(static_cast<const CtsData*>(d));
        }
        for (unsigned k = 0; k < s.levels_.size() + 2; ++k) {
            auto it = main.factorLevelNames.find(k);
            s.table_.push_back(it == main.factorLevelNames.end() ? kNotNumberMark | kCodeMissing
                                                                 : tableEntryOfLevelName(it->second));
        }
        s.isFactor_ = true;
        return s;
    }

    unsigned nodeId() const { return nodeId_; }
    const std::string& name() const { return name_; }

    // Appends the packed codes of the individuals [first, last), counting
    // the values that are not 0, 1 or 2.
    void appendPacked(std::string& out, size_t first, size_t last, Irregular& irregular) const {
        const size_t at = out.size();
        out.resize(at + (last - first + 3) / 4);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data() + at);
        if (discrete_) {
            discrete_->values.visit([&](auto codes) { packDiscrete(bytes, first, last, codes, irregular); });
        } else if (!isFactor_) {
            const double* v = cts_->values.data();
            const size_t n = std::min(last, cts_->values.size());
            const BitVector& missing = cts_->missing;
            pack(bytes, first, last, [&](size_t i) -> unsigned {
                if (i >= n || (i < missing.size() && missing[i])) return kCodeMissing;
                return codeOfValue(v[i], irregular);
            });
        } else {
            pack(bytes, first, last, [&](size_t i) -> unsigned { return factorCode(i, irregular); });
        }
    }

private:
    explicit BedSnp(const VariableToWrite& v) : nodeId_(v.number), name_(v.name) {}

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

    // Level codes through the table of their 2-bit codes; code 0 and
    // individuals flagged missing are missing. Marked levels are counted.
    template <class Codes>
    void packDiscrete(uint8_t* bytes, size_t first, size_t last, const Codes& codes, Irregular& irregular) const {
        const size_t n = std::min(last, codes.size());
        const BitVector& missing = discrete_->missing;
        unsigned seen = 0;
        pack(bytes, first, last, [&](size_t i) -> unsigned {
            if (i >= n || codes[i] == 0 || (i < missing.size() && missing[i])) return kCodeMissing;
            const unsigned entry = codes[i] < table_.size() ? table_[codes[i]] : kNoCode;
            seen |= entry;
            if (entry & kRoundedMark) ++irregular.rounded;
            if (entry & kNotNumberMark) ++irregular.notNumbers;
            return entry & 3u;
        });
        if (!(seen & kNoCode)) return;
        // A value without a level: its level name is looked up, which stops the run.
        for (size_t i = first; i < n; ++i)
            if (codes[i] != 0 && (codes[i] >= table_.size() || table_[codes[i]] == kNoCode))
                discrete_->getLevelName(codes[i]);
    }

    unsigned factorCode(size_t i, Irregular& irregular) const {
        if (i >= cts_->values.size() || cts_->missing[i]) return kCodeMissing;
        for (const CtsData* d : levels_)
            if (i >= d->values.size() || d->missing[i]) return kCodeMissing;
        size_t level = 0;
        if (cts_->values[i] == 1.0) level = 1;
        else
            for (size_t k = 0; k < levels_.size() && level == 0; ++k)
                if (levels_[k]->values[i] == 1.0) level = k + 2;
        const unsigned entry = table_[level];
        if (entry & kRoundedMark) ++irregular.rounded;
        if (entry & kNotNumberMark) ++irregular.notNumbers;
        return entry & 3u;
    }

    unsigned nodeId_;
    std::string name_;
    const CtsData* cts_ = nullptr;
    const DiscreteData* discrete_ = nullptr;
    std::vector<const CtsData*> levels_;   // further level variables of a factor
    std::vector<uint8_t> table_;           // by level code (discrete) or level index (factor)
    bool isFactor_ = false;
};

// The .bim line of a SNP: its source line when it was read from a fileset,
// else chromosome 1, distance 0, the given position and alleles 1 and 2.
void appendBimLine(std::string& out, const AllNodeData& store, const BedSnp& snp, unsigned position) {
    if (auto line = store.findBimLine(snp.nodeId())) {
        out += *line;
        out += '\n';
        return;
    }
    out += "1 ";
    out += snp.name();
    out += " 0 ";
    appendNumber(out, position);
    out += " 1 2\n";
}

// Father, mother, sex and phenotype of individual i: from the source .fam
// when the individuals came from one, else 0 0 1 0.
void appendFamFields(std::string& out, const AllNodeData& store, size_t i, size_t n) {
    if (store.famFields.size() == n) {
        const FamFields& f = store.famFields[i];
        out += cat(f.father, ' ', f.mother, ' ', f.sex, ' ', f.phenotype, '\n');
    } else {
        out += "0 0 1 0\n";
    }
}

void warnOfIrregularValues(const Irregular& irregular, const std::string& bedName) {
    if (irregular.rounded == 0 && irregular.notNumbers == 0) return;
    std::string w = "Warning: ";
    if (irregular.rounded)
        w += cat(irregular.rounded, irregular.rounded == 1 ? " SNP value that is not 0, 1 or 2 was"
                                                           : " SNP values that are not 0, 1 or 2 were",
                 " rounded to the nearest of 0, 1 and 2");
    if (irregular.rounded && irregular.notNumbers) w += ", and ";
    if (irregular.notNumbers)
        w += cat(irregular.notNumbers, irregular.notNumbers == 1 ? " SNP value that is not a number was"
                                                                 : " SNP values that are not numbers were",
                 " written as missing");
    print(cat(w, " in ", bedName, "!\n"));
}

}  // namespace

bool writeBinaryFileset(AllNodeData& store, const VariablesToWrite& variables, const std::string& prefix,
                        const IndividualRange& range) {
    // Continuous SNPs first (at position 10 each), then discrete SNPs and
    // SNP factors (at positions 10, 20, 30, ...).
    std::vector<BedSnp> continuous, discrete;
    for (const VariableToWrite& v : variables)
        if (v.data->isSnp && v.data->dataType == DataType::Continuous) {
            const auto& d = static_cast<const CtsData&>(*v.data);
            if (!d.isFactor && !d.isFactorLevel) continuous.push_back(BedSnp::continuous(v, d));
        }
    for (const VariableToWrite& v : variables)
        if (v.data->isSnp && v.data->dataType == DataType::Discrete)
            discrete.push_back(BedSnp::discrete(v, static_cast<const DiscreteData&>(*v.data)));
    for (const VariableToWrite& v : variables)
        if (v.data->isSnp && v.data->dataType == DataType::Continuous) {
            const auto& d = static_cast<const CtsData&>(*v.data);
            if (d.isFactor) discrete.push_back(BedSnp::factor(v, d, store));
        }
    if (continuous.empty() && discrete.empty()) return false;

    const size_t n = numberOfIndividuals(variables);
    const size_t first = range.first(n), last = range.last(n);

    OutputFile bim(prefix + ".bim");
    OutputFile bed(prefix + ".bed", true);
    std::string bimOut, bedOut;
    bedOut.reserve(kFlushBytes + (last - first) / 4 + 1);
    bedOut += "\x6C\x1B\x01";
    unsigned discretePosition = 0;
    Irregular irregular;
    auto writeSnp = [&](const BedSnp& snp, unsigned position) {
        appendBimLine(bimOut, store, snp, position);
        snp.appendPacked(bedOut, first, last, irregular);
        if (bedOut.size() >= kFlushBytes) { bed.write(bedOut); bedOut.clear(); }
        if (bimOut.size() >= kFlushBytes) { bim.write(bimOut); bimOut.clear(); }
    };
    for (const BedSnp& snp : continuous) writeSnp(snp, 10);
    for (const BedSnp& snp : discrete) writeSnp(snp, discretePosition += 10);
    bim.write(bimOut);
    bed.write(bedOut);
    bim.close();
    bed.close();

    // The store's two identifiers, or else the individual's number twice;
    // then the source .fam fields, or father 0, mother 0, sex 1, phenotype 0.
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
        appendFamFields(famOut, store, i, n);
        if (famOut.size() >= kFlushBytes) { fam.write(famOut); famOut.clear(); }
    }
    fam.write(famOut);
    fam.close();
    warnOfIrregularValues(irregular, prefix + ".bed");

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
