// PLINK binary genotype filesets: the .fam (one individual per line), the
// .bim (one SNP per line) and the .bed (a 3-byte header, then per SNP the
// genotypes of all individuals packed four to a byte, lowest bits first).
//
// The .bed is read sequentially in large blocks. Each SNP is decoded from its
// packed bytes straight into the stored representation of its variable:
// discrete level codes 64 genotypes (16 bytes) at a time, values through
// 256-entry tables of the four genotypes of a byte, and missing flags from
// eight bytes at a time.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/all_node_data.hpp"
#include "data/data_file_input.hpp"
#include "data/line_reader.hpp"
#include "data/packed_genotypes.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/parallel_items.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"

namespace tarnwick {

namespace {

// A genotype is the number of copies of allele 1 (0, 1, 2), or missing.
constexpr uint8_t kMissingGenotype = 3;

// A 2-bit code, bit 0 being its low bit: 00 homozygous for allele 1,
// 01 missing, 10 heterozygous, 11 homozygous for allele 2.
constexpr uint8_t kGenotypeOfCode[4] = {2, kMissingGenotype, 1, 0};

// What each possible byte of a .bed holds, for its four individuals in order.
struct ByteTables {
    uint8_t genotype[256][4] = {};
    uint8_t present[256] = {};       // bit g set when genotype g occurs in the byte
    uint8_t missingMask[256] = {};   // bit k set when individual k of the byte is missing
    constexpr ByteTables() {
        for (unsigned b = 0; b < 256; ++b) {
            for (unsigned k = 0; k < 4; ++k) {
                uint8_t g = kGenotypeOfCode[(b >> (2 * k)) & 3u];
                genotype[b][k] = g;
                present[b] = static_cast<uint8_t>(present[b] | (1u << g));
                if (g == kMissingGenotype) missingMask[b] = static_cast<uint8_t>(missingMask[b] | (1u << k));
            }
        }
    }
};
constexpr ByteTables kBytes;


bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Chromosome codes as PLINK takes them: a number (0 unknown, 1-22 autosomes
// of humans, 23-26 for X, Y, XY and MT; larger numbers for other species), or
// X, Y, XY, MT or M in any case, each optionally preceded by "chr".
bool isChromosomeCode(std::string_view c) {
    if (c.size() > 3 && equalsIgnoringCase(c.substr(0, 3), "CHR")) c.remove_prefix(3);
    if (c.empty()) return false;
    bool digits = true;
    for (char ch : c) digits = digits && ch >= '0' && ch <= '9';
    if (digits) return true;
    for (std::string_view name : {"X", "Y", "XY", "MT", "M"})
        if (equalsIgnoringCase(c, name)) return true;
    return false;
}

// A whole base-pair position: an optional sign and digits.
bool parsePosition(std::string_view text, long long& position) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), position);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The .bed file: opened and checked at construction, then handed out one
// SNP's bytes at a time from a large read-ahead block.
class BedFile {
public:
    BedFile(const std::string& fileName, const DataFileInput& task, const std::string& stem)
        : fileName_(fileName), task_(task), stem_(stem),
          bytesPerSnp_((static_cast<size_t>(task.numberOfSubjects) + 3) / 4),
          snpsLeftToRead_(task.snpInfo.size()) {
        if (isReadableFile(fileName)) file_ = std::fopen(fileName.c_str(), "rb");
        if (!file_) fatalError(cat("Cannot read binary pedigree file: ", fileName, "!"));
        checkHeader();
        checkSize();
        constexpr size_t kBlockBytes = size_t{8} << 20;
        size_t snpsPerBlock = bytesPerSnp_ == 0 ? 1 : std::max<size_t>(1, kBlockBytes / bytesPerSnp_);
        snpsPerBlock = std::min(snpsPerBlock, std::max<size_t>(1, snpsLeftToRead_));
        buffer_.resize(snpsPerBlock * bytesPerSnp_);
    }
    ~BedFile() { close(); }
    BedFile(const BedFile&) = delete;
    BedFile& operator=(const BedFile&) = delete;

    size_t bytesPerSnp() const { return bytesPerSnp_; }

