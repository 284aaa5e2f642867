// The figure every whole-run benchmark prints from its samples: the p-th quantile (p from 0 to 1)
// by the nearest rank below, so 0.5 is the median (the lower middle of an even count) and 1 the
// largest; 0 for no samples. Header-only; any thread.
#pragma once
#include <algorithm>
#include <vector>

namespace bench {

inline double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const double at = static_cast<double>(samples.size() - 1) * std::clamp(p, 0.0, 1.0);
    return samples[static_cast<size_t>(at)];
}

}  // namespace bench
