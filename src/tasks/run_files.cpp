/*
 * Gathers the files that a run's options name, as inputs or outputs with their place in the run
 * order, and stops the run when an output is the same file as an input it would destroy.
 * recordOption looks each option up in a table and passes its paths to addInput or addOutput. The
 * log is tested as soon as both it and an input are known; outputs wait for checkOutputs, which
 * adds names that no option spelled out and then compares pairs. Both routes end in check, which
 * looks at file identity alone, so callers settle the order.
 */
#include "tasks/run_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "tasks/impute_estimate_recall_precision_task.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/output_network_task.hpp"
#include "tasks/output_posteriors_task.hpp"
#include "tasks/output_priors_task.hpp"

namespace tarnwick {

namespace {

// What an option's value names: a file, or a prefix with the endings of the
// files made from it. Options of every task are listed, so that a task's
// files are known without the task itself.
struct FileOption {
    bool output;
    std::vector<const char*> endings;   // empty: the value is the file itself
};

// Built once, on the first call. recordOption ignores an option that has no entry here, so a new
// option that names a file goes unchecked until it is added. With the prefix "run",
// -output-network-igraph-file-prefix stands for run-nodes.dat, run-edges.dat and run-plot.R.
const std::map<std::string, FileOption>& fileOptions() {
    static const std::vector<const char*> kIgraphInputs = {"-nodes.dat", "-edges.dat"};
    static const std::vector<const char*> kIgraphOutputs = {"-nodes.dat", "-edges.dat", "-plot.R"};
    static const std::map<std::string, FileOption> table = {
        {"-input-data-file", {false, {}}},
        {"-input-data-include-file", {false, {}}},
        {"-input-data-exclude-file", {false, {}}},
        {"-input-network-file", {false, {}}},
        {"-input-network-file1", {false, {}}},
        {"-input-network-file2", {false, {}}},
        {"-input-network-igraph-file-prefix", {false, kIgraphInputs}},
        {"-input-network-whitelist-file", {false, {}}},
        {"-input-network-blacklist-file", {false, {}}},
        {"-average-networks-fam-file", {false, {}}},
        {"-simulate-network-data-parameter-file", {false, {}}},
        {"-simulate-network-data-whitelist-file", {false, {}}},
        {"-simulate-network-data-blacklist-file", {false, {}}},
        {"-log", {true, {}}},
        {"-output-network-file", {true, {}}},
        {"-output-network-file1", {true, {}}},
        {"-output-network-file2", {true, {}}},
        {"-output-network-equivalent-networks-file", {true, {}}},
        {"-output-network-igraph-file-prefix", {true, kIgraphOutputs}},
        {"-output-network-node-data-file-prefix",
         {true, {"-discrete.dat", "-cts.dat", "-SNPs-discrete.dat", "-SNPs-cts.dat", ".bed", ".bim", ".fam"}}},
        {"-calc-network-score-file", {true, {}}},
        {"-calc-network-score-all-scores", {true, {}}},
        {"-search-models-file", {true, {}}},
        {"-average-networks-file", {true, {}}},
        {"-average-networks-likelihood-file", {true, {}}},
        {"-average-networks-igraph-file-prefix", {true, {".R"}}},
        {"-average-networks-job-file", {true, {}}},
        {"-average-networks-merge-files", {false, {}}},
        {"-output-priors-file", {true, {}}},
        {"-output-posteriors-file", {true, {}}},
        {"-calculate-recall-precision-file", {true, {}}},
    };
    return table;
}

// stat follows symbolic links, so a link yields the identity of its target. An empty path or one
// that stat cannot reach gives false and leaves device and inode untouched.
bool identify(const std::string& path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

}  // namespace

void RunFiles::recordOption(const std::string& option, const std::vector<std::string>& values, const Task*,
                            size_t order) {
    auto it = fileOptions().find(option);
    if (it == fileOptions().end() || values.empty()) return;
    const FileOption& kind = it->second;
    const std::string& value = values.front();
    if (kind.endings.empty()) {
        // Every value is a file (a list option names several).
        for (const std::string& file : values) {
            if (kind.output) addOutput(option, file, order);
            else addInput(option, file, order);
        }
        return;
    }
    for (const char* ending : kind.endings) {
        if (kind.output) addOutput(option, value + ending, order);
        else addInput(option, value + ending, order);
    }
}

void RunFiles::addInput(const std::string& option, const std::string& path, size_t order) {
    inputs_.push_back(File{option, path, order});
    // The input may arrive after the log's name, so it is compared here; setLogFile covers the
    // reverse order.
    if (!logFile_.empty()) check(File{"-log", logFile_, kAfterTasks}, inputs_.back());
}

void RunFiles::addOutput(const std::string& option, const std::string& path, size_t order) {
    outputs_.push_back(File{option, path, order});
}

void RunFiles::setLogFile(const std::string& path) {
    logFile_ = path;
    for (const File& input : inputs_) check(File{"-log", logFile_, kAfterTasks}, input);
}

void RunFiles::checkOutputs(const std::vector<const Task*>& tasks) {
    for (size_t k = 0; k < tasks.size(); ++k) {
        // Position 0 in the run order means before every task, so the first task is 1.
        const size_t order = k + 1;
        if (auto* data = dynamic_cast<const InputDataTask*>(tasks[k])) {
            // A PLINK fileset is read as three files named from the .bed.
            const InputDataType type = data->dataFileType;
            const std::string& bed = data->dataFileName;
            // The length test keeps size() - 4 from wrapping round on a short name. "data.bed" has
            // the stem "data", which adds data.bim and data.fam.
            if ((type == InputDataType::DiscreteSnpBinary || type == InputDataType::CtsSnpBinary || type == InputDataType::FactorSnpBinary) &&
                bed.size() >= 4) {
                const std::string stem = bed.substr(0, bed.size() - 4);
                addInput("-input-data-file", stem + ".bim", order);
                addInput("-input-data-file", stem + ".fam", order);
            }
        } else if (auto* estimate = dynamic_cast<const ImputeEstimateRecallPrecisionTask*>(tasks[k])) {
            // Its files are named per iteration once there are several. Only
            // files that exist can be inputs, so only those are listed.
            auto addExisting = [&](const char* option, const std::string& path) {
                struct stat st {};
                if (stat(path.c_str(), &st) == 0) addOutput(option, path, order);
            };
            // With 3 iterations the network name "sim" gives sim-1.dat to sim-3.dat; with 1 it
            // gives sim.dat. A count of 0 is raised to 1 by the loop bound, so the unnumbered name
            // is still looked for.
            const bool several = estimate->iterations > 1;
            for (unsigned i = 1; i <= std::max(estimate->iterations, 1u); ++i) {
                if (!estimate->simulatedNetworkFileName.empty())
                    addExisting("-impute-estimate-recall-precision-output-sim-network-file",
                                several ? cat(estimate->simulatedNetworkFileName, "-", i, ".dat")
                                        : cat(estimate->simulatedNetworkFileName, ".dat"));
                if (!estimate->simulatedDataFilePrefix.empty()) {
                    const std::string prefix = several ? cat(estimate->simulatedDataFilePrefix, "-", i)
                                                       : estimate->simulatedDataFilePrefix;
                    for (const char* ending : {"-discrete.dat", "-cts.dat", "-SNPs-discrete.dat", "-SNPs-cts.dat"})
                        addExisting("-impute-estimate-recall-precision-output-sim-data-file", prefix + ending);
                }
            }
        } else if (auto* output = dynamic_cast<const OutputNetworkTask*>(tasks[k])) {
            if (output->networkFile.empty() && output->igraphPrefix.empty())
                addOutput("-output-network-file", "network.dat", order);
        } else if (auto* priors = dynamic_cast<const OutputPriorsTask*>(tasks[k])) {
            // Added whether the name is the default or was given by the option. A given name may
            // then be listed twice, which changes nothing, as the first clash already stops the
            // run.
            addOutput("-output-priors-file", priors->priorsFileName, order);
        } else if (auto* posteriors = dynamic_cast<const OutputPosteriorsTask*>(tasks[k])) {
            addOutput("-output-posteriors-file", posteriors->posteriorsFileName, order);
        }
    }
    // An output of task 1 and an input of task 2 have orders 1 and 2, so the pair is passed over:
    // the later task reads what the earlier one wrote. With the orders swapped, or equal, the pair
    // is checked. Inputs of order 0 are checked against every output.
    for (const File& output : outputs_)
        for (const File& input : inputs_)
            if (output.order >= input.order) check(output, input);
}

void RunFiles::check(const File& output, const File& input) const {
    dev_t outDevice{}, inDevice{};
    ino_t outInode{}, inInode{};
    // Both files must exist to be compared: an output not yet on disk cannot be an existing input.
    if (!identify(output.path, outDevice, outInode) || !identify(input.path, inDevice, inInode)) return;
    // Inode numbers are unique only within one device, so both must match.
    if (outDevice != inDevice || outInode != inInode) return;
    // The log must not be written at the error either.
    if (output.option == "-log") processState().logFileName.clear();
    // "parameter file" is not an option's name but a mark on inputs that come from the run's
    // parameter files, which the message words differently.
    fatalError(cat("The output file ", output.path, " of option ", output.option, " is the input file ", input.path,
                   " of ", input.option == "parameter file" ? "the run's parameter files" : "option " + input.option,
                   ": writing it would destroy the input! Choose another name for the output."));
}

}  // namespace tarnwick