    // The packed genotypes of the SNP with the given number (SNPs are taken
    // in order); the view is valid until the next call.
    const uint8_t* nextSnp(unsigned snpNumber) {
        static const uint8_t kNothing = 0;
        if (bytesPerSnp_ == 0) return &kNothing;
        if (position_ == filled_) refill(snpNumber);
        const uint8_t* bytes = buffer_.data() + position_;
        position_ += bytesPerSnp_;
        return bytes;
    }

    // The packed genotypes of the SNPs from the given number on that one read
    // holds (at least one; `count` of them, end to end); valid until the
    // next call.
    const uint8_t* nextSnps(unsigned snpNumber, size_t& count) {
        static const uint8_t kNothing = 0;
        if (bytesPerSnp_ == 0) {
            count = task_.snpInfo.size() - snpNumber + 1;
            return &kNothing;
        }
        if (position_ == filled_) refill(snpNumber);
        const uint8_t* bytes = buffer_.data() + position_;
        count = (filled_ - position_) / bytesPerSnp_;
        position_ = filled_;
        return bytes;
    }

    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

private:
    void checkHeader() {
        uint8_t header[3] = {};
        size_t n = std::fread(header, 1, 3, file_);
        if (n == 0) {
            close();
            fatalError(cat("Error: reached end of binary SNP file!\nThe binary pedigree file ", fileName_, " is empty."));
        }
        if (n < 2 || header[0] != 0x6C || header[1] != 0x1B) {
            close();
            printError("Detected an old version .bed file!");
            fatalError(cat("Please use PLINK to update the .bed file.\nThe binary pedigree file ", fileName_,
                           " does not start with the bytes 0x6C 0x1B of a PLINK binary fileset."));
        }
        if (n < 3) {
            close();
            fatalError(cat("Error: reached end of binary SNP file!\nThe binary pedigree file ", fileName_,
                           " ends before its mode byte."));
        }
        if (header[2] == 0) {
            close();
            printError("The binary pedigree file must be in SNP-major mode!");
            fatalError(cat("Please use PLINK to update the .bed file.\nThe binary pedigree file ", fileName_,
                           " is in individual-major mode."));
        }
        if (header[2] != 1) {
            close();
            fatalError(cat("The binary pedigree file ", fileName_, " has the mode byte ", static_cast<unsigned>(header[2]),
                           ", which is neither 1 (SNP-major) nor 0 (individual-major)!\nPlease use PLINK to update "
                           "the .bed file."));
        }
    }

    // A regular file is measured before anything is read: one that is too
    // short ends the run at once; one with bytes after the last SNP is read
    // all the same (the extra bytes are ignored) with a warning, since it
    // usually means the .fam or .bim does not belong to the .bed.
    void checkSize() {
        struct stat st {};
        if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return;
        const size_t held = static_cast<size_t>(st.st_size) - 3;
        const size_t needed = task_.snpInfo.size() * bytesPerSnp_;
        if (held < needed) reachedEnd(static_cast<unsigned>(held / bytesPerSnp_ + 1));
        if (held > needed)
            print(cat("Warning: the binary pedigree file ", fileName_, " holds ", held - needed,
                      " bytes more than the ", task_.snpInfo.size(), " SNPs in ", stem_, ".bim need for the ",
                      task_.numberOfSubjects, " individuals in ", stem_,
                      ".fam; the extra bytes are ignored. Check that these files belong together.\n"));
    }

    void refill(unsigned snpNumber) {
        const size_t want = std::min(buffer_.size() / bytesPerSnp_, snpsLeftToRead_) * bytesPerSnp_;
        size_t got = 0;
        while (got < want) {
            size_t n = std::fread(buffer_.data() + got, 1, want - got, file_);
            if (n == 0) break;
            got += n;
        }
        if (got < want && std::ferror(file_)) fatalError(cat("Cannot read binary pedigree file: ", fileName_, "!"));
        if (got < want) reachedEnd(static_cast<unsigned>(snpNumber + got / bytesPerSnp_));
        snpsLeftToRead_ -= got / bytesPerSnp_;
        filled_ = got;
        position_ = 0;
    }

