#pragma once
// Reads a text file line by line through a large buffer, handing out views
// of each line without copying. Lines of any length are supported.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file cannot be opened or is a directory.
    bool open(const std::string& fileName);
    void close();

    // The next line without its line feed (a carriage return before it stays).
    // The view is valid until the next call. False at the end of the file.
    bool nextLine(std::string_view& line);
    // 1-based number of the line last returned.
    size_t lineNumber() const { return lineNumber_; }
    // True when the file could not be read to its end.
    bool failed() const { return failed_; }

private:
    bool refill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    size_t lineNumber_ = 0;
};

// Splits a line at runs of spaces, tabs, carriage returns, vertical tabs and
// form feeds, keeping the non-empty fields (views into the line).
void splitBlankFields(std::string_view line, std::vector<std::string_view>& fields);

// True when the path names something that can be opened as a regular file.
bool isReadableFile(const std::string& fileName);

// Number of line feeds in a file, plus one when the last line has none.
size_t countLines(const std::string& fileName);

}  // namespace tarnwick
