/*
 * Writes go to the stream unchecked; its error state persists, so close() can report a failure of
 * any earlier write. writeWholeFile runs the whole sequence for one text.
 */
#include "frame/output_file.hpp"

#include "frame/fatal_error.hpp"
#include "frame/text.hpp"

namespace tarnwick {

OutputFile::OutputFile(const std::string& fileName, bool binary) : fileName_(fileName) {
    stream_.open(fileName, binary ? std::ios::out | std::ios::trunc | std::ios::binary : std::ios::out | std::ios::trunc);
    if (!stream_.is_open()) fatalError(cat("Cannot create output file: ", fileName, "!"));
}

void OutputFile::write(std::string_view text) { stream_.write(text.data(), static_cast<std::streamsize>(text.size())); }

void OutputFile::write(const char* bytes, size_t n) { stream_.write(bytes, static_cast<std::streamsize>(n)); }

void OutputFile::close() {
    if (closed_) return;
    // Set before the checks, so a later call returns at once even if this one ended in the fatal
    // error.
    closed_ = true;
    stream_.flush();
    bool good = stream_.good();
    stream_.close();
    if (!good || stream_.fail()) fatalError(cat("Cannot write output file: ", fileName_, "!"));
}

void writeWholeFile(const std::string& fileName, std::string_view text) {
    OutputFile file(fileName);
    file << text;
    file.close();
}

}  // namespace tarnwick
