/*
 * Builds the usage summary as one string from a fixed table of sections, each a heading with its
 * option lines. The table is made on the first call and shared by later ones, while the text is
 * put together anew each time. Every section is gone through twice: once to find its longest
 * option, then to write the lines padded to that length. Nothing is printed here, and no option is
 * registered or read: the table is plain text, so a change to an option's name, values or default
 * has to be made in it by hand.
 */
#include "frame/usage_text.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

// One line of the summary: the option with placeholders for its values, and
// what it does.
struct UsageLine {
    // Holds the option as the user types it, leading dash included, with the placeholders after a
    // space. The whole text counts towards the column width, so one long entry moves the
    // descriptions of its entire section to the right. The length is counted in bytes, which
    // matches the columns on screen as long as the text is plain ASCII. The view owns no
    // characters, so it has to point at text that outlives the table, as the string literals do.
    std::string_view option;
    // Stands on the same output line as the option and carries no line end of its own, as
    // usageText() adds one. A default named in it is only wording and is not tied to the value the
    // program uses.
    std::string_view description;
};

// A heading and its option lines. The "-- " of every line of a section stands
// one space after the section's longest option. `blankAfter` is false only where
// two sections are printed as one block.
struct UsageSection {
    // Has to carry its own line end, because usageText() appends it unchanged; without one, the
    // first option would stand on the heading's line. Punctuation is part of the text too: some
    // headings end in a colon and others do not.
    std::string_view heading;
    // Printed in the order given, with no sorting. In the sections about tasks, the first line is
    // the option that asks for the task, and the options that set it up come after it. An empty
    // list would leave a heading with nothing below it.
    std::vector<UsageLine> lines;
    // The default lets a table entry stop after its lines; a third value is written only to turn
    // the blank line off. The table fills the members by position, so their order here has to
    // match the order of the values in each entry.
    bool blankAfter = true;
};

