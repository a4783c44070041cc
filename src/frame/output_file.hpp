#pragma once
// An output file that either is written completely or stops the run with a
// message naming it: a file that cannot be created, or whose writing fails,
// is a fatal error rather than a silently lost result.
//
// A file is complete once close() has returned. Destroying a file that was
// not closed (as when a fatal error unwinds past it) closes it without any
// check or message.
//
// Threads: an OutputFile is not shared; each file is written by one thread
// at a time. Files of their own may be written on different threads at once.

#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick {

// Writes a whole file from one text, as OutputFile does.
void writeWholeFile(const std::string& fileName, std::string_view text);

class OutputFile {
public:
    // Creates (or empties) the file; fatal "Cannot create output file: <name>!" on failure.
    explicit OutputFile(const std::string& fileName, bool binary = false);
    ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    OutputFile& operator<<(std::string_view text) { write(text); return *this; }
    void write(std::string_view text);
    void write(const char* bytes, size_t n);
    // Flushes and closes; fatal "Cannot write output file: <name>!" when any write failed.
    void close();

private:
    std::string fileName_;
    std::ofstream stream_;
    bool closed_ = false;
};

}  // namespace tarnwick
