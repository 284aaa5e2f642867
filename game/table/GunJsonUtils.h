// Turns a JSON array of objects into records by field name, through the same column tables and
// cell conversions as the tab-separated tables (beat maps are read this way). Static; the text
// forms touch nothing shared and may run on any thread, the resource forms main thread only.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Resources.h"
#include "game/base/GunGameLog.h"
#include "game/table/TableParser.h"

class GunJsonUtils {
public:
    // Each object's members as (name, cell text): numbers in their shortest text, booleans as
    // 1 or 0; null, nested arrays and objects are left out. Nothing when the text is not an
    // array of objects.
    using ObjectCells = std::vector<std::pair<std::string, std::string>>;
    static std::optional<std::vector<ObjectCells>> ReadObjects(std::string_view json);

    // Nothing (and the reason logged) when the text is no array of objects or a value does not
    // convert to its field; members without a field are ignored.
    template <class T>
    static std::optional<std::vector<T>> ParseJsonList(std::string_view json, std::string_view name);

    // The text resource "datas/" + jsonName shipped with the game; empty when missing or broken.
    template <class T>
    static std::vector<T> LoadLocalJsonToList(std::string_view jsonName) {
        const auto asset = engine::Resources::LoadText("datas/" + std::string(jsonName));
        if (!asset) return {};
        return ParseJsonList<T>(asset->text, jsonName).value_or(std::vector<T>{});
    }
};

template <class T>
std::optional<std::vector<T>> GunJsonUtils::ParseJsonList(std::string_view json, std::string_view name) {
    const auto objects = ReadObjects(json);
    if (!objects) {
        GunGameLog::Error("json list " + std::string(name) + ": not an array of objects");
        return std::nullopt;
    }
    std::vector<T> items;
    items.reserve(objects->size());
    for (size_t i = 0; i < objects->size(); ++i) {
        T record{};
        for (const auto& [member, cell] : (*objects)[i]) {
            for (const TableField<T>& field : T::Fields()) {
                if (field.name != member) continue;
                try {
                    TableParser::ParsePropertyValue(record, field, cell);
                } catch (const std::exception& e) {
                    GunGameLog::Error("json list {0}: item {1} field {2}: {3}", name, static_cast<int>(i),
                                      member, e.what());
                    return std::nullopt;
                }
                break;
            }
        }
        items.push_back(std::move(record));
    }
    return items;
}