// Options that are accepted but deliberately left out of this summary:
// -free-memory, -input-data-prefix-name, -input-network-file1,
// -input-network-using-imputed-data, -input-network-score-fix,
// -average-networks-fam-file, -simulate-network-data-snp-integers,
// -simulate-network-data-missing-first, -simulate-network-data-missing-last,
// -simulate-network-data-missing-prob, -output-network-file1,
// -impute-network-data-max-missing, -impute-network-data-use-prev-network,
// -impute-estimate-recall-precision-output-sim-data-file,
// -impute-estimate-recall-precision-output-sim-network-file.
const std::vector<UsageSection>& usageSections() {
    // A static local is built when control first reaches it, and the language makes other threads
    // wait if they arrive during that time, so the table is made once and needs no lock. Being
    // const, it is only read afterwards. The order of the entries is the order of the printed
    // summary, so a new section or option goes where the reader should find it. No widths or
    // spaces need adjusting when a line is added, as the columns are worked out from the entries
    // on every call.
    static const std::vector<UsageSection> sections = {
        {"General Options:\n",
         {
             {"-log file.log", "output log file (default: tarnwick.log)"},
             {"-so", "suppress output to screen"},
             {"-seed", "random number generator seed"},
             {"-threads n", "run on n threads, 0 for every core; results do not change (default: 1)"},
         }},
        {"Input Data Options:\n",
         {
             {"-input-data", "do a task to input data"},
             {"-input-data-name name", "the name of the task (default: Task-n)"},
             {"-input-data-file data.dat", "the data file, or the .bed file of binary SNP data"},
             {"-input-data-include-file include.txt", "include only the variables listed in include.txt"},
             {"-input-data-exclude-file exclude.txt", "exclude the variables listed in exclude.txt"},
             {"-input-data-cts", "the data file holds continuous data"},
             {"-input-data-discrete", "the data file holds discrete data"},
             {"-input-data-discrete-snp", "binary SNP data (.bed, .bim, .fam), treated as discrete data"},
             {"-input-data-cts-snp", "binary SNP data (.bed, .bim, .fam), treated as continuous data (0, 1, 2)"},
             {"-input-data-factor", "the data file holds discrete data, treated as factors"},
             {"-input-data-factor-snp", "binary SNP data (.bed, .bim, .fam), treated as factors"},
             {"-input-data-cts-snp2", "SNP data in a text file, treated as continuous data"},
             {"-input-data-discrete-snp2", "SNP data in a text file, treated as discrete data"},
             {"-input-data-factor-snp2", "SNP data in a text file, treated as factors"},
             {"-input-data-cts-missing-value x", "a continuous value equal to x is missing (default: not set)"},
             {"-input-data-discrete-missing-value x", "a discrete value equal to x is missing (default: NA)"},
             {"-input-data-factor-missing-value x", "a factor value equal to x is missing (default: NA)"},
             {"-input-data-ids n", "the number of ID columns in each data file (default: 2)"},
             {"-input-data-csv", "the data file is comma separated (default: spaces and tabs)"},
         }},
        {"Input Network Options:\n",
         {
             {"-input-network", "do a task to input a network"},
             {"-input-network-name name", "the name of the task, also the name of the network (default: Task-n)"},
             {"-input-network-type type", "the network type, bnlearn or deal (default: bnlearn)"},
             {"-input-network-file network.dat", "input the network from node and edge list file network.dat"},
             {"-input-network-file2 structure.dat",
              "input the network from the structure string in structure.dat, such as [a][b|a]"},
             {"-input-network-igraph-file-prefix prefix",
              "input the network from igraph files prefix-nodes.dat and prefix-edges.dat"},
             {"-input-network-empty", "input a network of all loaded variables with no edges"},
             {"-input-network-whitelist-file whitelist.dat", "the nodes and edges in whitelist.dat must be in the network"},
             {"-input-network-blacklist-file blacklist.dat", "the nodes and edges in blacklist.dat may not be in the network"},
             {"-input-network-imaginary-sample-size x", "the imaginary sample size of a deal network (default: 10)"},
             {"-input-network-score score", "the network score: loglike, BIC, AIC, cost or BICprob (default: BIC)"},
             {"-input-network-no-parents-node node", "node may not have parents (repeat for more nodes)"},
             {"-input-network-no-children-node node", "node may not have children (repeat for more nodes)"},
             {"-input-network-blacklist-edge-type data1 data2",
              "no edges from the variables of input data task data1 to those of data2"},
             {"-input-network-prob-edge a b p",
              "the probability of edge a -> b is p and of b -> a is 1 - p (sets the score to BICprob)"},
             {"-input-network-prob-edge-type data1 data2 p",
              "the probability of edges from input data task data1 to data2 is p (1 - p the other way)"},
         }},
        {"Calculate Posterior Options\n",
         {
             {"-calc-posterior", "do a task to calculate the posteriors of a network"},
             {"-calc-posterior-name name", "the name of the task (default: Task-n)"},
             {"-calc-posterior-network-name network", "the network to use (default: the previous network)"},
         }},
        {"Calculate Network Score Options\n",
         {
             {"-calc-network-score", "do a task to calculate a network score"},
             {"-calc-network-score-name name", "the name of the task (default: Task-n)"},
             {"-calc-network-score-network-name network", "the network to score (default: the previous network)"},
             {"-calc-network-score-file score.dat", "output the network score to file score.dat"},
             {"-calc-network-score-all-scores scores.dat",
              "score every network allowed over the same nodes and output the scores to scores.dat"},
         }},
        {"Search Models Options\n",
         {
             {"-search-models", "do a task to search for the best network model"},
             {"-search-models-name name", "the name of the task (default: Task-n)"},
             {"-search-models-network-name network", "the network to start the search from (default: the previous network)"},
             {"-search-models-file search.dat", "output the search path to file search.dat"},
             {"-search-models-random-restarts n", "the number of random restarts (default: 0)"},
             {"-search-models-jitter-restarts n", "the number of jitter restarts after each search (default: 0)"},
         }},
        {"Average Networks Options\n",
         {
             {"-average-networks", "do a task to calculate an average network"},
             {"-average-networks-name name", "the name of the task (default: Task-n)"},
             {"-average-networks-network-name network",
              "the network to average, replaced by the average network (default: the previous network)"},
             {"-average-networks-file average.dat", "output the strength and direction of every edge to file average.dat"},
             {"-average-networks-igraph-file-prefix prefix", "output R code to plot the average network to file prefix.R"},
             {"-average-networks-threshold x", "keep the edges with a strength above x (default: estimated)"},
             {"-average-networks-bootstraps n", "the number of bootstrap iterations (default: 100)"},
             {"-average-networks-random-restarts n", "the number of random restarts of each search (default: 0)"},
             {"-average-networks-jitter-restarts n", "the number of jitter restarts of each search (default: 0)"},
             {"-average-networks-likelihood-file scores.dat", "output the score of each bootstrap network to file scores.dat"},
             {"-average-networks-use-score-method", "weight every possible network by its score instead of bootstrapping"},
             {"-average-networks-use-weight-method", "count each bootstrap edge by its chi-square significance"},
             {"-average-networks-job i t", "run only the share of job i of t jobs of the bootstraps, into the job file"},
             {"-average-networks-job-file job.dat", "output the bootstrap results of the job to file job.dat"},
             {"-average-networks-merge-files j1.dat j2.dat ...",
              "read the bootstrap results of every job from the job files instead of bootstrapping"},
         }},
        {"Impute Network Data Options\n",
         {
             {"-impute-network-data", "do a task to impute the missing data of a network"},
             {"-impute-network-data-name name", "the name of the task (default: Task-n)"},
             {"-impute-network-data-network-name network",
              "the network whose data are imputed (default: the previous network)"},
             {"-impute-network-data-min-non-missing-edges x",
              "the minimum percentage of non-missing edges (or singleton nodes) to impute an individual (default: 0)"},
             {"-impute-network-data-complete-training", "draw the training samples from the individuals without missing data"},
             {"-impute-network-data-random-training",
              "draw the training samples from all individuals, missing values filled at random"},
             {"-impute-network-data-random-restarts n", "the number of random restarts of each fit (default: 0)"},
             {"-impute-network-data-jitter-restarts n", "the number of jitter restarts of each fit (default: 0)"},
             {"-impute-network-data-start-indiv a", "the first individual to impute (default: the first)"},
             {"-impute-network-data-end-indiv b", "the last individual to impute (default: the last)"},
             {"-impute-network-data-job i t", "impute job i of t jobs, each a share of the individuals"},
         }},
        {"Estimate Recall and Precision Before and After Data Imputation Options\n",
         {
             {"-impute-estimate-recall-precision",
              "do a task to estimate the recall and precision before and after data imputation"},
             {"-impute-estimate-recall-precision-name name", "the name of the task (default: Task-n)"},
             {"-impute-estimate-recall-precision-network-name network",
              "the network of the real data (default: the previous network)"},
             {"-impute-estimate-recall-precision-random-restarts n",
              "the number of random restarts of each search (default: 0)"},
             {"-impute-estimate-recall-precision-jitter-restarts n",
              "the number of jitter restarts of each search (default: 0)"},
             {"-impute-estimate-recall-precision-skip-imputation", "skip the estimates after data imputation"},
             {"-impute-estimate-recall-precision-iterations n", "the number of iterations to average over (default: 1)"},
         }},
        {"Calculate Recall and Precision\n",
         {
             {"-calculate-recall-precision", "do a task to calculate the recall and precision of a network"},
             {"-calculate-recall-precision-name name", "the name of the task (default: Task-n)"},
             {"-calculate-recall-precision-network-name network",
              "the network to compare with the true network (default: the previous network)"},
             {"-calculate-recall-precision-true-network-name network", "the true network (required)"},
             {"-calculate-recall-precision-file results.dat",
              "output the recall and precision (as percentages) to file results.dat"},
         },
         false},
        {"Simulate Network Data Options\n",
         {
             {"-simulate-network-data", "do a task to simulate network data"},
             {"-simulate-network-data-name name",
              "the name of the task, also the name of the simulation network (default: Task-n)"},
             {"-simulate-network-data-network-name network",
              "the network to simulate data from (default: the previous network)"},
             {"-simulate-network-data-no-sims n", "the number of individuals to simulate (default: 100)"},
             {"-simulate-network-data-parameter-file params.dat",
              "simulate from the network and parameters in params.dat (a bnlearn posteriors file)"},
             {"-simulate-network-data-whitelist-file whitelist.dat",
              "a white list applied to the simulation network after the draws"},
             {"-simulate-network-data-blacklist-file blacklist.dat",
              "a black list applied to the simulation network after the draws"},
             {"-simulate-network-data-imaginary-sample-size x",
              "the imaginary sample size of the simulation network (default: 10)"},
             {"-simulate-network-data-score score",
              "the score of a network from params.dat: loglike, BIC, AIC, cost or BICprob (default: BIC)"},
             {"-simulate-network-data-score-fix fix",
              "the score fix of a network from params.dat: none, average or skip (default: none)"},
         }},
        {"Markov Blanket Options\n",
         {
             {"-markov-blanket", "do a task to calculate the Markov blanket of a node"},
             {"-markov-blanket-name name", "the name of the task, also the name of the blanket network (default: Task-n)"},
             {"-markov-blanket-network-name network", "the network of the node (default: the previous network)"},
             {"-markov-blanket-node-name node", "the node whose Markov blanket is calculated (required)"},
         }},
        {"Output Network Options\n",
         {
             {"-output-network", "do a task to output a network"},
             {"-output-network-name name", "the name of the task (default: Task-n)"},
             {"-output-network-network-name network", "the network to output (default: the previous network)"},
             {"-output-network-file network.dat",
              "output the network as a node and edge list (default: network.dat, without an igraph prefix)"},
             {"-output-network-file2 structure.dat", "output the structure string of the network to file structure.dat"},
             {"-output-network-igraph-file-prefix prefix",
              "output igraph files prefix-nodes.dat, prefix-edges.dat and R code prefix-plot.R"},
             {"-output-network-equivalent-networks-file equiv.dat", "output the list of equivalent networks to file equiv.dat"},
             {"-output-network-node-data-file-prefix prefix",
              "output the node data to files prefix-discrete.dat, prefix-cts.dat and SNP files"},
             {"-output-network-node-data-bed-file", "output the SNP node data as binary files prefix.bed, prefix.bim, prefix.fam"},
             {"-output-network-node-data-start-indiv a", "the first individual to output node data of (default: the first)"},
             {"-output-network-node-data-end-indiv b", "the last individual to output node data of (default: the last)"},
             {"-output-network-node-data-job i t", "output the node data of job i of t jobs, each a share of the individuals"},
         }},
        {"Output Priors Options\n",
         {
             {"-output-priors", "do a task to output the priors of a network"},
             {"-output-priors-name name", "the name of the task (default: Task-n)"},
             {"-output-priors-network-name network", "the network to use (default: the previous network)"},
             {"-output-priors-file priors.dat", "output the priors to file priors.dat (default: priors.dat)"},
         }},
        {"Output Posteriors Options\n",
         {
             {"-output-posteriors", "do a task to output the posteriors of a network"},
             {"-output-posteriors-name name", "the name of the task (default: Task-n)"},
             {"-output-posteriors-network-name network", "the network to use (default: the previous network)"},
             {"-output-posteriors-file posteriors.dat",
              "output the posteriors to file posteriors.dat (default: posteriors.dat)"},
         }},
    };
    // Handing out a reference avoids copying all the sections and their lines. It stays valid
    // after the return because the object has static storage; with an ordinary local variable it
    // would dangle.
    return sections;
}

}  // namespace

