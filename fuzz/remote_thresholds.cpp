// The remote revenue threshold file, as the configuration server (or anything in between) may
// send it. Whatever arrives, the reader either accepts a table whose every list has five or more
// decimal numbers, or rejects it whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/analytics/RevenueHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RevenueHelper::Thresholds out;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (RevenueHelper::ToDouble(text, out, error)) {
        for (const auto& [country, list] : out)
            if (list.size() < 5) std::abort();
    } else if (!out.empty()) {
        std::abort();  // a rejected file must leave the table untouched
    }
    return 0;
}