    [[noreturn]] void reachedEnd(unsigned snpNumber) {
        close();
        const bool known = task_.snpInfo.contains(snpNumber);
        fatalError(cat("Error: reached end of binary SNP file!\nThe binary pedigree file ", fileName_, " ends in SNP ",
                       snpNumber, known ? " (" : "", known ? task_.snpInfo.name(snpNumber) : std::string_view(), known ? ")" : "",
                       " of the ", task_.snpInfo.size(), " SNPs in ", stem_, ".bim; for the ",
                       task_.numberOfSubjects, " individuals in ", stem_, ".fam each SNP takes ", bytesPerSnp_,
                       " bytes."));
    }

    std::string fileName_;
    const DataFileInput& task_;
    std::string stem_;
    std::FILE* file_ = nullptr;
    size_t bytesPerSnp_;
    size_t snpsLeftToRead_;
    std::vector<uint8_t> buffer_;
    size_t filled_ = 0, position_ = 0;
};

// Decodes one SNP's bytes into the values of a variable.
class GenotypeDecoder {
public:
    GenotypeDecoder(size_t individuals, size_t bytesPerSnp, double missingValue)
        : individuals_(individuals), bytes_(bytesPerSnp), scratch_(4 * bytesPerSnp),
          missingWords_((4 * bytesPerSnp + 63) / 64 + 1) {
        for (unsigned b = 0; b < 256; ++b) {
            for (unsigned k = 0; k < 4; ++k) {
                uint8_t g = kBytes.genotype[b][k];
                bool missing = g == kMissingGenotype;
                count_[b][k] = missing ? missingValue : g;
                heterozygous_[b][k] = missing ? missingValue : (g == 1 ? 1.0 : 0.0);
                homozygous_[b][k] = missing ? missingValue : (g == 2 ? 1.0 : 0.0);
            }
        }
    }

    // A discrete SNP has the levels "0", "1", "2" coded in order of first
    // appearance, missing being code 0; SNPs whose genotypes first appear
    // in the same order share one map of their levels (levelCodesFor).
    // levelOrder gives that order, as base-4 digits of genotype + 1, with
    // the code of every genotype (those that never occur take the codes
    // after the others').
    unsigned levelOrder(const uint8_t* bytes, uint32_t (&codeOf)[3]) const {
        codeOf[0] = codeOf[1] = codeOf[2] = 0;
        unsigned unseen = 0b111;
        unsigned order = 0;   // the genotypes seen, in order, as base-4 digits of genotype + 1
        for (size_t j = 0; j < bytes_ && unseen; ++j) {
            if (!(kBytes.present[bytes[j]] & unseen)) continue;
            for (size_t k = 0; k < 4 && 4 * j + k < individuals_; ++k) {
                uint8_t g = kBytes.genotype[bytes[j]][k];
                if (g != kMissingGenotype && (unseen & (1u << g))) {
                    codeOf[g] = 4 - static_cast<uint32_t>(std::popcount(unseen));
                    order = order * 4 + g + 1;
                    unseen &= ~(1u << g);
                }
            }
        }
        // Genotypes that never occur take the remaining codes; they are never looked up.
        uint32_t next = 3 - static_cast<uint32_t>(std::popcount(unseen)) + 1;
        for (uint32_t& c : codeOf)
            if (c == 0) c = next++;
        return order;
    }

    // The codes and missing flags of a discrete SNP whose genotypes take
    // the given codes.
    void discreteValues(const uint8_t* bytes, const uint32_t (&codeOf)[3], DiscreteData& data) {
        if (packedGenotypes()) {
            // Held as the .bed holds it: the field 00 is genotype 2, 01 missing, 10 genotype 1, 11 genotype 0.
            data.values.usePacked({static_cast<uint8_t>(codeOf[2]), 0, static_cast<uint8_t>(codeOf[1]),
                                   static_cast<uint8_t>(codeOf[0])});
            data.values.appendPackedBytes(bytes, individuals_);
        } else {
            uint8_t* out = reinterpret_cast<uint8_t*>(scratch_.data());
            expandCodes(bytes, codeOf, out);
            appendCodes(data.values, out, individuals_);
        }
        markMissing(bytes, data.missing);
    }

