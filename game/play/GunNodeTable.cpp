#include "game/play/GunNodeTable.h"

#include "engine/core/Log.h"
#include "game/data/GunGameData.h"
#include "game/play/NodeTableData.h"
#include "game/resource/GunConsts.h"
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
    engine::Log::Info("SongEntity.getSongData config=" + config);
    if (const SongData* song = GunSongTable::Instance()->GetDataBySongId(GunGameData::LastSongPlayId())) {
        speed = song->speed;
    }
    const std::string path = GunConsts::GetNotePath(config);
    const int serial = ++loadSerial_;
    GunResourceManager::Instance()->LoadText(
        path,
        [this, serial, path, onload = std::move(onload)](const std::optional<std::string>& text,
                                                         const std::optional<std::string>& error) {
            if (serial != loadSerial_) return;  // a newer load owns the list now
            std::optional<std::vector<NodeTableData>> rows;
            if (text) rows = GunJsonUtils::ParseJsonList<NodeTableData>(*text, path);
            if (!rows) {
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
        nullptr);
}
