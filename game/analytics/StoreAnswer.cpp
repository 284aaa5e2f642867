/*
 * Turns the text of a store's refusal into a number and sorts that number into "the rows are at
 * fault" or not. StoreExceptionCode yields the number, or nothing when none can be read, and
 * RowsDoNotFit looks it up in a fixed list.
 */
#include "game/analytics/StoreAnswer.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

std::optional<int> Number(std::string_view text) {
    int code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    // Text after the digits is accepted here: "117, e" gives 117. A value too large for int gives
    // none.
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return code;
}

}  // namespace

std::optional<int> StoreExceptionCode(std::string_view codeField, std::string_view body) {
    // A given field decides alone: if it is not a number the answer is none, and the body is not
    // tried.
    if (!codeField.empty()) return Number(codeField);
    constexpr std::string_view kHead = "Code: ";
    if (!body.starts_with(kHead)) return std::nullopt;
    body.remove_prefix(kHead.size());
    const auto code = Number(body);
    // The number ends the field: "Code: 117," or "Code: 117." and the message after it.
    const size_t digits = body.find_first_not_of("0123456789");
    // A body that ends in digits is refused, since it may have been cut inside the number. "Code:
    // -5," fails too, as '-' is the first non-digit.
    if (!code || digits == std::string_view::npos || (body[digits] != ',' && body[digits] != '.'))
        return std::nullopt;
    return code;
}

bool RowsDoNotFit(int code) {
    static const int kCodes[] = {
        6,    // CANNOT_PARSE_TEXT
        16,   // NO_SUCH_COLUMN_IN_TABLE
        25,   // CANNOT_PARSE_ESCAPE_SEQUENCE
        26,   // CANNOT_PARSE_QUOTED_STRING
        27,   // CANNOT_PARSE_INPUT_ASSERTION_FAILED
        38,   // CANNOT_PARSE_DATE
        41,   // CANNOT_PARSE_DATETIME
        53,   // TYPE_MISMATCH
        60,   // UNKNOWN_TABLE
        62,   // SYNTAX_ERROR
        70,   // CANNOT_CONVERT_TYPE
        72,   // CANNOT_PARSE_NUMBER
        73,   // UNKNOWN_FORMAT
        81,   // UNKNOWN_DATABASE
        117,  // INCORRECT_DATA
        130,  // CANNOT_READ_ARRAY_FROM_TEXT
    };
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}