    // The allele count 0, 1, 2; missing is the task's missing value.
    void continuous(const uint8_t* bytes, CtsData& data) { decodeDoubles(bytes, count_, data); }

    // The two indicators of a SNP factor: heterozygous (the main variable)
    // and homozygous for allele 1 (the further variable).
    void factor(const uint8_t* bytes, CtsData& main, CtsData& further) {
        decodeDoubles(bytes, heterozygous_, main);
        decodeDoubles(bytes, homozygous_, further);
    }

    // The levels of the genotypes seen in the given order, coded 1, 2, 3:
    // one table for all the SNPs of that order.
    const std::shared_ptr<const LevelTable>& levelCodesFor(unsigned order) {
        std::shared_ptr<const LevelTable>& codes = levelCodes_[order];
        if (!codes) {
            static const char* const kLevelNames[3] = {"0", "1", "2"};
            auto made = std::make_shared<LevelTable>();
            unsigned digits[3], n = 0;
            for (unsigned o = order; o; o /= 4) digits[n++] = o % 4 - 1;
            for (unsigned k = 0; k < n; ++k) made->set(kLevelNames[digits[n - 1 - k]], k + 1);
            codes = std::move(made);
        }
        return codes;
    }

private:
    // One level code per individual (spare codes after the last included),
    // given the codes of the genotypes 0, 1, 2; missing is 0.
    void expandCodes(const uint8_t* bytes, const uint32_t codeOf[3], uint8_t* out) {
        size_t j = 0;
#if defined(__SSE2__)
        // 16 bytes at a time: the four 2-bit fields of every byte, each mapped
        // to its level code, then interleaved back into individual order.
        const __m128i three = _mm_set1_epi8(3), two = _mm_set1_epi8(2), zero = _mm_setzero_si128();
        const __m128i forCode0 = _mm_set1_epi8(static_cast<char>(codeOf[2]));   // 00: genotype 2
        const __m128i forCode2 = _mm_set1_epi8(static_cast<char>(codeOf[1]));   // 10: genotype 1
        const __m128i forCode3 = _mm_set1_epi8(static_cast<char>(codeOf[0]));   // 11: genotype 0
        auto level = [&](__m128i c) {
            return _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(c, zero), forCode0),
                                _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(c, two), forCode2),
                                             _mm_and_si128(_mm_cmpeq_epi8(c, three), forCode3)));
        };
        for (; j + 16 <= bytes_; j += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + j));
            const __m128i c0 = level(_mm_and_si128(x, three));
            const __m128i c1 = level(_mm_and_si128(_mm_srli_epi16(x, 2), three));
            const __m128i c2 = level(_mm_and_si128(_mm_srli_epi16(x, 4), three));
            const __m128i c3 = level(_mm_and_si128(_mm_srli_epi16(x, 6), three));
            const __m128i lo01 = _mm_unpacklo_epi8(c0, c1), hi01 = _mm_unpackhi_epi8(c0, c1);
            const __m128i lo23 = _mm_unpacklo_epi8(c2, c3), hi23 = _mm_unpackhi_epi8(c2, c3);
            __m128i* o = reinterpret_cast<__m128i*>(out + 4 * j);
            _mm_storeu_si128(o, _mm_unpacklo_epi16(lo01, lo23));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lo01, lo23));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(hi01, hi23));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(hi01, hi23));
        }
