/*
 * Turns a value of whichever stored type into text by visiting the variant, for log lines and for
 * event parameters that are not sent as numbers; null becomes an empty string.
 */
#include "game/analytics/AnalyticValue.h"

#include "engine/text/Culture.h"

std::string AnalyticValue::ToText() const {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return engine::text::DoubleToString(v); }
        std::string operator()(float v) const { return engine::text::FloatToString(v); }
        // Needs its own overload, as std::to_string would give "1" or "0".
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(AdType v) const { return std::string(AdTypeName(v)); }
    };
    return std::visit(Visitor{}, v_);
}
