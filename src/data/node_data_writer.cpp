// The text files of node data: a header of the identifier column names and
// the column names, then one line per individual of its identifiers and
// values, all separated by single spaces. Missing values are NA, continuous
// values have six significant digits, discrete values and factors are
// written as their level names.

#include "data/node_data_writer.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/all_node_data.hpp"
#include "data/bed_writer.hpp"
#include "frame/general_number.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"

namespace tarnwick {

namespace {

// Output is gathered in memory and handed to the file in pieces of this size.
constexpr size_t kFlushBytes = size_t{4} << 20;

// Individuals are written a block at a time: each column's values for the
// block are read together, in order, into the texts of the block's lines.
constexpr size_t kBlockRows = 256;

constexpr std::string_view kMissingText = "NA";

// The texts of the lines of one block, grown by direct writes. Each line's
// write position and end of room sit together in one small array, so a
// write to a line touches that pair and the text alone.
class BlockLines {
public:
    void reset(size_t rows) {
        if (text_.size() < rows) {
            text_.resize(rows);
            cursor_.resize(rows);
        }
        rows_ = rows;
        for (size_t k = 0; k < rows; ++k) cursor_[k] = {text_[k].data(), text_[k].data() + text_[k].size()};
    }
    size_t rows() const { return rows_; }

    // Room for n more characters on line k; advance() the pointer written to.
    char* room(size_t k, size_t n) {
        Cursor& c = cursor_[k];
        if (static_cast<size_t>(c.end - c.at) < n) grow(k, n);
        return c.at;
    }
    void advance(size_t k, char* end) { cursor_[k].at = end; }

    void append(size_t k, std::string_view s, bool separator) {
        char* p = room(k, s.size() + 1);
        if (separator) *p++ = ' ';
        std::memcpy(p, s.data(), s.size());
        advance(k, p + s.size());
    }

    std::string_view line(size_t k) const {
        return {text_[k].data(), static_cast<size_t>(cursor_[k].at - text_[k].data())};
    }

private:
    struct Cursor {
        char* at;
        char* end;
    };

    void grow(size_t k, size_t n) {
        std::string& t = text_[k];
        const size_t used = static_cast<size_t>(cursor_[k].at - t.data());
        t.resize(std::max(2 * t.size(), used + n + 256));
        cursor_[k] = {t.data() + used, t.data() + t.size()};
    }

    std::vector<std::string> text_;
    std::vector<Cursor> cursor_;
    size_t rows_ = 0;
};

// One column of a text file and how to write its values.
class TextColumn {
public:
    static TextColumn discrete(const VariableToWrite& v, const DiscreteData& data) {
        TextColumn c(v, Kind::Discrete);
        c.discreteData_ = &data;
        for (const auto& [levelName, code] : data.getLevelCodes()) c.setName(code, levelName);
        return c;
    }

    static TextColumn continuous(const VariableToWrite& v, const CtsData& data) {
        TextColumn c(v, Kind::Continuous);
        c.ctsData_ = &data;
        return c;
    }

    // A factor is one column under its main node: the level index is 0 when
    // no indicator is 1, 1 when the main variable is, k + 1 when the k-th
    // further level variable is; it is written as the level name recorded
    // on the main variable, "?" when none is.
    static TextColumn factor(const VariableToWrite& v, const CtsData& main, const AllNodeData& store) {
        TextColumn c(v, Kind::Factor);
        c.ctsData_ = &main;
        for (unsigned number : store.factorGroup(v.number)) {
            const Data* d = store.getData(number);
            if (d->dataType == DataType::Continuous) c.levelData_.push_back(static_cast<const CtsData*>(d));
        }
        const size_t levels = c.levelData_.size() + 2;
        for (unsigned k = 0; k < levels; ++k) {
            auto it = main.factorLevelNames.find(k);
            c.setName(k, it == main.factorLevelNames.end() ? std::string("?") : it->second);
        }
        return c;
    }

