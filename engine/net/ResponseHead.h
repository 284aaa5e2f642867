// How a response head is read off libcurl's header callback, one line at a time: a status line
// starts a fresh set of fields (after a redirect or a 100 Continue), "name: value" lines are kept
// under their lower-case name, and the blank line ends the head. The network thread uses it for
// every response; pure functions, any thread.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace engine::http {

enum class HeadLine { Status, Field, End, Other };

// The key a field is kept under: its name in lower case, as HTTP names match whatever their case.
std::string FieldKey(std::string_view name);

// Takes one header line as libcurl hands it over (its CR LF included) into `fields`.
HeadLine TakeHeadLine(std::string_view line, std::map<std::string, std::string>& fields);

// Whether the head that just ended is the one whose body follows: neither an interim 1xx nor a
// redirect, which libcurl follows.
bool IsFinalHead(long responseCode);

}  // namespace engine::http
