// What the event store's refusals say, as the events endpoint passes them on to the game (and as
// the events tool meets them). ClickHouse names a failure by its exception code: in the
// X-ClickHouse-Exception-Code field of servers that send it, and in every version at the head of
// the body ("Code: 117, e.displayText() = ..." in Debian's 18.16, "Code: 117. DB::Exception: ..."
// later). The code, never the message after it, tells one failure from another. Pure functions;
// any thread.
#pragma once
#include <optional>
#include <string_view>

// The exception code of a store's answer: the field when given, else the body's head; none for an
// answer the store did not write (nginx's own pages, a proxy's).
std::optional<int> StoreExceptionCode(std::string_view codeField, std::string_view body);

// Whether the code says the rows or the table are wrong (a row that does not parse, an unknown
// column or table): the same rows sent again can only be refused again.
bool RowsDoNotFit(int code);

// The store's codes the tools tell apart.
inline constexpr int kStoreReadonly = 164;  // READONLY: the user may not write or set settings
