/*
 * Serves the lines of a file as views into one growing buffer, and splits lines into fields.
 * nextLine looks for a line feed between begin_ and end_ and calls refill when there is none.
 * refill slides the bytes still needed to the front and reads more behind them, which is why
 * earlier views stop being valid. A mark holds back what refill may discard until rewind returns
 * to it.
 */
#include "data/line_reader.hpp"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace tarnwick {

namespace {
constexpr size_t kChunk = size_t{1} << 20;
}  // namespace

void splitBlankFields(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    std::string_view field;
    while (nextBlankField(p, end, field)) fields.push_back(field);
}

void splitSeparatedFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t start = 0;
    // An empty piece after a last separator is visited too, then start passes the size and the
    // loop ends. "a,,b" gives a and b.
    while (start <= line.size()) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) end = line.size();
        std::string_view f = line.substr(start, end - start);
        while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
        if (!f.empty()) fields.push_back(f);
        start = end + 1;
    }
}

bool isReadableFile(const std::string& fileName) {
    struct stat st {};
    return stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::string& fileName) {
    close();
    if (!isReadableFile(fileName)) return false;
    file_ = std::fopen(fileName.c_str(), "rb");
    if (!file_) return false;
    struct stat st {};
    regularFileBytes_ = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    buffer_.assign(kReadableBefore + 2 * kChunk, 0);
    begin_ = end_ = kReadableBefore;
    eof_ = failed_ = false;
    lineNumber_ = 0;
    mark_ = kNoMark;
    return true;
}

void LineReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool LineReader::refill() {
    if (eof_ || !file_) return false;
    // What is left of the buffer, and what a mark keeps, moves to its
    // start, behind the padding.
    const size_t keep = mark_ == kNoMark ? begin_ : std::min(mark_, begin_);
    if (keep > kReadableBefore) {
        // With begin_ 1000, end_ 1050 and no mark, 50 bytes move to offset 16 and both positions
        // drop by 984.
        const size_t shift = keep - kReadableBefore;
        std::memmove(buffer_.data() + kReadableBefore, buffer_.data() + keep, end_ - keep);
        end_ -= shift;
        begin_ -= shift;
        if (mark_ != kNoMark) mark_ -= shift;
    }
    // The buffer exceeds two chunks from the start, so one doubling leaves room for a chunk even
    // when a long line or an old mark fills it.
    if (buffer_.size() - end_ < kChunk) buffer_.resize(buffer_.size() * 2);
    size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (n == 0) {
        eof_ = true;
        if (std::ferror(file_)) failed_ = true;
        return false;
    }
    end_ += n;
    return true;
}

void LineReader::mark() {
    mark_ = begin_;
    markLineNumber_ = lineNumber_;
}

void LineReader::rewind() {
    if (mark_ == kNoMark) return;
    begin_ = mark_;
    lineNumber_ = markLineNumber_;
    // Dropping the mark lets refill discard these lines again; a second rewind does nothing.
    mark_ = kNoMark;
}

bool LineReader::nextLine(std::string_view& line) {
    size_t searchFrom = begin_;
    for (;;) {
        const char* start = buffer_.data() + searchFrom;
        const void* nl = std::memchr(start, '\n', end_ - searchFrom);
        if (nl) {
            size_t pos = static_cast<const char*>(nl) - buffer_.data();
            line = std::string_view(buffer_.data() + begin_, pos - begin_);
            begin_ = pos + 1;
            ++lineNumber_;
            return true;
        }
        // refill may move the text or reallocate the buffer, so progress is kept as a distance
        // from begin_, and bytes already searched are skipped.
        size_t scanned = end_ - begin_;
        if (!refill()) {
            // A last line without a line feed is still returned, also after a read error, so
            // failed() tells the two ends apart.
            if (end_ > begin_) {
                line = std::string_view(buffer_.data() + begin_, end_ - begin_);
                begin_ = end_;
                ++lineNumber_;
                return true;
            }
            return false;
        }
        searchFrom = begin_ + scanned;
    }
}

}  // namespace tarnwick
