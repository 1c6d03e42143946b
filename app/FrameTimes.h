#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

// The time each frame of the display cycle took (layout, draw and present), in
// milliseconds, and what is printed of them when the app quits: the count, the median, the
// 99th percentile, the longest and a histogram in buckets of milliseconds.
class FrameTimes {
public:
    void add(double ms) { times_.push_back(ms); }
    // Keeps what a start is measured by: the first frame of the run, however many are cleared.
    void clear() { times_.clear(); }
    // When the first frame of the run was on the screen, in nanoseconds of the system
    // clock (Unix time), so that a launcher can tell how long its start took; 0 until then.
    void noteFirstFrame(long long unixNs) {
        if (!firstFrameUnixNs_) firstFrameUnixNs_ = unixNs;
    }
    long long firstFrameUnixNs() const { return firstFrameUnixNs_; }
    size_t count() const { return times_.size(); }

    // The smallest recorded time that `percent` of the frames do not exceed (nearest rank);
    // 0 when there are none.
    double percentile(double percent) const;
    double max() const;
    // The lower edges of the buckets after the first (which starts at 0); the last bucket
    // holds everything from the last edge up.
    static const std::vector<double>& bucketEdges();
    // How many frames fell in each bucket: bucketEdges().size() + 1 counts.
    std::vector<size_t> histogram() const;
    // The summary line, then one line a bucket with its count and a bar, then when the
    // first frame was presented ("first frame at UNIX_NS").
    void print(std::ostream& out, const std::string& title = "frame times") const;

private:
    std::vector<double> times_;
    long long firstFrameUnixNs_ = 0;
};
