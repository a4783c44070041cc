#pragma once
// Reads option values from the command line or from a parameter file.
//
// On the command line an option's values are the arguments that follow it;
// in a parameter file they are the following tokens of that file. A value is
// taken whatever its first character is, so negative numbers are values.

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class OptionReader {
public:
    explicit OptionReader(std::vector<std::string> arguments);

    // Values for the option being read, from the current source.
    long long nextIntValue();
    double nextDoubleValue();
    std::string nextStringValue();

    bool inParameterFile() const { return inParameterFile_; }
    const std::string& parameterFileName() const { return parameterFileName_; }

    // Command-line walk: the argument list, program name first.
    const std::vector<std::string>& arguments() const { return arguments_; }
    size_t position() const { return position_; }
    void setPosition(size_t p) { position_ = p; }

    // Parameter files: opens the file and holds its tokens while it is read.
    // Returns false when the file cannot be read.
    bool openParameterFile(const std::string& fileName);
    bool nextParameterToken(std::string& token);
    void closeParameterFile();

private:
    // The next raw value, or a fatal "Missing option(s)!" error naming the
    // source; numeric tells which of the two parameter-file texts applies.
    const std::string& nextValue(bool numeric);

    std::vector<std::string> arguments_;
    size_t position_ = 0;

    bool inParameterFile_ = false;
    std::string parameterFileName_;
    std::vector<std::string> tokens_;
    size_t tokenPosition_ = 0;
};

}  // namespace tarnwick
