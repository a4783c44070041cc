#include "bench_support.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "frame/output.hpp"

namespace tarnwick::bench {

namespace fs = std::filesystem;

static std::string generated(const std::string& name, size_t rows, size_t columns, unsigned levels) {
    fs::path dir = fs::temp_directory_path() / "tarnwick-bench";
    fs::create_directories(dir);
    fs::path path = dir / name;
    if (fs::exists(path)) return path.string();
    std::string tmp = path.string() + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    std::mt19937_64 rng(42);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::fputs("FAMID ID", f);
    for (size_t c = 0; c < columns; ++c) std::fprintf(f, " v%zu", c + 1);
    std::fputc('\n', f);
    for (size_t r = 0; r < rows; ++r) {
        std::fprintf(f, "F%zu I%zu", r + 1, r + 1);
        for (size_t c = 0; c < columns; ++c) {
            if (levels == 0) std::fprintf(f, " %.6g", normal(rng));
            else std::fprintf(f, " %u", static_cast<unsigned>(rng() % levels));
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    fs::rename(tmp, path);
    return path.string();
}

std::string continuousFile(size_t rows, size_t columns) {
    return generated("cts-" + std::to_string(rows) + "x" + std::to_string(columns) + ".dat", rows, columns, 0);
}

std::string discreteFile(size_t rows, size_t columns, unsigned levels) {
    return generated("dis" + std::to_string(levels) + "-" + std::to_string(rows) + "x" + std::to_string(columns) + ".dat",
                     rows, columns, levels);
}

size_t peakResidentBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<size_t>(u.ru_maxrss) * 1024;
}

size_t currentResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * 4096;
}

void quiet() {
    processState().screenOutput = false;
    processState().logFileName = "/dev/null";
}

}  // namespace tarnwick::bench