    const std::string& name() const { return name_; }

    // Appends the values of the individuals first, first + 1, ... to the
    // block's lines, after a space unless this is the first column.
    void appendBlock(BlockLines& lines, size_t first, bool firstColumn) const {
        const bool separator = !firstColumn;
        switch (kind_) {
        case Kind::Discrete:
            discreteData_->values.visit([&](auto codes) {
                const BitVector& missing = discreteData_->missing;
                for (size_t k = 0; k < lines.rows(); ++k) {
                    const size_t i = first + k;
                    if (i >= codes.size() || i >= missing.size() || missing[i]) {
                        lines.append(k, kMissingText, separator);
                        continue;
                    }
                    const uint32_t code = codes[i];
                    if (code < named_.size() && named_[code]) lines.append(k, names_[code], separator);
                    else lines.append(k, discreteData_->getLevelName(code), separator);   // stops the run
                }
            });
            return;
        case Kind::Continuous: {
            const double* v = ctsData_->values.data();
            const size_t n = std::min(ctsData_->values.size(), ctsData_->missing.size());
            const BitVector& missing = ctsData_->missing;
            for (size_t k = 0; k < lines.rows(); ++k) {
                const size_t i = first + k;
                if (i >= n || missing[i]) lines.append(k, kMissingText, separator);
                else appendValue(lines, k, v[i], separator);
            }
            return;
        }
        case Kind::Factor:
            for (size_t k = 0; k < lines.rows(); ++k) {
                const size_t i = first + k;
                if (isFactorMissing(i)) {
                    lines.append(k, kMissingText, separator);
                    continue;
                }
                size_t level = 0;
                if (ctsData_->values[i] == 1.0) level = 1;
                else
                    for (size_t l = 0; l < levelData_.size() && level == 0; ++l)
                        if (levelData_[l]->values[i] == 1.0) level = l + 2;
                lines.append(k, names_[level], separator);
            }
            return;
        }
    }

private:
    enum class Kind { Discrete, Continuous, Factor };

    TextColumn(const VariableToWrite& v, Kind kind) : name_(v.name), kind_(kind) {}

    void appendValue(BlockLines& lines, size_t k, double v, bool separator) const {
        char* p = lines.room(k, kGeneralNumberRoom + 1);
        if (separator) *p++ = ' ';
        lines.advance(k, writeGeneralNumber(p, v));
    }

    void setName(size_t index, const std::string& text) {
        if (index >= names_.size()) {
            names_.resize(index + 1);
            named_.resize(index + 1, false);
        }
        if (!named_[index]) {
            names_[index] = text;
            named_[index] = true;
        }
    }

    bool isFactorMissing(size_t i) const {
        if (i >= ctsData_->values.size() || i >= ctsData_->missing.size() || ctsData_->missing[i]) return true;
        for (const CtsData* d : levelData_)
            if (i >= d->values.size() || i >= d->missing.size() || d->missing[i]) return true;
        return false;
    }

