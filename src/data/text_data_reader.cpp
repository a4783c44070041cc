// Reading whitespace- or comma-separated text data files: the header check,
// then one pass over the rows with every row checked against the header.

#include <bit>
#include <cstring>
#include <memory>

#include "data/all_node_data.hpp"
#include "data/blank_fields.hpp"
#include "data/cts_column_writer.hpp"
#include "data/data_file_input.hpp"
#include "data/line_reader.hpp"
#include "data/separated_fields.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/decimal_field.hpp"
#include "frame/text.hpp"

namespace tarnwick {

namespace {

static_assert(LineReader::kReadableBefore >= kDecimalFieldReach, "a field's last bytes are read as one word");

// Columns of a header line: a count that grows at every separator following
// a non-separator; leading separators do not count, a trailing one does.
long countColumns(std::string_view line, bool csv, char separator) {
    // Blanks (and a carriage return) at the end of a whitespace-separated
    // line end it; they are not one more column, as the rows are not read so.
    if (!csv)
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    long count = 1;
    bool previousIsSeparator = true;
    for (char c : line) {
        bool sep = csv ? c == separator : (c == ' ' || c == '\t');
        if (sep && !previousIsSeparator) ++count;
        previousIsSeparator = sep;
    }
    return count;
}

// One factor column while its file is read: tokens coded by first
// appearance, recoded to the byte order of the level names afterwards.
struct FactorColumn {
    CtsData* main = nullptr;
    std::map<std::string, uint32_t, std::less<>> firstCodes;
    CodeVector codes;   // 0 = missing
};

// Up to four levels of a discrete column named by one character, the usual
// case, side by side a byte each: their characters, their codes, and the
// high bit of each byte in use. A character is found among them without a
// branch, and the levels of a thousand columns take 12 kB, so a row's
// lookups stay in the nearest cache.
struct OneCharacterLevels {
    uint32_t characters = 0, codes = 0, used = 0;

