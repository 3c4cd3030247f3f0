// The program's one clock for durations: milliseconds that never jump with the wall clock.
#pragma once

namespace bk {

// Milliseconds of a monotonic clock, with sub-millisecond precision. Only differences mean
// anything; the start is arbitrary.
double MonotonicMs();

}  // namespace bk
