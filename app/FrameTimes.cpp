/*
 * Works out nearest-rank percentiles and bucket counts from the recorded times and prints both as
 * text. Results are computed anew on each call, the percentile on a sorted copy, so the recording
 * order is kept.
 */
#include "FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

double FrameTimes::percentile(double percent) const {
    if (times_.empty()) return 0;
    std::vector<double> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    // With 10 times, percent 99 gives ceil(9.9) = 10, the largest. Percent 0 gives rank 0, which
    // is raised to 1 below so that the index stays in range.
    const double rank = std::ceil(std::clamp(percent, 0.0, 100.0) * double(sorted.size()) / 100.0);
    return sorted[size_t(std::max(1.0, rank)) - 1];
}

double FrameTimes::max() const { return times_.empty() ? 0 : *std::max_element(times_.begin(), times_.end()); }

const std::vector<double>& FrameTimes::bucketEdges() {
    // Finer below 8 ms, where a frame of a list should stay; 16.7 ms is one refresh at 60 Hz.
    static const std::vector<double> edges = {1, 2, 3, 4, 6, 8, 12, 16.7, 33.3};
    return edges;
}

std::vector<size_t> FrameTimes::histogram() const {
    const auto& edges = bucketEdges();
    std::vector<size_t> counts(edges.size() + 1, 0);
    // A time equal to an edge goes to the bucket that starts there: 0.5 gives index 0, 1.0 gives 1
    // and 40 gives 9, the last.
    for (double t : times_) ++counts[size_t(std::upper_bound(edges.begin(), edges.end(), t) - edges.begin())];
    return counts;
}

void FrameTimes::print(std::ostream& out, const std::string& title) const {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %zu frames, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", title.c_str(),
                  count(), percentile(50), percentile(99), max());
    out << line;
    const auto counts = histogram();
    const auto& edges = bucketEdges();
    const size_t most = std::max<size_t>(1, *std::max_element(counts.begin(), counts.end()));
    for (size_t i = 0; i < counts.size(); ++i) {
        char range[40];
        if (i < edges.size())
            std::snprintf(range, sizeof range, "%5.1f - %5.1f ms", i ? edges[i - 1] : 0.0, edges[i]);
        else
            std::snprintf(range, sizeof range, "%5.1f ms and up ", edges.back());
        // Rounds up so that a single frame still shows a mark: 1 against a fullest bucket of 100
        // gives (40 + 99) / 100 = 1.
        const std::string bar((counts[i] * 40 + most - 1) / most, '#');
        std::snprintf(line, sizeof line, "  %s %6zu %s\n", range, counts[i], bar.c_str());
        out << line;
    }
    if (firstFrameUnixNs_) out << "first frame at " << firstFrameUnixNs_ << " ns\n";
}
