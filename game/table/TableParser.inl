#pragma once
// Template bodies of TableParser; included by TableParser.h only.
#include <string>
#include <type_traits>

#include "game/resource/GunResourceManager.h"

template <class T>
std::optional<std::vector<T>> TableParser::Parse(std::string_view name) {
    const auto text = GunResourceManager::Instance()->LoadText("Tables/" + std::string(name));
    if (!text) {
        LogTooShort(name);
        return std::nullopt;
    }
    return ParseText<T>(*text, name);
}

template <class T>
std::optional<std::vector<T>> TableParser::ParseText(std::string_view text, std::string_view name) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() <= 2) {
        LogTooShort(name);
        return std::nullopt;
    }
    const PropertyInfos<T> infos = GetPropertyInfos<T>(lines[0]);
    std::vector<T> items;
    items.reserve(lines.size() - 1);
    try {
        for (size_t i = 1; i < lines.size(); ++i)
            items.push_back(ParseObject<T>(lines, static_cast<int>(i), infos));
    } catch (...) {
        LogRowFailure(name);
        throw;
    }
    return items;
}

template <class T>
TableParser::PropertyInfos<T> TableParser::GetPropertyInfos(std::string_view memberLine) {
    PropertyInfos<T> infos;
    const std::vector<std::string> names = ParseLine(memberLine);
    const TableFields<T>& fields = T::Fields();
    for (size_t k = 0; k < names.size(); ++k) {
        for (const TableField<T>& field : fields) {
            if (field.name == names[k]) {
                infos[static_cast<int>(k)] = &field;
                break;
            }
        }
    }
    return infos;
}

template <class T>
T TableParser::ParseObject(const std::vector<std::string_view>& lines, int idx,
                           const PropertyInfos<T>& propertyInfos) {
    T record{};
    const std::vector<std::string_view> cells = SplitCells(lines[static_cast<size_t>(idx)]);
    for (const auto& [column, field] : propertyInfos) {
        if (column >= static_cast<int>(cells.size())) continue;
        const std::string_view cell = cells[static_cast<size_t>(column)];
        if (cell.empty()) continue;
        try {
            ParsePropertyValue(record, *field, cell);
        } catch (const std::exception& e) {
            LogCellFailure(e, idx + 1, column + 1, field->name, field->TypeName(), cell);
            throw;
        }
    }
    return record;
}

template <class T>
void TableParser::ParsePropertyValue(T& obj, const TableField<T>& fieldInfo, std::string_view valueStr) {
    std::visit(
        [&](const auto& member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (std::is_same_v<M, int32_t T::*>) {
                obj.*member = ToInt32(valueStr);
            } else if constexpr (std::is_same_v<M, uint8_t T::*>) {
                obj.*member = ToByte(valueStr);
            } else if constexpr (std::is_same_v<M, float T::*>) {
                obj.*member = ToFloat(valueStr);
            } else if constexpr (std::is_same_v<M, double T::*>) {
                obj.*member = ToDouble(valueStr);
            } else if constexpr (std::is_same_v<M, std::string T::*>) {
                obj.*member = ToText(valueStr);
            } else {
                int value = 0;
                if (!member.parse(valueStr, value))
                    throw TableFormatError("'" + std::string(valueStr) + "' is not a value of " +
                                           std::string(member.typeName));
                member.store(obj, value);
            }
        },
        fieldInfo.member);
}
