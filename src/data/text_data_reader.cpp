// Reading whitespace- or comma-separated text data files: the header check,
// then one pass over the rows with every row checked against the header.

#include <map>
#include <memory>

#include "data/all_node_data.hpp"
#include "data/blank_fields.hpp"
#include "data/cts_column_writer.hpp"
#include "data/data_file_input.hpp"
#include "data/discrete_column_writer.hpp"
#include "data/line_reader.hpp"
#include "data/separated_fields.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

namespace {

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

// One factor column while its file is read: its tokens are coded by first
// appearance as a discrete column's are (0 = missing), then recoded to the
// byte order of the level names.
struct FactorColumn {
    CtsData* main = nullptr;
    std::unique_ptr<DiscreteData> coded;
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

// A file of `count` columns, no more than it has identifiers: stops the run.
[[noreturn]] void tooFewColumns(const DataFileInput& in, long count) {
    if (in.numberOfIdColumns == 1) printError("There is 1 column ID set, but only ");
    else printError(cat("There are ", in.numberOfIdColumns, " column IDs set, but only "));
    if (count == 1) printError("1 column in the data file ");
    else printError(cat(count, " columns in the data file "));
    printError(cat(in.dataFileName, "!\n\n"));
    immediateExit();
}

// The number of variables the columns of line 1 (or the first data line)
// stand for; a line of no more columns than identifiers stops the run.
size_t variablesOfLine(const DataFileInput& in, std::string_view line) {
    const long count = countColumns(line, in.csv, in.separator);
    if (count <= in.numberOfIdColumns) tooFewColumns(in, count);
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
    // Columns are counted at every separator, but blank comma-separated
    // fields are no fields: a header of fewer fields than identifiers would
    // leave rows without them.
    if (width < ids) tooFewColumns(in, static_cast<long>(width));

    store.idColumnNames.clear();
    for (size_t i = 0; i < ids && i < width; ++i) store.idColumnNames.emplace_back(fields[i]);

    // One slot per variable column: the variable it fills, or none when excluded.
    std::vector<CtsData*> ctsColumns(width, nullptr);
    std::vector<DiscreteData*> discreteColumns(width, nullptr);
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
            auto coded = std::make_unique<DiscreteData>(variable, in.dataInputNumber);
            coded->values.reserve(rowsExpected);
            discreteColumns[c] = coded.get();
            factors.push_back(FactorColumn{data.get(), std::move(coded)});
            store.addData(std::move(data));
        } else if (cts) {
            ctsColumns[c] = addColumnVariable<CtsData>(store, variable, in.dataInputNumber, snp, rowsExpected);
        } else {
            discreteColumns[c] = addColumnVariable<DiscreteData>(store, variable, in.dataInputNumber, snp, rowsExpected);
        }
        ++in.numberOfVariables;
    }

    // Continuous values and discrete or factor codes are gathered by the
    // column writers.
    CtsColumnWriter ctsWriter(cts ? ctsColumns : std::vector<CtsData*>(), in.ctsMissingValue, in.ctsMissingValueSet);
    DiscreteColumnWriter discreteWriter(discreteColumns, in.discreteMissingValue);
    std::vector<std::string> identifiers;
    identifiers.reserve(rowsExpected * ids);
    // Rows are split with every field's bounds found at once; a row of the
    // wrong width stops the run before any of it is taken.
    auto takeRow = [&](const FieldOffsets& row) {
        const size_t count = row.size();
        if (count == 0) return;
        if (count != width)
            fatalError(cat("Line ", reader.lineNumber(), " of data file ", in.dataFileName, " has ", count,
                           " fields, but the header has ", width, "!"));
        for (size_t c = 0; c < ids; ++c) identifiers.emplace_back(row.field(c));
        if (cts) ctsWriter.takeRow(row);
        else discreteWriter.takeRow(row);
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
    ctsWriter.finish();
    discreteWriter.finish();
    if (reader.failed()) fatalError(cat("Cannot read data file: ", in.dataFileName, "!"));
    reader.close();

    if (factor) {
        // Factors in order of their names; level variables after all main variables.
        std::map<std::string, FactorColumn*> byName;
        for (FactorColumn& f : factors) {
            if (f.coded->numberOfLevels() == 0)
                fatalError(cat("Error: Problem processing factors\nThe factor ", f.main->factorName, " of data file ",
                               in.dataFileName, " has no value that is not missing (", in.discreteMissingValue, ")!"));
            byName[f.main->name] = &f;
        }
        for (auto& [factorName, f] : byName) {
            // Levels in byte order: L0 is the reference, the main variable marks L1.
            const DiscreteData& coded = *f->coded;
            std::vector<std::string> levels;
            std::vector<uint32_t> rank(coded.numberOfLevels() + 1, 0);
            for (const auto& [levelName, code] : coded.getLevelCodes()) {
                rank[code] = static_cast<uint32_t>(levels.size());
                levels.push_back(levelName);
            }
            CtsData& main = *f->main;
            main.factorLevelName = levels.size() > 1 ? levels[1] : std::string();
            for (size_t k = 0; k < levels.size(); ++k) main.factorLevelNames[static_cast<unsigned>(k)] = levels[k];

            // Level k is marked by marks[k - 1]: the main variable, then
            // further level variables for L2, L3, ...
            std::vector<std::unique_ptr<CtsData>> created;
            std::vector<std::string> groupNames;
            std::vector<CtsData*> marks{&main};
            for (size_t k = 2; k < levels.size(); ++k) {
                auto d = std::make_unique<CtsData>(factorName + " " + levels[k], in.dataInputNumber);
                d->isFactorLevel = true;
                d->factorName = factorName;
                d->factorLevelName = levels[k];
                d->isSnp = main.isSnp;
                groupNames.push_back(d->name);
                marks.push_back(d.get());
                created.push_back(std::move(d));
            }
            // Every variable of the factor is 0, and missing where the token
            // is; an individual at level k >= 1 has 1 in the variable marking it.
            const size_t n = coded.values.size();
            for (CtsData* d : marks) {
                d->values.assign(n, 0.0);
                d->missing = coded.missing;
            }
            for (size_t i = 0; i < n; ++i)
                if (const uint32_t level = rank[coded.values[i]]; level > 0) marks[level - 1]->values[i] = 1.0;
            f->coded.reset();
            for (auto& d : created) store.addData(std::move(d));
            store.addFactorGroup(factorName, groupNames);
        }
    }

    store.setOrCheckIndividualIds(in.dataFileName, std::move(identifiers));
}

}  // namespace tarnwick