#endif
        if (j < bytes_) {
            const std::array<uint32_t, 256>& table = packedCodes(codeOf);
            for (; j < bytes_; ++j) std::memcpy(out + 4 * j, &table[bytes[j]], 4);
        }
    }

    // Four codes per byte, individual k of the byte in byte k, for one
    // assignment of codes to genotypes (built once per assignment).
    const std::array<uint32_t, 256>& packedCodes(const uint32_t codeOf[3]) {
        const size_t key = (codeOf[0] - 1) * 9 + (codeOf[1] - 1) * 3 + (codeOf[2] - 1);
        if (!packedBuilt_[key]) {
            for (unsigned b = 0; b < 256; ++b) {
                uint8_t four[4];
                for (unsigned k = 0; k < 4; ++k) {
                    uint8_t g = kBytes.genotype[b][k];
                    four[k] = g == kMissingGenotype ? 0 : static_cast<uint8_t>(codeOf[g]);
                }
                std::memcpy(&packed_[key][b], four, 4);
            }
            packedBuilt_[key] = true;
        }
        return packed_[key];
    }

    void decodeDoubles(const uint8_t* bytes, const double (&table)[256][4], CtsData& data) {
        double* out = scratch_.data();
        for (size_t j = 0; j < bytes_; ++j) std::memcpy(out + 4 * j, table[bytes[j]], sizeof table[0]);
        data.values.assign(out, out + individuals_);
        markMissing(bytes, data.missing);
    }

    // Codes one byte each, appended in one piece where the code list can
    // take a block (it then stays one byte per code), else one at a time.
    template <class Codes>
    static void appendCodes(Codes& values, const uint8_t* codes, size_t n) {
        if constexpr (requires { values.append(codes, n); }) {
            values.append(codes, n);
        } else {
            values.reserve(values.size() + n);
            for (size_t i = 0; i < n; ++i) values.push_back(codes[i]);
        }
    }

    // Missing codes (01) are found eight bytes, 32 individuals, at a time: a
    // pair of bits is missing when its low bit is set and its high bit not;
    // the low bits of the pairs are then gathered into 32 flags. Spare codes
    // after the last individual are left out.
    void markMissing(const uint8_t* bytes, BitVector& missing) {
        constexpr uint64_t kLowBits = 0x5555555555555555ull;
        auto gather = [](uint64_t m) {   // bits 0, 2, 4, ... of m into bits 0, 1, 2, ...
            m = (m | (m >> 1)) & 0x3333333333333333ull;
            m = (m | (m >> 2)) & 0x0F0F0F0F0F0F0F0Full;
            m = (m | (m >> 4)) & 0x00FF00FF00FF00FFull;
            m = (m | (m >> 8)) & 0x0000FFFF0000FFFFull;
            return (m | (m >> 16)) & 0x00000000FFFFFFFFull;
        };
        uint64_t* words = missingWords_.data();
        std::fill(missingWords_.begin(), missingWords_.end(), 0);
        size_t j = 0;
        for (; j + 8 <= bytes_; j += 8) {
            uint64_t x;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&x, bytes + j, 8);
            } else {
                x = 0;
                for (size_t b = 8; b-- > 0;) x = (x << 8) | bytes[j + b];
            }
            const size_t first = 4 * j;   // a multiple of 32
            words[first >> 6] |= gather(x & ~(x >> 1) & kLowBits) << (first & 63);
        }
        for (; j < bytes_; ++j) {
            const size_t first = 4 * j;
            words[first >> 6] |= uint64_t{kBytes.missingMask[bytes[j]]} << (first & 63);
        }
        missing.assignWords(individuals_, words);
    }

    size_t individuals_;
    size_t bytes_;
    std::vector<double> scratch_;   // one SNP decoded (doubles, or codes in its first bytes)
    std::vector<uint64_t> missingWords_;   // one SNP's missing flags, with room for its spare codes
    double count_[256][4];
    double heterozygous_[256][4];
    double homozygous_[256][4];
    std::array<std::shared_ptr<const LevelTable>, 64> levelCodes_{};   // by order of appearance
    std::array<std::array<uint32_t, 256>, 27> packed_{};
    std::array<bool, 27> packedBuilt_{};
};

void readFam(AllNodeData& store, DataFileInput& in, const std::string& famFileName) {
    LineReader reader;
    if (!reader.open(famFileName)) fatalError(cat("Cannot read family file: ", famFileName, "!"));
    std::vector<std::string> identifiers;
    std::vector<FamFields> famFields;
    std::vector<std::string_view> fields;
    std::string_view line;
    unsigned count = 0;
    while (reader.nextLine(line)) {
        splitBlankFields(line, fields);
        if (fields.empty()) continue;   // blank lines are skipped, as PLINK does
        if (fields.size() != 6)
            fatalError(cat("Line ", reader.lineNumber(), " of family file ", famFileName, " has ", fields.size(),
                           " fields, but a family file line has 6!"));
        identifiers.emplace_back(fields[0]);
        identifiers.emplace_back(fields[1]);
        famFields.push_back(FamFields{std::string(fields[2]), std::string(fields[3]), std::string(fields[4]),
                                      std::string(fields[5])});
        ++count;
    }
    if (reader.failed()) fatalError(cat("Cannot read family file: ", famFileName, "!"));
    store.setOrCheckIndividualIds(famFileName, std::move(identifiers));
    // The first fileset's parents, sex and phenotype are kept for writing.
    if (store.famFields.empty()) store.famFields = std::move(famFields);
    store.idColumnNames = {"FAMID", "ID"};
    in.numberOfSubjects = count;
}

