#pragma once

// The time budgets of a school's old computer, on one of its cores: each benchmark that has
// one reports it as the counter "bound_ms" beside its time, and scripts/bench sets the
// median of its runs against it.

#include <benchmark/benchmark.h>

namespace bench_support {

inline constexpr double kListFrameMs = 4;     // a full-screen frame of a list screen
inline constexpr double kScreenFrameMs = 8;   // any other frame (one refresh at 120 Hz)
inline constexpr double kFeedRefreshMs = 8;   // reply, parse, cache, first page, cells
inline constexpr double kChatOpenMs = 15;     // a chat of 10,000 cached messages opened
inline constexpr double kFirstScreenMs = 16;  // a list's first screen from its cached reply
inline constexpr double kTextFirstScreenMs = 200;  // any text, however long, on its first screen
inline constexpr double kNoticedPauseMs = 100;  // the main thread held once: a pause a person notices

inline void reportBound(benchmark::State& state, double ms) { state.counters["bound_ms"] = ms; }

}  // namespace bench_support