    std::string name_;
    Kind kind_;
    const DiscreteData* discreteData_ = nullptr;
    const CtsData* ctsData_ = nullptr;
    std::vector<const CtsData*> levelData_;   // a factor's further level variables, in group order
    std::vector<std::string> names_;          // by level code (discrete) or level index (factor)
    std::vector<bool> named_;
};

// Discrete variables, then factors (under their main variables), SNPs or not.
std::vector<TextColumn> discreteColumns(const VariablesToWrite& variables, const AllNodeData& store, bool snps) {
    std::vector<TextColumn> columns;
    for (const VariableToWrite& v : variables)
        if (v.data->dataType == DataType::Discrete && v.data->isSnp == snps)
            columns.push_back(TextColumn::discrete(v, static_cast<const DiscreteData&>(*v.data)));
    for (const VariableToWrite& v : variables)
        if (v.data->dataType == DataType::Continuous && v.data->isSnp == snps) {
            const auto& d = static_cast<const CtsData&>(*v.data);
            if (d.isFactor) columns.push_back(TextColumn::factor(v, d, store));
        }
    return columns;
}

// Continuous variables that are not factor indicators, SNPs or not.
std::vector<TextColumn> continuousColumns(const VariablesToWrite& variables, bool snps) {
    std::vector<TextColumn> columns;
    for (const VariableToWrite& v : variables)
        if (v.data->dataType == DataType::Continuous && v.data->isSnp == snps) {
            const auto& d = static_cast<const CtsData&>(*v.data);
            if (!d.isFactor && !d.isFactorLevel) columns.push_back(TextColumn::continuous(v, d));
        }
    return columns;
}

bool writeTextFile(const std::string& fileName, const std::vector<TextColumn>& columns, const AllNodeData& store,
                   size_t n, const IndividualRange& range, bool header) {
    if (columns.empty()) return false;
    const size_t ids = store.idColumnNames.size();

    OutputFile file(fileName);
    std::string out;
    out.reserve(kFlushBytes + (size_t{64} << 10));
    if (header) {
        for (const std::string& idName : store.idColumnNames) {
            out += idName;
            out += ' ';
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) out += ' ';
            out += columns[c].name();
        }
        out += '\n';
    }
    BlockLines lines;
    const size_t first = range.first(n), last = range.last(n);
    for (size_t blockStart = first; blockStart < last; blockStart += kBlockRows) {
        lines.reset(std::min(kBlockRows, last - blockStart));
        for (size_t c = 0; c < columns.size(); ++c) columns[c].appendBlock(lines, blockStart, c == 0);
        for (size_t k = 0; k < lines.rows(); ++k) {
            for (size_t c = 0; c < ids; ++c) {
                appendIndividualId(out, store, blockStart + k, c);
                out += ' ';
            }
            out += lines.line(k);
            out += '\n';
            if (out.size() >= kFlushBytes) {
                file.write(out);
                out.clear();
            }
        }
    }
    file.write(out);
    file.close();
    return true;
}

}  // namespace

size_t IndividualRange::first(size_t n) const { return std::min<size_t>(start == 0 ? 0 : start - 1, n); }

size_t IndividualRange::last(size_t n) const {
    size_t l = end == 0 ? n : std::min<size_t>(end, n);
    return std::max(l, first(n));
}

size_t numberOfIndividuals(const VariablesToWrite& variables) {
    return variables.empty() ? 0 : variables.front().data->getNumberOfValues();
}

void appendIndividualId(std::string& out, const AllNodeData& store, size_t i, size_t c) {
    const size_t at = i * store.idColumnNames.size() + c;
    if (at < store.individualIds.size()) out += store.individualIds[at];
    else appendNumber(out, i + 1);
}

NodeDataFilesWritten writeNodeData(AllNodeData& store, const VariablesToWrite& variables, const std::string& prefix,
                                   bool binarySnps, unsigned startIndividual, unsigned endIndividual,
                                   unsigned jobNumber) {
    const IndividualRange range{startIndividual, endIndividual};
    const bool header = jobNumber == 0 || jobNumber == 1;
    const size_t n = numberOfIndividuals(variables);
    NodeDataFilesWritten written;
    if (binarySnps) {
        written.binaryFileset = writeBinaryFileset(store, variables, prefix, range);
    } else {
        written.snpDiscrete = writeTextFile(prefix + "-SNPs-discrete.dat", discreteColumns(variables, store, true),
                                            store, n, range, header);
        written.snpCts =
            writeTextFile(prefix + "-SNPs-cts.dat", continuousColumns(variables, true), store, n, range, header);
    }
    written.discrete =
        writeTextFile(prefix + "-discrete.dat", discreteColumns(variables, store, false), store, n, range, header);
    written.continuous =
        writeTextFile(prefix + "-cts.dat", continuousColumns(variables, false), store, n, range, header);
    return written;
}

}  // namespace tarnwick
