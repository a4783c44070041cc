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

const std::string& OptionReader::nextValue(bool numeric) {
    if (inParameterFile_) {
        if (tokenPosition_ < tokens_.size()) return tokens_[tokenPosition_++];
        printBanner();
        if (numeric)
            fatalError(cat("Missing option(s)! Came to the end of the parameter, ", parameterFileName_, ", too soon!"));
        fatalError(cat("Missing option(s)! Came to the end of the parameter file, ", parameterFileName_, ", too soon!"));
    }
    if (position_ + 1 < arguments_.size()) return arguments_[++position_];
    printBanner();
    fatalError("Missing option(s)! Came to the end of the command line too soon!");
}

long long OptionReader::nextIntValue() { return leadingInteger(nextValue(true)); }

double OptionReader::nextDoubleValue() { return leadingDouble(nextValue(true)); }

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
    tokenPosition_ = 0;
}

}  // namespace tarnwick
