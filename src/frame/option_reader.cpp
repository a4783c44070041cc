/*
 * Hands out option values from one of two sources, the command-line arguments or the
 * whitespace-separated tokens of a parameter file, with inParameterFile_ choosing between them.
 * The typed readers take raw text through nextValue, which moves the source's own index and
 * records the text in valuesTaken_, then parse it and end in badValue when it does not fit.
 * beginOption comes first for each option, since messages and the record of values rely on it.
 */
#include "frame/option_reader.hpp"

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "frame/banner.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"

namespace tarnwick {

OptionReader::OptionReader(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

void OptionReader::beginOption(const std::string& option) {
    option_ = option;
    valuesTaken_.clear();
}

// The reference points into valuesTaken_, so it holds only until the next value is taken or
// beginOption clears the list; the typed readers copy it at once.
const std::string& OptionReader::nextValue(bool numeric) {
    if (inParameterFile_) {
        if (tokenPosition_ < tokens_.size()) return valuesTaken_.emplace_back(tokens_[tokenPosition_++]);
        printBanner();
        if (numeric)
            fatalError(cat("Missing option(s)! Came to the end of the parameter, ", parameterFileName_, ", too soon!"));
        fatalError(cat("Missing option(s)! Came to the end of the parameter file, ", parameterFileName_, ", too soon!"));
    }
    // position_ stays on the last argument taken, hence the look one ahead: with 3 arguments and
    // position_ 1, argument 2 is returned and a further call fails.
    if (position_ + 1 < arguments_.size()) return valuesTaken_.emplace_back(arguments_[++position_]);
    printBanner();
    fatalError("Missing option(s)! Came to the end of the command line too soon!");
}

void OptionReader::badValue(const std::string& value, const std::string& whatIsWrong) const {
    fatalError(cat("The value \"", value, "\" of option ", option_,
                   inParameterFile_ ? cat(" in parameter file ", parameterFileName_) : std::string(), " ", whatIsWrong,
                   "!"));
}

long long OptionReader::nextIntValue(long long min, long long max) {
    const std::string value = nextValue(true);
    long long v = 0;
    if (!parseWholeInteger(value, v) || v < min || v > max)
        badValue(value, cat("is not a whole number from ", min, " to ", max));
    return v;
}

unsigned long long OptionReader::nextCountValue(unsigned long long max) {
    const std::string value = nextValue(true);
    long long v = 0;
    // v is signed, so its sign is tested before the cast, which would turn -1 into a huge count.
    if (!parseWholeInteger(value, v) || v < 0 || static_cast<unsigned long long>(v) > max)
        badValue(value, cat("is not a whole number from 0 to ", max));
    return static_cast<unsigned long long>(v);
}

double OptionReader::nextDoubleValue() {
    const std::string value = nextValue(true);
    double v = 0;
    if (!parseWholeNumber(value, v)) badValue(value, "is not a number");
    return v;
}

bool OptionReader::hasPlainValueAhead() const {
    const std::string* next = nullptr;
    if (inParameterFile_) {
        if (tokenPosition_ < tokens_.size()) next = &tokens_[tokenPosition_];
    } else if (position_ + 1 < arguments_.size()) {
        next = &arguments_[position_ + 1];
    }
    // An empty value does not count as plain, and a negative number such as -3 ends a list too.
    return next && !next->empty() && (*next)[0] != '-';
}

std::string OptionReader::nextStringValue() { return nextValue(false); }

bool OptionReader::openParameterFile(const std::string& fileName) {
    parameterFileName_ = fileName;
    inParameterFile_ = true;
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();

    tokens_.clear();
    tokenPosition_ = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) tokens_.emplace_back(text, start, i - start);
    }
    return true;
}

bool OptionReader::nextParameterToken(std::string& token) {
    if (tokenPosition_ >= tokens_.size()) return false;
    token = tokens_[tokenPosition_++];
    return true;
}

void OptionReader::closeParameterFile() {
    inParameterFile_ = false;
    tokens_.clear();
    // position_ is untouched, so the command line resumes where it stood before the file.
    tokenPosition_ = 0;
}

}  // namespace tarnwick
