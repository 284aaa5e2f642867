/*
 * Flattens JSON objects into pairs of name and cell text, the form ParseJsonList needs to feed
 * them to the same converter as table cells.
 */
#include "game/table/GunJsonUtils.h"

#include <nlohmann/json.hpp>

#include "engine/text/Culture.h"

std::optional<std::vector<GunJsonUtils::ObjectCells>> GunJsonUtils::ReadObjects(std::string_view json) {
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    std::vector<ObjectCells> objects;
    objects.reserve(doc.size());
    for (const nlohmann::json& item : doc) {
        // One element that is no object rejects the whole list, including the objects already
        // read.
        if (!item.is_object()) return std::nullopt;
        ObjectCells cells;
        // For {"a": 5, "b": true, "c": null} the cells are a as "5" and b as "1", with no cell for
        // c.
        for (const auto& [key, value] : item.items()) {
            if (value.is_string())
                cells.emplace_back(key, value.get<std::string>());
            else if (value.is_number_integer())
                cells.emplace_back(key, value.dump());
            else if (value.is_number_float())
                cells.emplace_back(key, engine::text::DoubleToString(value.get<double>()));
            else if (value.is_boolean())
                cells.emplace_back(key, value.get<bool>() ? "1" : "0");
        }
        objects.push_back(std::move(cells));
    }
    return objects;
}
