#pragma once
// Reads a text file line by line through a large buffer, handing out views
// of each line without copying. Lines of any length are supported. The
// kReadableBefore bytes before the end of every line handed out are
// readable memory (before the line's start they hold earlier text or
// padding), so a parser may read a field's last bytes as one word.
//
// The file is read once, front to back, so it may also be a pipe. A reader
// may look ahead and come back: after `mark`, every line read stays in the
// buffer, and `rewind` hands them out again from the first one after the
// mark, with the same line numbers.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class LineReader {
public:
    static constexpr size_t kReadableBefore = 16;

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
    // Keeps the lines from here on for `rewind` (one mark at a time).
    void mark();
    // The next line is again the first one read after `mark`.
    void rewind();

    // The size of the file when it is a regular file, else 0.
    size_t regularFileBytes() const { return regularFileBytes_; }
    // 1-based number of the line last returned.
    size_t lineNumber() const { return lineNumber_; }
    // True when the file could not be read to its end.
    bool failed() const { return failed_; }

private:
    bool refill();

    static constexpr size_t kNoMark = ~size_t{0};

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    size_t lineNumber_ = 0;
    size_t mark_ = kNoMark, markLineNumber_ = 0;
    size_t regularFileBytes_ = 0;
};

// Splits a line at runs of spaces, tabs, carriage returns, vertical tabs and
// form feeds, keeping the non-empty fields (views into the line).
void splitBlankFields(std::string_view line, std::vector<std::string_view>& fields);

// Splits a line at every separator, dropping one carriage return at its end,
// trimming spaces and tabs from both ends of each field and keeping the
// non-empty fields (views into the line).
void splitSeparatedFields(std::string_view line, char separator, std::vector<std::string_view>& fields);

// The blanks that separate the fields of splitBlankFields.
inline bool isFieldBlank(char c) {
    static constexpr auto kBlank = [] {
        std::array<bool, 256> blank{};
        for (unsigned char b : {' ', '\t', '\r', '\v', '\f'}) blank[b] = true;
        return blank;
    }();
    return kBlank[static_cast<unsigned char>(c)];
}

// The same fields one at a time: the next field at or after `p` (which
// then points past it), or false when only blanks are left before `end`.
inline bool nextBlankField(const char*& p, const char* end, std::string_view& field) {
    while (p < end && isFieldBlank(*p)) ++p;
    if (p == end) return false;
    const char* start = p;
    while (p < end && !isFieldBlank(*p)) ++p;
    field = std::string_view(start, static_cast<size_t>(p - start));
    return true;
}

// True when the path names something that can be opened as a regular file.
bool isReadableFile(const std::string& fileName);

}  // namespace tarnwick
