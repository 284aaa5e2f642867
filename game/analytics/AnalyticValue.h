// One property value of an analytics event and an ordered property list. The services keep the
// order in which a screen wrote the entries, so the list is a vector, not a map. A null value
// exists because callers can hand one over; the event service refuses events carrying it.
// Plain values; any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/base/AdType.h"

class AnalyticValue {
public:
    using Storage = std::variant<std::monostate, int32_t, int64_t, double, float, bool, std::string, AdType>;

    AnalyticValue() = default;
    AnalyticValue(std::nullptr_t) {}
    AnalyticValue(int v) : v_(int32_t(v)) {}
    AnalyticValue(long v) : v_(int64_t(v)) {}
    AnalyticValue(long long v) : v_(int64_t(v)) {}
    AnalyticValue(double v) : v_(v) {}
    AnalyticValue(float v) : v_(v) {}
    AnalyticValue(bool v) : v_(v) {}
    AnalyticValue(const char* v) : v_(std::string(v ? v : "")) {}
    AnalyticValue(std::string_view v) : v_(std::string(v)) {}
    AnalyticValue(std::string v) : v_(std::move(v)) {}
    AnalyticValue(AdType v) : v_(v) {}

    const Storage& storage() const { return v_; }
    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    // The value as text the way the services print it: 5, 0.012, True/False, "FreeRevive".
    std::string ToText() const;
    bool operator==(const AnalyticValue&) const = default;

private:
    Storage v_;
};

using AnalyticProps = std::vector<std::pair<std::string, AnalyticValue>>;