// Returns the complete text, ready for the caller to write to whichever channel it likes. Each
// call fills a string of its own and only reads the table, so calls do not affect one another and
// the result may be changed freely.
std::string usageText() {
    // The first line end closes "Usage:", and the tab sets the command in below it. The two line
    // ends at the close finish the command line and leave an empty line before the first heading.
    std::string out = "Usage:\n\t ./tarnwick [options] parameterfile.txt\n\n";
    // Taken by reference, since a section owns a vector and a copy would allocate all its lines
    // again on every round.
    for (const UsageSection& section : usageSections()) {
        // Starts again from 0 in each section, so that each has a column of its own. The longest
        // entry of the general options has 13 characters and that of the priors options has 35;
        // with one width for the whole text, the short options would stand far from their
        // descriptions.
        std::size_t width = 0;
        // This needs a pass of its own before anything is padded, because the longest option can
        // stand anywhere in the section and the first line already depends on it. std::max wants
        // both arguments of one type, which is why width is a std::size_t like the result of
        // size().
        for (const UsageLine& line : section.lines) width = std::max(width, line.option.size());
        // The heading takes no part in the width, so even a long one, such as that of the recall
        // and precision estimates, does not move the column below it.
        out += section.heading;
        // Goes over the same lines as the width pass, which is what guarantees that no option here
        // is longer than width.
        for (const UsageLine& line : section.lines) {
            // Sets the option in below its heading, which starts at the left edge. The indent is
            // the same for every line, so the width can leave it out.
            out += "  ";
            // The characters are copied into the result, which therefore does not depend on the
            // table once it is returned.
            out += line.option;
            // Fills up to one space past the longest option. With a width of 13 from "-log
            // file.log", that option gets 13 + 1 - 13 = 1 space and "-so" gets 13 + 1 - 3 = 11, so
            // both markers begin after 16 characters, indent included. The subtraction is
            // unsigned: it cannot wrap because width is at least the size of every option in the
            // section, but a width taken from other lines could turn it into a huge count.
            out.append(width + 1 - line.option.size(), ' ');
            // The space before the marker comes from the padding and the one after it from this
            // text, so neither belongs in the table entries.
            out += "-- ";
            // Comes last and is not padded, so its length has no effect on the other lines. It is
            // not wrapped either: a long description simply makes a long line.
            out += line.description;
            // Added after every line, the last of a section included, so that whatever follows, a
            // blank line or the next heading, begins at the left edge.
            out += '\n';
        }
        // The last option line is already ended, so this one character makes an empty line. Only
        // "Calculate Recall and Precision" switches it off, and the heading "Simulate Network Data
        // Options" therefore follows its last option directly. The final section keeps it on.
        if (section.blankAfter) out += '\n';
    }
    // The text thus ends with an empty line, and a caller need not add a line end. Returning the
    // local string by value moves it or builds it in place, without copying the characters.
    return out;
}

}  // namespace tarnwick
