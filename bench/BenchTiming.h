#pragma once

// Timing helpers shared by the benchmarks: the median of repeated measurements, and the time
// one piece of work takes.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds taken by `work`.
template <typename Work> double timeMs(Work&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