    // The code of a one-character token, 0 when it is none of these.
    uint32_t find(char token) const {
        const uint32_t x = characters ^ (0x01010101u * static_cast<uint8_t>(token));
        const uint32_t equal = ~(((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & used;
        return equal ? (codes >> (static_cast<unsigned>(std::countr_zero(equal)) & ~7u)) & 0xFFu : 0u;
    }
    bool add(char token, uint32_t code) {
        if (used == 0x80808080u || code > 0xFFu) return false;
        const unsigned shift = static_cast<unsigned>(std::popcount(used)) * 8;
        characters |= static_cast<uint32_t>(static_cast<uint8_t>(token)) << shift;
        codes |= code << shift;
        used |= 0x80u << shift;
        return true;
    }
};

// Codes the tokens of one discrete column that its one-character levels do
// not: the first few other short level names are kept inline, anything else
// goes to the variable's own lookup.
struct ColumnCoder {
    static constexpr int kSlots = 6;
    static constexpr size_t kNameBytes = 14;
    DiscreteData* data = nullptr;
    uint8_t used = 0;
    uint8_t lengths[kSlots] = {};
    uint32_t codes[kSlots] = {};
    char names[kSlots][kNameBytes] = {};

    // The code of a token that is not the missing marker, nor one of the
    // column's one-character levels (which a new one joins).
    uint32_t code(std::string_view token, OneCharacterLevels& oneCharacter) {
        for (int i = 0; i < used; ++i)
            if (lengths[i] == token.size() && std::memcmp(names[i], token.data(), token.size()) == 0) return codes[i];
        uint32_t c = data->codeFor(token, false);
        if (token.size() == 1 && oneCharacter.add(token[0], c)) return c;
        if (used < kSlots && token.size() <= kNameBytes) {
            std::memcpy(names[used], token.data(), token.size());
            lengths[used] = static_cast<uint8_t>(token.size());
            codes[used] = c;
            ++used;
        }
        return c;
    }
};

// Creates a variable for a column, with room for the expected rows, and hands
// it to the store.
template <class D>
D* addColumnVariable(AllNodeData& store, const std::string& name, unsigned dataInput, bool snp, size_t rows) {
    auto data = std::make_unique<D>(name, dataInput);
    data->isSnp = snp;
    data->values.reserve(rows);
    data->missing.reserve(rows);
    D* raw = data.get();
    store.addData(std::move(data));
    return raw;
}

// The fields of the header line.
void splitHeader(const DataFileInput& in, std::string_view line, std::vector<std::string_view>& fields) {
    if (in.csv) splitSeparatedFields(line, in.separator, fields);
    else splitBlankFields(line, fields);
}

// The number of variables the columns of line 1 (or the first data line)
// stand for; a line of no more columns than identifiers stops the run.
size_t variablesOfLine(const DataFileInput& in, std::string_view line) {
    long count = countColumns(line, in.csv, in.separator);
    if (count <= in.numberOfIdColumns) {
        if (in.numberOfIdColumns == 1) printError("There is 1 column ID set, but only ");
        else printError(cat("There are ", in.numberOfIdColumns, " column IDs set, but only "));
        if (count == 1) printError("1 column in the data file ");
        else printError(cat(count, " columns in the data file "));
        printError(cat(in.dataFileName, "!\n\n"));
        immediateExit();
    }
    return static_cast<size_t>(count - in.numberOfIdColumns);
}

// The header line, checked, and the checks of the first data line, which
// the reader then reads again as the first row.
struct Header {
    std::string line;
    size_t rowsExpected = 0;
};

// Reads line 1 and looks ahead to the first data line: both must have more
// columns than there are identifiers, and the same number. The first data
// line is the first line after the header that is not blank: blank lines
// are skipped, as when the rows are read. The reader is left at line 2.
Header readHeader(const DataFileInput& in, LineReader& reader) {
    std::string_view line;
    if (!reader.nextLine(line) || line.empty())
        fatalError(cat("There is a problem with the header of the data file: ", in.dataFileName, "!"));
    const size_t header = variablesOfLine(in, line);
    Header result{std::string(line), 0};

    reader.mark();
    auto blank = [](std::string_view l) { return l.find_first_not_of(" \t\r\v\f") == std::string_view::npos; };
    bool have;
    do have = reader.nextLine(line);
    while (have && blank(line));
    if (!have) fatalError(cat("The data file ", in.dataFileName, " has a header line but no data line!"));
    const size_t nextLine = variablesOfLine(in, line);

    // The mean length of the lines from the first data line (up to 256, no
    // more than about the first MiB) gives the number of rows the file
    // probably holds, with a margin: the variables reserve room for that
    // many values at once (room never used is mostly never touched, so it
    // costs little memory), and grow as usual if there are more.
    size_t bytes = line.size() + 1, lines = 1;
    for (; lines < 256 && bytes < (size_t{1} << 20) && reader.nextLine(line); ++lines) bytes += line.size() + 1;
    const size_t rows = reader.regularFileBytes() / (bytes / lines);
    if (reader.regularFileBytes() > 0) result.rowsExpected = rows + rows / 64 + 16;
    reader.rewind();

    if (header != nextLine) {
        printError(cat("There are ", header, " variables in the header but only ", nextLine,
                       " variables in the next line for file ", in.dataFileName, "!"));
        fatalError("");
    }
    return result;
}

}  // namespace

void readTextDataFile(AllNodeData& store, DataFileInput& in) {
    LineReader reader;
    if (!reader.open(in.dataFileName)) fatalError(cat("Cannot read data file: ", in.dataFileName, "!"));
    const Header headerLine = readHeader(in, reader);

    const bool cts = in.dataFileType == InputDataType::Cts || in.dataFileType == InputDataType::CtsSnpText;
    const bool factor = in.dataFileType == InputDataType::Factor || in.dataFileType == InputDataType::FactorSnpText;
    const bool snp = in.isSnpType();
    const size_t rowsExpected = headerLine.rowsExpected;

    std::string_view line;
    std::vector<std::string_view> fields;
    splitHeader(in, headerLine.line, fields);
    const size_t ids = static_cast<size_t>(in.numberOfIdColumns);
    const size_t width = fields.size();

    store.idColumnNames.clear();
    for (size_t i = 0; i < ids && i < width; ++i) store.idColumnNames.emplace_back(fields[i]);

    // One slot per variable column: the variable it fills, or none when excluded.
    std::vector<CtsData*> ctsColumns(width, nullptr);
    std::vector<DiscreteData*> discreteColumns(width, nullptr);
    std::vector<int> factorColumnOf(width, -1);
    std::vector<FactorColumn> factors;
    for (size_t c = ids; c < width; ++c) {
        std::string variable = in.variablePrefix + std::string(fields[c]);
        if (cts) {
            double ignored;
            if (parseWholeNumber(fields[c], ignored))
                fatalError(cat("A header must be included in the data file!\n Found a number in the first line of ",
                               in.dataFileName, "!"));
        }
        if (!in.isIncluded(variable)) continue;
        if (factor) {
            auto data = std::make_unique<CtsData>(variable, in.dataInputNumber);
            data->isFactor = true;
            data->factorName = variable;
            data->isSnp = snp;
            factorColumnOf[c] = static_cast<int>(factors.size());
            factors.push_back(FactorColumn{data.get(), {}, {}});
            factors.back().codes.reserve(rowsExpected);
            store.addData(std::move(data));
        } else if (cts) {
            ctsColumns[c] = addColumnVariable<CtsData>(store, variable, in.dataInputNumber, snp, rowsExpected);
        } else {
            discreteColumns[c] = addColumnVariable<DiscreteData>(store, variable, in.dataInputNumber, snp, rowsExpected);
        }
        ++in.numberOfVariables;
    }

    // Continuous values are gathered by the column writer. Discrete rows are
    // coded into a column-major block and appended to the variables a block
    // at a time, so each variable's storage is written sequentially rather
    // than one value per row.
    // Each column's part of a block is a little longer than the block, so
    // that the parts of neighbouring columns do not all fall on the same
    // cache sets.
    constexpr size_t kBlockRows = 128, kStride = kBlockRows + 8;
    CtsColumnWriter ctsWriter(cts ? ctsColumns : std::vector<CtsData*>(), in.ctsMissingValue, in.ctsMissingValueSet);
    std::vector<uint32_t> blockCodes(!cts && !factor ? width * kStride : 0);
    std::vector<uint8_t> blockMissing(!cts && !factor ? width * kStride : 0);
    std::vector<ColumnCoder> coders(width);
    std::vector<OneCharacterLevels> oneCharacterLevels(width);
    for (size_t c = 0; c < width; ++c) coders[c].data = discreteColumns[c];
    size_t blockRow = 0;
    auto flush = [&] {
        for (size_t c = ids; c < width; ++c) {
            if (DiscreteData* d = discreteColumns[c]) {
                d->values.append(&blockCodes[c * kStride], blockRow);
                d->missing.append(&blockMissing[c * kStride], blockRow);
            }
        }
        blockRow = 0;
    };

    std::vector<std::string> identifiers;
    identifiers.reserve(rowsExpected * ids);
    const std::string_view missingLevel = in.discreteMissingValue;
    // The number of continuous column c in the current row, or a missing
    // value where the field is no number.
    // The level of discrete column c in the current row. The marker never
    // becomes a level of a variable this reader makes, so a missing value
    // is code 0.
    auto takeLevel = [&](size_t c, std::string_view token) {
        const size_t at = c * kStride + blockRow;
        const bool isMissing = token == missingLevel;
        uint32_t code = 0;
        if (!isMissing) {
            code = token.size() == 1 ? oneCharacterLevels[c].find(token[0]) : 0;
            if (code == 0) code = coders[c].code(token, oneCharacterLevels[c]);
        }
        blockCodes[at] = code;
        blockMissing[at] = isMissing;
    };
    // The value of column c (past the identifiers) in the current row.
    auto takeValue = [&](size_t c, std::string_view token) {
        if (cts) {
            if (!ctsWriter.keeps(c)) return;
            double v = 0;
            if (parseWholeNumber(token, v)) ctsWriter.row()[c] = v;
            else ctsWriter.setMissing(c);
        } else if (discreteColumns[c]) {
            takeLevel(c, token);
        } else if (factorColumnOf[c] >= 0) {
            FactorColumn& f = factors[static_cast<size_t>(factorColumnOf[c])];
            if (token == missingLevel) {
                f.codes.push_back(0);
            } else {
                auto it = f.firstCodes.find(token);
                if (it == f.firstCodes.end())
                    it = f.firstCodes.emplace(std::string(token), static_cast<uint32_t>(f.firstCodes.size() + 1)).first;
                f.codes.push_back(it->second);
            }
        }
    };
    auto wrongWidth = [&](size_t count) {
        fatalError(cat("Line ", reader.lineNumber(), " of data file ", in.dataFileName, " has ", count,
                       " fields, but the header has ", width, "!"));
    };
    // Rows are split with every field's bounds found at once; a row of the
    // wrong width stops the run before any of it is taken. A continuous
    // value is a plain decimal read where it stands, or else goes to the
    // full parser.
    std::vector<uint64_t> mantissas(ctsWriter.keptColumns().size());
    std::vector<unsigned> scales(ctsWriter.keptColumns().size());
    std::vector<size_t> unusual;
    auto takeRow = [&](const FieldOffsets& row) {
        const size_t count = row.size();
        if (count == 0) return;
        if (count != width) wrongWidth(count);
        for (size_t c = 0; c < ids; ++c) identifiers.emplace_back(row.field(c));
        if (cts) {
            // The digits of the whole row first, then the divisions, so
            // that the work of many fields overlaps; fields that are no
            // plain decimal go to the full parser after them.
            const std::vector<size_t>& kept = ctsWriter.keptColumns();
            for (size_t k = 0; k < kept.size(); ++k)
                if (!scanDecimalField(row.start(kept[k]), row.end(kept[k]), mantissas[k], scales[k])) {
                    mantissas[k] = 0;
                    scales[k] = 0;
                    unusual.push_back(kept[k]);
                }
            double* values = ctsWriter.row();
            for (size_t k = 0; k < kept.size(); ++k) values[kept[k]] = decimalValue(mantissas[k], scales[k]);
            for (size_t c : unusual) takeValue(c, row.field(c));
            unusual.clear();
            ctsWriter.endRow();
            return;
        }
        for (size_t c = ids; c < width; ++c) {
            if (discreteColumns[c]) takeLevel(c, row.field(c));
            else takeValue(c, row.field(c));
        }
        if (++blockRow == kBlockRows) flush();
    };
    if (in.csv) {
        SeparatedFields row(in.separator);
        while (reader.nextLine(line)) {
            row.split(line);
            takeRow(row);
        }
    } else {
        BlankFields row;
        while (reader.nextLine(line)) {
            row.split(line);
            takeRow(row);
        }
    }
    flush();
    ctsWriter.finish();
    if (reader.failed()) fatalError(cat("Cannot read data file: ", in.dataFileName, "!"));
    reader.close();

    if (factor) {
        // Factors in order of their names; level variables after all main variables.
        std::map<std::string, FactorColumn*> byName;
        for (FactorColumn& f : factors) {
            if (f.firstCodes.empty())
                fatalError(cat("Error: Problem processing factors\nThe factor ", f.main->factorName, " of data file ",
                               in.dataFileName, " has no value that is not missing (", in.discreteMissingValue, ")!"));
            byName[f.main->name] = &f;
        }
        for (auto& [factorName, f] : byName) {
            // Levels in byte order: L0 is the reference, the main variable marks L1.
            std::vector<std::string> levels;
            std::vector<uint32_t> rank(f->firstCodes.size() + 1, 0);
            for (const auto& [levelName, code] : f->firstCodes) {
                rank[code] = static_cast<uint32_t>(levels.size());
                levels.push_back(levelName);
            }
            CtsData& main = *f->main;
            main.factorLevelName = levels.size() > 1 ? levels[1] : std::string();
            for (size_t k = 0; k < levels.size(); ++k) main.factorLevelNames[static_cast<unsigned>(k)] = levels[k];

            // Further level variables mark L2, L3, ...; level k is created[k - 2].
            std::vector<std::unique_ptr<CtsData>> created;
            std::vector<std::string> groupNames;
            for (size_t k = 2; k < levels.size(); ++k) {
                auto d = std::make_unique<CtsData>(factorName + " " + levels[k], in.dataInputNumber);
                d->isFactorLevel = true;
                d->factorName = factorName;
                d->factorLevelName = levels[k];
                d->isSnp = main.isSnp;
                groupNames.push_back(d->name);
                created.push_back(std::move(d));
            }
            const size_t n = f->codes.size();
            main.values.reserve(n);
            main.missing.reserve(n);
            for (auto& d : created) { d->values.reserve(n); d->missing.reserve(n); }
            for (size_t i = 0; i < n; ++i) {
                const uint32_t code = f->codes[i];
                const bool isMissing = code == 0;
                const uint32_t level = isMissing ? 0 : rank[code];
                main.addValue(!isMissing && level == 1 ? 1.0 : 0.0, isMissing);
                for (size_t k = 2; k < levels.size(); ++k)
                    created[k - 2]->addValue(!isMissing && level == k ? 1.0 : 0.0, isMissing);
            }
            for (auto& d : created) store.addData(std::move(d));
            store.addFactorGroup(factorName, groupNames);
        }
    }

    store.setOrCheckIndividualIds(in.dataFileName, std::move(identifiers));
}

}  // namespace tarnwick
