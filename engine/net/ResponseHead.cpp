/*
 * Sorts header lines by kind and gathers the fields under lower-case keys, so what is left at the
 * end belongs to the latest head.
 */
#include "engine/net/ResponseHead.h"

#include <cctype>

#include "engine/text/Ascii.h"

namespace engine::http {

namespace {
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}
}  // namespace

std::string FieldKey(std::string_view name) {
    return text::AsciiLower(name);
}

HeadLine TakeHeadLine(std::string_view line, std::map<std::string, std::string>& fields) {
    if (line.starts_with("HTTP/")) {
        fields.clear();
        return HeadLine::Status;
    }
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Only the first colon splits, so a value may contain others. A repeated name overwrites
        // the earlier value.
        fields[FieldKey(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
        return HeadLine::Field;
    }
    return Trim(line).empty() ? HeadLine::End : HeadLine::Other;
}

// Code 0, from a transfer without a status, is not final either.
bool IsFinalHead(long responseCode) {
    return responseCode >= 200 && !(responseCode >= 300 && responseCode < 400);
}

}  // namespace engine::http
