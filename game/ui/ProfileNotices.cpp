/*
 * Turns store notices and the result of opening the store into closures that show a tip. Queue
 * tries to show them at once, and the Render hook tries again on later frames until the language
 * table and canvas exist. Install reads the current store, so that store must be there first;
 * Uninstall undoes the listener, the queue and the hook.
 */
#include "game/ui/ProfileNotices.h"

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "game/language/GunLanguagesTable.h"
#include "game/ui/GunTipWindow.h"

namespace {

using Notice = engine::SettingsStore::Notice;
using Outcome = engine::store::Recovery::Outcome;

std::vector<std::function<void()>>& Waiting() {
    // Allocated once and not freed, so no static destructor takes the list away at exit.
    static auto* tips = new std::vector<std::function<void()>>;
    return *tips;
}
int g_hook = -1;

void ShowWaiting() {
    if (Waiting().empty()) return;
    if (!GunLanguagesTable::Exists() || !GunLanguagesTable::Instance()->IsLoaded()) return;
    if (!engine::GameObject::Find("Canvas_High")) return;
    // The list is emptied before any tip runs, so one that queues another does not change the
    // vector being walked.
    auto tips = std::move(Waiting());
    Waiting().clear();
    for (auto& show : tips) show();
}

void Queue(std::function<void()> show) {
    Waiting().push_back(std::move(show));
    ShowWaiting();
}

void OnNotice(Notice notice, const engine::SettingsStore&) {
    switch (notice) {
        case Notice::WritesFailing:
            Queue([] { GunTipWindow::Show("progress_save_later"); });
            break;
        case Notice::WritesSaved:
            Queue([] { GunTipWindow::Show("progress_saved"); });
            break;
        case Notice::Damaged:
            Queue([] { GunTipWindow::Show("progress_damaged"); });
            break;
    }
}

}  // namespace

void ProfileNotices::Install() {
    engine::SettingsStore::SetNoticeListener(OnNotice);
    const engine::store::Recovery& found = engine::SettingsStore::Current().recovery();
    if (found.outcome == Outcome::Restored) Queue([] { GunTipWindow::Show("progress_restored"); });
    if (found.outcome == Outcome::StartedFresh) {
        // Copies the path as text because the closure may run much later; the language lookup
        // waits until then too.
        Queue([kept = found.keptAs.string()] {
            GunTipWindow::ShowText(GunLanguagesTable::Instance()->Name("progress_reset", kept));
        });
    }
    // A second Install adds no second hook; -1 stands for none.
    if (g_hook < 0)
        g_hook =
            engine::Engine::Instance().AddHook(engine::FrameStage::Render, "profile notices", ShowWaiting);
}

void ProfileNotices::Uninstall() {
    engine::SettingsStore::SetNoticeListener(nullptr);
    Waiting().clear();
    if (g_hook >= 0) engine::Engine::Instance().RemoveHook(g_hook);
    g_hook = -1;
}
