#include "data/line_reader.hpp"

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
    buffer_.assign(kReadableBefore + 2 * kChunk, 0);
    begin_ = end_ = kReadableBefore;
    eof_ = failed_ = false;
    lineNumber_ = 0;
    return true;
}

void LineReader::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool LineReader::refill() {
    if (eof_ || !file_) return false;
    // What is left of the buffer moves to its start, behind the padding.
    if (begin_ > kReadableBefore) {
        std::memmove(buffer_.data() + kReadableBefore, buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_ - kReadableBefore;
        begin_ = kReadableBefore;
    }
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
        size_t scanned = end_ - begin_;
        if (!refill()) {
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
