// The en-US culture the game runs under: number text, short dates (M/d/yyyy) and parsing them
// back, and shortest round-trip text of floats. Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"

namespace engine::text {

// Shortest text that reads back as the same value: 37.5 → "37.5", 40 → "40", 1e-05 → "1E-05".
std::string FloatToString(float value);
std::string DoubleToString(double value);
// DoubleToString's text appended to `out`; no allocation while `out` has room.
void AppendDouble(std::string& out, double value);

// "N" with `decimals`: digit groups and a fixed number of decimals, halves rounded away from
// zero (1234.5 with 2 → "1,234.50").
std::string FormatNumber(double value, int decimals);
// "F" with `decimals`: the same without digit groups.
std::string FormatFixed(double value, int decimals);

// "M/d/yyyy", e.g. "1/1/2000".
std::string ToShortDateString(DateTime date);
// Reads "M/d/yyyy" (a time after a blank is ignored); false for anything else.
bool TryParseShortDate(std::string_view text, DateTime& out);

// Integers as int.Parse reads them: optional blanks around, optional sign, decimal digits only.
bool TryParseInt(std::string_view text, int32_t& out);
bool TryParseInt64(std::string_view text, int64_t& out);
// Numbers with "." decimals, "," digit groups, an optional exponent; blanks around allowed.
bool TryParseDouble(std::string_view text, double& out);
bool TryParseFloat(std::string_view text, float& out);

}  // namespace engine::text
