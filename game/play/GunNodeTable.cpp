#include "game/play/GunNodeTable.h"

#include <memory>

#include "engine/core/Log.h"
#include "game/base/GunConsts.h"
#include "game/beatmap/NodeTableData.h"
#include "game/data/GunGameData.h"
#include "game/resource/GunResourceManager.h"
#include "game/table/GunJsonUtils.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunTipWindow.h"

NodeData GunNodeTable::ToNodeData(const NodeTableData& row) {
    NodeData node;
    node.index = row.Index;
    node.type = static_cast<eBlockType>(row.type);
    node.posX = row.x;
    if (node.type == eBlockType::Long) {
        node.startTime = row.time;
        node.endTime = row.p;
        node.time = (row.time + row.p) * 0.5f;
    } else {
        node.time = row.time;
    }
    return node;
}

void GunNodeTable::GetNodeData(const std::string& config, OnLoad onload) {
    list.clear();
    engine::Log::Debug("SongEntity.getSongData config=" + config);
    if (const SongData* song = GunSongTable::Instance()->GetDataBySongId(GunGameData::LastSongPlayId())) {
        speed = song->speed;
    }
    const std::string path = GunConsts::GetNotePath(config);
    const int serial = ++loadSerial_;
    // The check of a freshly read file parses it; its rows are kept so they are not parsed twice.
    auto checked = std::make_shared<std::optional<std::vector<NodeTableData>>>();
    GunResourceManager::Instance()->LoadText(
        path,
        [this, serial, path, checked, onload = std::move(onload)](const std::optional<std::string>& text,
                                                                  const std::optional<std::string>& error) {
            if (serial != loadSerial_) return;  // a newer load owns the list now
            std::optional<std::vector<NodeTableData>> rows = std::move(*checked);
            if (text && !rows) rows = GunJsonUtils::ParseJsonList<NodeTableData>(*text, path);
            if (!rows || rows->empty()) {
                GunTipWindow::Show("Songs not ready");
                if (onload)
                    onload(nullptr,
                           error.value_or(text ? "beat map unreadable: " + path : "no beat map: " + path));
                return;
            }
            list.reserve(rows->size());
            for (const NodeTableData& row : *rows) list.push_back(ToNodeData(row));
            if (onload) onload(&list, error.value_or(std::string()));
        },
        nullptr,
        // A beat map that does not parse, or has no entry, is as good as missing: a cached copy
        // of it is fetched again before the song is given up.
        [path, checked](const std::string& text) -> std::optional<std::string> {
            *checked = GunJsonUtils::ParseJsonList<NodeTableData>(text, path);
            if (!*checked) return "not a beat map";
            if ((*checked)->empty()) return "a beat map without entries";
            return std::nullopt;
        });
}