void readBim(DataFileInput& in, const std::string& bimFileName) {
    LineReader reader;
    if (!reader.open(bimFileName)) fatalError(cat("Cannot read bim file: ", bimFileName, "!\n"));
    std::string_view line;
    while (reader.nextLine(line)) {
        std::string_view fields[6];
        const char* p = line.data();
        const char* const end = p + line.size();
        size_t count = 0;
        for (std::string_view field; nextBlankField(p, end, field); ++count)
            if (count < 6) fields[count] = field;
        if (count == 0) continue;
        if (count != 6)
            fatalError(cat("Line ", reader.lineNumber(), " of bim file ", bimFileName, " has ", count,
                           " fields, but a bim file line has 6!"));
        if (!isChromosomeCode(fields[0]))
            fatalError(cat("The chromosome \"", fields[0], "\" on line ", reader.lineNumber(), " of bim file ",
                           bimFileName, " is not a chromosome code (a number, X, Y, XY or MT)!"));
        long long position = 0;
        if (!parsePosition(fields[3], position))
            fatalError(cat("The position \"", fields[3], "\" on line ", reader.lineNumber(), " of bim file ",
                           bimFileName, " is not a whole number!"));
        in.snpInfo.add(fields, position);
    }
    if (reader.failed()) fatalError(cat("Cannot read bim file: ", bimFileName, "!\n"));
}

// Whether a SNP is included, without making a string of its name when there
// are no lists.
bool isIncluded(const DataFileInput& in, std::string_view name) {
    if (in.includeVariables.empty() && in.excludeVariables.empty()) return true;
    return in.isIncluded(std::string(name));
}

std::string startGenotypeFiles(AllNodeData& store, DataFileInput& in, const char* textOptionHint) {
    if (in.numberOfIdColumns != 2) {
        printError(cat("The number of column IDs must be set to 2 for (.bed) SNP data, but it is set to ",
                       in.numberOfIdColumns, "!\n"));
        printError(cat("If you are using SNP data in a text file (0, 1, 2) then use option ", textOptionHint, "\n"));
        immediateExit();
    }
    // The stem is the file name less its last four characters, ".bed" or not.
    std::string stem = in.dataFileName.size() >= 4 ? in.dataFileName.substr(0, in.dataFileName.size() - 4) : std::string();
    readFam(store, in, stem + ".fam");
    readBim(in, stem + ".bim");
    return stem;
}

