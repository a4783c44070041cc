#pragma once
// A one-line progress display on the terminal for long runs:
// "<label>: <done> of <total>, elapsed 1m05s, about 2m10s left".
//
// Shown only when standard error is a terminal and -so is not given; else it
// writes nothing. It writes to standard error only, never to standard output
// or the log, so outputs stay byte-exact. Drawn when made, redrawn in place
// with a carriage return at most once per interval, erased by finish() or the
// destructor. update() and advance() are safe from any thread and cheap (an
// atomic count and a clock check). Output on either channel erases the line
// first; the next update redraws it (once the output has ended its line).
// One display at a time: a second one made while one is shown stays silent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// The text of the line: "Bootstraps: 3 of 10, elapsed 1m05s, about 2m32s
// left" (no estimate before the first item is done, none after the last).
std::string progressLine(const std::string& label, uint64_t done, uint64_t total, double elapsedSeconds);

class ProgressDisplay {
public:
    ProgressDisplay(std::string label, uint64_t total,
                    std::chrono::milliseconds redrawInterval = std::chrono::milliseconds(250));
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Sets the count of items done (a smaller count than one already set is ignored).
    void update(uint64_t done);
    // Adds to the count of items done: for workers that each finish items.
    void advance(uint64_t items = 1);
    // Erases the line; later updates draw nothing.
    void finish();

    bool shown() const { return shown_.load(std::memory_order_relaxed); }
    // Counted whether shown or not.
    uint64_t done() const { return done_.load(std::memory_order_relaxed); }

    // Called by the output channels before they write the text (to standard
    // output or to standard error): erases the line being shown, if any.
    static void beforeOutput(std::string_view text, bool toStandardOutput);

private:
    void redrawIfDue();

    std::string label_;
    uint64_t total_;
    std::chrono::steady_clock::duration interval_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> shown_{false};
    std::atomic<uint64_t> done_{0};
    std::atomic<int64_t> nextDraw_{0};   // steady-clock ticks
};

}  // namespace tarnwick
