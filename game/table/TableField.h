// The column table a record type hands to the parser in place of reflection: each entry binds a
// header name to a member and says how its cells convert. A record lists its entries once, in
// declaration order, next to its fields. Immutable; any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// An enumeration column: reads an enumerator name (or its decimal value) into the member.
template <class T>
struct TableEnumMember {
    std::string_view typeName;
    bool (*parse)(std::string_view cell, int& out);
    void (*store)(T& record, int value);
};

template <class T>
struct TableField {
    using Member = std::variant<int32_t T::*, uint8_t T::*, float T::*, double T::*, std::string T::*,
                                TableEnumMember<T>>;
    std::string_view name;
    Member member;

    // The type name the error lines report ("Int32", "Single", "String", ...).
    std::string_view TypeName() const {
        switch (member.index()) {
            case 0:
                return "Int32";
            case 1:
                return "Byte";
            case 2:
                return "Single";
            case 3:
                return "Double";
            case 4:
                return "String";
            default:
                return std::get<5>(member).typeName;
        }
    }
};

template <class T>
using TableFields = std::vector<TableField<T>>;
