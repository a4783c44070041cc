#pragma once
// Shared by the fuzz targets: a quiet process (no screen output, no log
// file, the in-memory log emptied each case), scratch files for readers
// that take file names, and running a reader with its fatal errors caught,
// since a refused input is a correct outcome and only crashes, hangs and
// sanitizer reports are findings.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"

namespace tarnwick::fuzzing {

inline void quiet() {
    ProcessState& s = processState();
    s.screenOutput = false;
    s.logFileName.clear();
    s.logBuffer.clear();
}

// A directory of this process for the scratch files, made once.
inline const std::string& scratchDirectory() {
    static const std::string dir = [] {
        std::string d = "/tmp/tarnwick-fuzz-" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir;
}

// Writes the bytes to the scratch file of that name and returns its path.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = scratchDirectory() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// The input cut at the first n - 1 occurrences of the byte 0x00 into n
// pieces (missing pieces are empty): several files from one input.
inline std::vector<std::string_view> pieces(const uint8_t* data, size_t size, size_t n) {
    std::vector<std::string_view> out;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (out.size() + 1 < n) {
        const size_t at = rest.find('\0');
        if (at == std::string_view::npos) break;
        out.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    out.push_back(rest);
    while (out.size() < n) out.emplace_back();
    return out;
}

template <class F>
void refusedIsFine(F&& f) {
    quiet();
    try {
        f();
    } catch (const FatalError&) {
    }
}

}  // namespace tarnwick::fuzzing
