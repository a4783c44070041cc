/*
 * Stores one job's share of a bootstrap run as text and puts the shares of several jobs together
 * again. Writer and reader must agree word for word: the reader takes the lines in the written
 * order and stops the run at the first that does not fit. jobRange ties the sides together, since
 * a file's range is recomputed from its job number on reading. The merge requires the same run
 * header in each file and places the bootstraps by number, so the order of the file names does not
 * affect the result.
 */
#include "analyses/bootstrap_job_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"

namespace tarnwick {

namespace {

// Compared as a whole on reading, so a change to this text makes existing job files unreadable.
const char* const kFirstLine = "tarnwick average networks job file 1";

// Without a precision, %a prints a double exactly; 1.5 may come out as 0x1.8p+0, which strtod in
// number() turns back into the same value.
std::string hex(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

// Serves both the file and the message about a wrong run. The labels and their order must match
// the list in readBootstrapJobFile, and the method must be a single word because the line is split
// at blanks.
std::string headerLine(const BootstrapRunHeader& run) {
    return cat("bootstraps ", run.bootstraps, " seed ", run.seed, " method ", run.method, " random-restarts ",
               run.randomRestarts, " jitter-restarts ", run.jitterRestarts, " individuals ", run.individuals);
}

// Reading, with the file and line in every complaint.
class JobReader {
public:
    explicit JobReader(const std::string& fileName) : fileName_(fileName) {
        if (!reader_.open(fileName)) fatalError(cat("Cannot read average network job file: ", fileName, "!"));
    }
    [[noreturn]] void bad(const std::string& what) const {
        fatalError(cat("Average network job file ", fileName_, ", line ", reader_.lineNumber(), ": ", what, "!"));
    }
    std::string line() {
        std::string_view l;
        if (!reader_.nextLine(l)) {
            if (reader_.failed()) fatalError(cat("Cannot read average network job file: ", fileName_, "!"));
            bad("the file ends too soon");
        }
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        return std::string(l);
    }
    // Uses up a line if there is one, so it has to be the last read.
    bool atEnd() {
        std::string_view l;
        return !reader_.nextLine(l);
    }
    // The words of a line: each label followed by its value; returns the values.
    std::vector<std::string> labelled(const std::string& text, const std::vector<std::string>& labels) {
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // One value per label is required, so a missing or extra word fails here, before words is
        // indexed below.
        if (words.size() != 2 * labels.size()) bad(cat("expected \"", labels[0], " ...\" with ", labels.size(), " labelled values"));
        std::vector<std::string> values;
        for (size_t k = 0; k < labels.size(); ++k) {
            if (words[2 * k] != labels[k]) bad(cat("expected \"", labels[k], "\" but found \"", words[2 * k], "\""));
            values.push_back(words[2 * k + 1]);
        }
        return values;
    }
    unsigned long long count(const std::string& text, unsigned long long max) {
        if (text.empty() || text.size() > 20) bad(cat("\"", text, "\" is not a whole number"));
        unsigned long long v = 0;
        for (char c : text) {
            if (c < '0' || c > '9') bad(cat("\"", text, "\" is not a whole number"));
            // Tests before multiplying, so v cannot overflow. With max 4294967295 and v =
            // 429496729, a digit 5 passes since (max - 5) / 10 is 429496729, while a digit 6 gives
            // 429496728 and is refused. max must be at least 9, or the subtraction could wrap.
            if (v > (max - static_cast<unsigned>(c - '0')) / 10) bad(cat("\"", text, "\" is too large"));
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        return v;
    }
    double number(const std::string& text) {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so it must have reached the end of
        // the text; "1.5x" is refused.
        if (text.empty() || end != text.c_str() + text.size()) bad(cat("\"", text, "\" is not a number"));
        return v;
    }

private:
    std::string fileName_;
    LineReader reader_;
};

}  // namespace

// A job starts one after the previous job's last, so the shares neither overlap nor leave gaps: 10
// bootstraps over 4 jobs give 1-2, 3-5, 6-7 and 8-10. The 64-bit product keeps large counts from
// overflowing; job and jobs must be at least 1.
void jobRange(unsigned bootstraps, unsigned job, unsigned jobs, unsigned& first, unsigned& last) {
    const uint64_t b = bootstraps;
    first = static_cast<unsigned>(b * (job - 1) / jobs) + 1;
    last = static_cast<unsigned>(b * job / jobs);
}

void writeBootstrapJobFile(const std::string& fileName, const BootstrapJob& job) {
    std::string text = cat(kFirstLine, "\n", headerLine(job.run), "\n");
    text += cat("job ", job.job, " jobs ", job.jobs, " first ", job.first, " last ", job.last, "\n");
    for (const JobBootstrap& b : job.bootstraps) {
        text += cat("bootstrap ", b.bootstrap, " score ", hex(b.score), " state ", b.finalRandomState, " edges ",
                    b.edges.size(), "\n");
        // The key already holds the two names with a tab between them, so the line has four
        // fields. Edges must come in key order, or the reader refuses the file.
        for (const EdgeShare& e : b.edges) text += cat(e.key, "\t", hex(e.strength), "\t", hex(e.direction), "\n");
    }
    text += "end\n";
    writeWholeFile(fileName, text);
}

BootstrapJob readBootstrapJobFile(const std::string& fileName) {
    JobReader in(fileName);
    BootstrapJob job;
    if (in.line() != kFirstLine) in.bad("this is not an average network job file");
    auto v = in.labelled(in.line(), {"bootstraps", "seed", "method", "random-restarts", "jitter-restarts", "individuals"});
    BootstrapRunHeader& run = job.run;
    run.bootstraps = static_cast<unsigned>(in.count(v[0], UINT32_MAX));
    run.seed = static_cast<uint32_t>(in.count(v[1], UINT32_MAX));
    run.method = v[2];
    if (run.method != "bootstrapping" && run.method != "weighted") in.bad(cat("unknown method \"", run.method, "\""));
    run.randomRestarts = static_cast<unsigned>(in.count(v[3], UINT32_MAX));
    run.jitterRestarts = static_cast<unsigned>(in.count(v[4], UINT32_MAX));
    run.individuals = static_cast<size_t>(in.count(v[5], SIZE_MAX));

    v = in.labelled(in.line(), {"job", "jobs", "first", "last"});
    job.job = static_cast<unsigned>(in.count(v[0], UINT32_MAX));
    job.jobs = static_cast<unsigned>(in.count(v[1], UINT32_MAX));
    job.first = static_cast<unsigned>(in.count(v[2], UINT32_MAX));
    job.last = static_cast<unsigned>(in.count(v[3], UINT32_MAX));
    unsigned first = 0, last = 0;
    // Has to precede jobRange, which divides by jobs and subtracts 1 from job.
    if (job.jobs == 0 || job.job == 0 || job.job > job.jobs) in.bad("the job number is not from 1 to the job total");
    jobRange(run.bootstraps, job.job, job.jobs, first, last);
    if (first != job.first || last != job.last) in.bad("the bootstraps are not the share of that job");

    for (unsigned expected = job.first; expected <= job.last; ++expected) {
        v = in.labelled(in.line(), {"bootstrap", "score", "state", "edges"});
        JobBootstrap b;
        b.bootstrap = static_cast<unsigned>(in.count(v[0], UINT32_MAX));
        if (b.bootstrap != expected) in.bad(cat("expected bootstrap ", expected));
        b.score = in.number(v[1]);
        b.finalRandomState = static_cast<uint32_t>(in.count(v[2], UINT32_MAX));
        const size_t edges = static_cast<size_t>(in.count(v[3], 1u << 30));
        for (size_t e = 0; e < edges; ++e) {
            const std::string text = in.line();
            std::vector<std::string> fields;
            // Splits at each tab and keeps empty fields, so an empty name is noticed below instead
            // of shifting the fields after it.
            for (size_t from = 0;;) {
                const size_t tab = text.find('\t', from);
                fields.push_back(text.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || !(fields[0] < fields[1]))
                in.bad("expected an edge: two names in order and two numbers, separated by tabs");
            EdgeShare share;
            share.key = fields[0] + "\t" + fields[1];
            share.strength = in.number(fields[2]);
            share.direction = in.number(fields[3]);
            // Strictly ascending, so a repeated edge is refused too.
            if (!b.edges.empty() && !(b.edges.back().key < share.key)) in.bad("the edges are not in key order");
            b.edges.push_back(std::move(share));
        }
        job.bootstraps.push_back(std::move(b));
    }
    if (in.line() != "end") in.bad("expected \"end\"");
    if (!in.atEnd()) in.bad("there is more after \"end\"");
    return job;
}

std::vector<JobBootstrap> mergeBootstrapJobs(const std::vector<std::string>& fileNames, const BootstrapRunHeader& run) {
    std::vector<JobBootstrap> all(run.bootstraps);
    std::vector<std::string> from(run.bootstraps);
    for (const std::string& fileName : fileNames) {
        BootstrapJob job = readBootstrapJobFile(fileName);
        // Must come before the indexing below: with an equal header, the job range checked on
        // reading lies within 1 .. run.bootstraps, the size of both vectors.
        if (!(job.run == run))
            fatalError(cat("Average network job file ", fileName, " belongs to another run: it has \"",
                           headerLine(job.run), "\", this run has \"", headerLine(run), "\"!"));
        for (JobBootstrap& b : job.bootstraps) {
            // An empty name marks a bootstrap that no file has supplied yet.
            std::string& source = from[b.bootstrap - 1];
            if (!source.empty())
                fatalError(cat("Bootstrap ", b.bootstrap, " is in two average network job files: ", source, " and ",
                               fileName, "!"));
            source = fileName;
            all[b.bootstrap - 1] = std::move(b);
        }
    }
    for (unsigned k = 0; k < run.bootstraps; ++k)
        if (from[k].empty()) fatalError(cat("Bootstrap ", k + 1, " is in none of the average network job files!"));
    return all;
}

}  // namespace tarnwick
