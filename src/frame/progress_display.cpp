/*
 * Draws a one-line progress report on standard error and redraws it in place as work is counted. A
 * display that claims lineOwner holds the line until finish(); one made meanwhile only counts.
 * update and advance change an atomic count and redraw when the interval has passed, while
 * beforeOutput wipes the line ahead of printed text so that the two don't mix. The state of the
 * line is shared by all displays and guarded by lineMutex.
 */
#include "frame/progress_display.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "frame/output.hpp"

namespace tarnwick {

namespace {

// The terminal line belongs to one display at a time; the mutex guards it,
// the pointer to that display and the width of what is drawn.
std::mutex lineMutex;
const ProgressDisplay* lineOwner = nullptr;
std::atomic<bool> lineOwned{false};   // lineOwner != nullptr, read without the lock
size_t drawnWidth = 0;
bool standardOutputIsTerminal = false;
bool terminalMidLine = false;         // printed text left a line unfinished

void writeToTerminal(std::string_view text) {
    while (!text.empty()) {
        // A write may take only part of the text, so the loop sends the rest; an error other than
        // an interruption gives up silently.
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void eraseLine() {
    if (drawnWidth == 0) return;
    std::string blank = "\r";
    blank.append(drawnWidth, ' ');
    blank += '\r';
    writeToTerminal(blank);
    drawnWidth = 0;
}

// Draws the line over the previous one, cut to the terminal's width so that
// it never wraps (a wrapped line cannot be redrawn with a carriage return).
void drawLine(std::string line) {
    if (terminalMidLine) return;
    std::fflush(stdout);   // what was printed before stays before the line
    // One column stays free, as filling the last one can make a terminal wrap.
    const size_t width = terminalColumns() - 1;
    if (line.size() > width) line.resize(width);
    std::string text = "\r" + line;
    // A shorter line would leave the old tail on screen: going from 40 to 37 characters adds 3
    // blanks, then writes the line again to put the cursor at its end.
    if (line.size() < drawnWidth) {
        text.append(drawnWidth - line.size(), ' ');
        text += "\r" + line;
    }
    writeToTerminal(text);
    drawnWidth = line.size();
}

int64_t ticks(std::chrono::steady_clock::time_point t) { return t.time_since_epoch().count(); }

std::string formatDuration(double seconds) {
    // Rounding comes before the choice of unit, so 59.6 gives 1m00s, not 60s; 3725 gives 1h02m.
    const long long s = std::llround(std::max(0.0, seconds));
    auto twoDigits = [](long long v) {
        std::string digits = std::to_string(v);
        if (digits.size() < 2) digits.insert(digits.begin(), '0');
        return digits;
    };
    if (s < 60) return std::to_string(s) + "s";
    if (s < 3600) return std::to_string(s / 60) + "m" + twoDigits(s % 60) + "s";
    return std::to_string(s / 3600) + "h" + twoDigits(s / 60 % 60) + "m";
}

}  // namespace

std::string progressLine(const std::string& label, uint64_t done, uint64_t total, double elapsedSeconds) {
    std::string line = label + ": " + std::to_string(done) + " of " + std::to_string(total) + ", elapsed " +
                       formatDuration(elapsedSeconds);
    // The rest is assumed to go at the average pace so far: 25 of 100 done in 10 s leaves 10 * 75
    // / 25 = 30 s.
    if (done > 0 && done < total)
        line += ", about " + formatDuration(elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done)) +
                " left";
    return line;
}

ProgressDisplay::ProgressDisplay(std::string label, uint64_t total, std::chrono::milliseconds redrawInterval)
    : label_(std::move(label)),
      total_(total),
      interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(redrawInterval)),
      start_(std::chrono::steady_clock::now()) {
    if (!processState().screenOutput || !::isatty(STDERR_FILENO)) return;
    std::lock_guard lock(lineMutex);
    if (lineOwner != nullptr) return;
    lineOwner = this;
    lineOwned = true;
    standardOutputIsTerminal = ::isatty(STDOUT_FILENO);
    terminalMidLine = false;
    shown_ = true;
    nextDraw_ = ticks(start_ + interval_);
    drawLine(progressLine(label_, 0, total_, 0));
}

ProgressDisplay::~ProgressDisplay() { finish(); }

void ProgressDisplay::update(uint64_t done) {
    uint64_t previous = done_.load(std::memory_order_relaxed);
    // Keeps the largest count reported: a late 30 after 40 changes nothing. A failed exchange
    // reloads previous, so the test is made afresh.
    while (done > previous && !done_.compare_exchange_weak(previous, done, std::memory_order_relaxed)) {
    }
    if (shown_.load(std::memory_order_relaxed)) redrawIfDue();
}

void ProgressDisplay::advance(uint64_t items) {
    done_.fetch_add(items, std::memory_order_relaxed);
    if (shown_.load(std::memory_order_relaxed)) redrawIfDue();
}

void ProgressDisplay::redrawIfDue() {
    const auto now = std::chrono::steady_clock::now();
    if (ticks(now) < nextDraw_.load(std::memory_order_relaxed)) return;
    // A thread that finds the line busy skips this redraw instead of waiting. shown_ is tested
    // again under the lock because finish() may have run since the caller's test.
    std::unique_lock lock(lineMutex, std::try_to_lock);
    if (!lock.owns_lock() || lineOwner != this || !shown_) return;
    nextDraw_.store(ticks(now + interval_), std::memory_order_relaxed);
    drawLine(progressLine(label_, done(), total_, std::chrono::duration<double>(now - start_).count()));
}

void ProgressDisplay::finish() {
    // The exchange lets a single call do the erasing, so the destructor may follow an explicit
    // finish().
    if (!shown_.exchange(false)) return;
    std::lock_guard lock(lineMutex);
    eraseLine();
    lineOwner = nullptr;
    lineOwned = false;
}

void ProgressDisplay::beforeOutput(std::string_view text, bool toStandardOutput) {
    if (!lineOwned.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(lineMutex);
    eraseLine();
    // Text for a standard output that is not a terminal leaves the cursor where it was, so the
    // flag keeps its value.
    if (!text.empty() && (!toStandardOutput || standardOutputIsTerminal)) terminalMidLine = text.back() != '\n';
}

}  // namespace tarnwick
