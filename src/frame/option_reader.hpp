#pragma once
// Reads option values from the command line or from a parameter file.
//
// On the command line an option's values are the arguments that follow it;
// in a parameter file they are the following tokens of that file. A value is
// taken whatever its first character is, so negative numbers are values.
// A numeric value must be a whole number of its kind: a value such as "abc"
// or "2x" stops the run with a message naming the option and the value,
// instead of being read as 0 or as its leading digits.

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class OptionReader {
public:
    explicit OptionReader(std::vector<std::string> arguments);

    // Starts the values of an option: names it in messages and clears the
    // list of values taken.
    void beginOption(const std::string& option);
    const std::string& option() const { return option_; }
    // The values taken since beginOption, in order.
    const std::vector<std::string>& valuesTaken() const { return valuesTaken_; }

    // Values for the option being read, from the current source.
    // A whole integer from min to max.
    long long nextIntValue(long long min, long long max);
    // A count: a whole integer from 0 to max.
    unsigned long long nextCountValue(unsigned long long max);
    // A finite number.
    double nextDoubleValue();
    std::string nextStringValue();
    // True when the source holds a further token that does not begin with
    // '-', for options that take a list of values up to the next option.
    bool hasPlainValueAhead() const;

    // Stops the run: the value of the option being read is not what it
    // should be ("is not a whole number", ...).
    [[noreturn]] void badValue(const std::string& value, const std::string& whatIsWrong) const;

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

    std::string option_;
    std::vector<std::string> valuesTaken_;
    std::vector<std::string> arguments_;
    size_t position_ = 0;

    bool inParameterFile_ = false;
    std::string parameterFileName_;
    std::vector<std::string> tokens_;
    size_t tokenPosition_ = 0;
};

}  // namespace tarnwick
