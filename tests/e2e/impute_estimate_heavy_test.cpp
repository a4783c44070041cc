// The recall-and-precision estimate on data with a known answer: a network
// of eight variables, 600 individuals, a fifth of the values missing at
// random. Learning from the complete simulated data must do at least as
// well as learning after imputation, and imputation at least as well as
// throwing the incomplete individuals away: with a fifth of each variable
// missing, about a sixth of the individuals (0.8^8) are complete, and the
// effects are weak enough (correlations near 0.3) that so few individuals
// miss some of them, while 600 find them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// A fixed stream of uniform and normal numbers, independent of the program.
class Draws {
public:
    double uniform() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>((state_ >> 11) + 1) / 9007199254740993.0;
    }
    double normal() { return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); }

private:
    uint64_t state_ = 20261222;
};

// Discrete g (3 levels) and s (2 levels); continuous a..f:
//   g -> a, a -> b, s -> b, b -> c, a -> d, c -> e, d -> e, e -> f.
void writeData(const ScratchDir& dir) {
    Draws r;
    std::ostringstream dis, cts;
    dis << "ID1 ID2 g s\n";
    cts << "ID1 ID2 a b c d e f\n";
    auto value = [&](std::ostringstream& out, const std::string& text) {
        out << " " << (r.uniform() < 0.2 ? std::string("NA") : text);
    };
    for (int i = 1; i <= 600; ++i) {
        const int g = static_cast<int>(r.uniform() * 3);
        const int s = r.uniform() < 0.5 ? 0 : 1;
        const double a = 0.6 * g + r.normal();
        const double b = 0.3 * a + 0.6 * s + r.normal();
        const double c = -0.3 * b + r.normal();
        const double d = 0.3 * a + r.normal();
        const double e = 0.3 * c + 0.3 * d + r.normal();
        const double f = 0.3 * e + r.normal();
        dis << i << " " << i;
        value(dis, std::string(1, static_cast<char>('u' + g)));
        value(dis, s ? "yes" : "no");
        dis << "\n";
        cts << i << " " << i;
        for (double x : {a, b, c, d, e, f}) value(cts, std::to_string(x));
        cts << "\n";
    }
    dir.write("dis.dat", dis.str());
    dir.write("cts.dat", cts.str());
}

struct Row {
    double recall = -1, precision = -1;
};

Row rowOf(const std::string& out, const std::string& label) {
    Row row;
    size_t at = out.find("\n" + label);
    if (at == std::string::npos) return row;
    std::istringstream line(out.substr(at + 1 + 35));
    line >> row.recall >> row.precision;
    return row;
}

TEST(ImputeEstimateHeavy, RowsComeOutInTheExpectedOrder) {
    ScratchDir dir;
    writeData(dir);
    RunResult r = runTarnwick({"-seed", "17", "-input-data", "-input-data-file", "dis.dat", "-input-data-discrete",
                               "-input-data", "-input-data-file", "cts.dat", "-input-data-cts",
                               "-impute-estimate-recall-precision", "-impute-estimate-recall-precision-iterations",
                               "10"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Row none = rowOf(r.out, "No imputation  ");
    const Row imputed = rowOf(r.out, "Imputation     ");
    const Row complete = rowOf(r.out, "Imputation (complete training)");
    const Row full = rowOf(r.out, "Full data (upper limit)");
    std::cout << "recall/precision: no imputation " << none.recall << "/" << none.precision << ", imputation "
              << imputed.recall << "/" << imputed.precision << ", complete training " << complete.recall << "/"
              << complete.precision << ", full data " << full.recall << "/" << full.precision << "\n";
    for (const Row& row : {none, imputed, complete, full}) {
        EXPECT_GE(row.recall, 0);
        EXPECT_LE(row.recall, 100);
        EXPECT_GE(row.precision, 0);
        EXPECT_LE(row.precision, 100);
    }
    // Within the noise of ten iterations (one edge of the nine, once, is a point).
    EXPECT_GE(full.recall + 5, imputed.recall);
    EXPECT_GE(imputed.recall + 5, none.recall);
    EXPECT_GE(imputed.recall + 5, complete.recall);
    // The complete individuals alone miss edges that all 600 find.
    EXPECT_GT(full.recall, none.recall + 10);

    // The same seed repeats the run exactly.
    RunResult again = runTarnwick({"-seed", "17", "-input-data", "-input-data-file", "dis.dat",
                                   "-input-data-discrete", "-input-data", "-input-data-file", "cts.dat",
                                   "-input-data-cts", "-impute-estimate-recall-precision",
                                   "-impute-estimate-recall-precision-iterations", "10"},
                                  dir);
    EXPECT_EQ(body(again.out), body(r.out));
}

}  // namespace
}  // namespace tarnwick::testing