// Discrete SNPs, a read of the .bed at a time: the variables are made and
// decoded on the threads of -threads (each with a decoder of its own), then
// given their level tables and added to the store in SNP order, so that the
// store, the tables SNPs share and any error are those of one SNP at a time.
void readDiscreteSnps(AllNodeData& store, DataFileInput& in, BedFile& bed) {
    constexpr size_t kSnpsPerItem = 1024;
    const unsigned threads = threadCount();
    // Made by the workers that take part (-threads may ask for thousands);
    // the first also keeps the level tables.
    std::vector<std::unique_ptr<GenotypeDecoder>> decoders(threads);
    auto decoder = [&](unsigned worker) -> GenotypeDecoder& {
        if (!decoders[worker])
            decoders[worker] = std::make_unique<GenotypeDecoder>(in.numberOfSubjects, bed.bytesPerSnp(), in.ctsMissingValue);
        return *decoders[worker];
    };
    std::vector<std::unique_ptr<DiscreteData>> made;
    std::vector<unsigned> orders;
    const unsigned total = static_cast<unsigned>(in.snpInfo.size());
    store.reserve(total);
    for (unsigned first = 1; first <= total;) {
        size_t count = 0;
        const uint8_t* block = bed.nextSnps(first, count);
        made.clear();
        made.resize(count);
        orders.assign(count, 0);
        forEachItem((count + kSnpsPerItem - 1) / kSnpsPerItem, threads, [&](unsigned worker, size_t item) {
            const size_t end = std::min(count, (item + 1) * kSnpsPerItem);
            for (size_t k = item * kSnpsPerItem; k < end; ++k) {
                const unsigned number = first + static_cast<unsigned>(k);
                const std::string_view name = in.snpInfo.name(number);
                if (!isIncluded(in, name)) continue;   // read all the same, and dropped
                auto data = std::make_unique<DiscreteData>(std::string(name), in.dataInputNumber);
                data->isSnp = true;
                const uint8_t* bytes = block + k * bed.bytesPerSnp();
                GenotypeDecoder& decode = decoder(worker);
                uint32_t codeOf[3];
                orders[k] = decode.levelOrder(bytes, codeOf);
                decode.discreteValues(bytes, codeOf, *data);
                made[k] = std::move(data);
            }
        });
        for (size_t k = 0; k < count; ++k) {
            if (!made[k]) continue;
            made[k]->shareLevelCodes(decoder(0).levelCodesFor(orders[k]));
            store.setBimLine(store.addData(std::move(made[k])), in.snpInfo.bimLine(first + static_cast<unsigned>(k)));
            ++in.numberOfVariables;
        }
        first += static_cast<unsigned>(count);
    }
}

}  // namespace

void readGenotypeFileset(AllNodeData& store, DataFileInput& in) {
    const std::string stem = startGenotypeFiles(store, in, "-input-data-cts-snp2");
    BedFile bed(in.dataFileName, in, stem);
    if (in.dataFileType == InputDataType::DiscreteSnpBinary) {
        readDiscreteSnps(store, in, bed);
        bed.close();
        return;
    }
    GenotypeDecoder decode(in.numberOfSubjects, bed.bytesPerSnp(), in.ctsMissingValue);
    for (unsigned number = 1; number <= in.snpInfo.size(); ++number) {
        const uint8_t* bytes = bed.nextSnp(number);
        const std::string_view name = in.snpInfo.name(number);
        if (!isIncluded(in, name)) continue;   // read all the same, and dropped
        auto data = std::make_unique<CtsData>(std::string(name), in.dataInputNumber);
        data->isSnp = true;
        decode.continuous(bytes, *data);
        store.setBimLine(store.addData(std::move(data)), in.snpInfo.bimLine(number));
        ++in.numberOfVariables;
    }
    bed.close();
}

void readGenotypeFactorFileset(AllNodeData& store, DataFileInput& in) {
    const std::string stem = startGenotypeFiles(store, in, "-input-data-factor-snp2");
    BedFile bed(in.dataFileName, in, stem);
    GenotypeDecoder decode(in.numberOfSubjects, bed.bytesPerSnp(), in.ctsMissingValue);
    for (unsigned number = 1; number <= in.snpInfo.size(); ++number) {
        const uint8_t* bytes = bed.nextSnp(number);
        const std::string name(in.snpInfo.name(number));
        if (!isIncluded(in, name)) continue;
        // Allele count 0 is the reference level; the main variable marks 1, the further one 2.
        auto main = std::make_unique<CtsData>(name, in.dataInputNumber);
        main->isSnp = true;
        main->isFactor = true;
        main->factorName = name;
        main->factorLevelName = std::string(1, '1');   // (a literal here trips a false -Wrestrict in GCC 12)
        main->factorLevelNames = {{0, "0"}, {1, "1"}, {2, "2"}};
        auto further = std::make_unique<CtsData>(name + " 2", in.dataInputNumber);
        further->isSnp = true;
        further->isFactorLevel = true;
        further->factorName = name;
        further->factorLevelName = std::string(1, '2');
        decode.factor(bytes, *main, *further);
        const std::string furtherName = further->name;
        store.setBimLine(store.addData(std::move(main)), in.snpInfo.bimLine(number));
        store.addData(std::move(further));
        store.addFactorGroup(name, {furtherName});
        in.numberOfVariables += 2;
    }
    bed.close();
}

}  // namespace tarnwick
