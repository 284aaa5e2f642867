#include "game/language/GunLanguagesTable.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/text/Format.h"
#include "engine/messages/Messages.h"
#include "engine/store/SettingsStore.h"
#include "engine/text/ArabicShaping.h"
#include "engine/ui/Canvas.h"
#include "game/base/GunConsts.h"
#include "game/base/GunGameLog.h"
#include "game/language/DeviceLanguage.h"
#include "game/language/LanguageGrid.h"
#include "game/resource/GunResourceManager.h"

ENGINE_COMPONENT(GunLanguagesTable);

// Shared between the live list and the snapshot in Raise, so the removed flag reaches a round of
// calls already under way.
struct LanguageChangeEvent::Token::Entry {
    uint64_t id;
    LanguageChangeHandler handler;
    bool removed = false;
};

// Assigning over a token first unsubscribes the handler it held. The self-check keeps a self-move
// from dropping its own subscription.
LanguageChangeEvent::Token& LanguageChangeEvent::Token::operator=(Token&& o) noexcept {
    if (this != &o) {
        Reset();
        list_ = std::move(o.list_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void LanguageChangeEvent::Token::Reset() {
    // The token holds the list weakly: once the event is gone, or for a token already reset, there
    // is nothing to remove.
    if (auto list = list_.lock()) {
        auto it = std::find_if(list->begin(), list->end(), [&](const auto& e) { return e->id == id_; });
        if (it != list->end()) {
            (*it)->removed = true;
            list->erase(it);
        }
    }
    list_.reset();
    id_ = 0;
}

LanguageChangeEvent::Token LanguageChangeEvent::Add(LanguageChangeHandler handler) {
    const uint64_t id = nextId_++;
    list_->push_back(std::make_shared<Token::Entry>(Token::Entry{id, std::move(handler)}));
    return Token(list_, id);
}

void LanguageChangeEvent::Raise() {
    // Handlers may add or remove listeners while they run, so a copy is walked. One added during
    // the round waits for the next Raise; one removed is skipped by its flag.
    const auto snapshot = *list_;
    for (const auto& entry : snapshot)
        if (!entry->removed) entry->handler();
}

namespace {

std::function<std::string()>& ChosenLanguageSource() {
    static std::function<std::string()> source;
    return source;
}

std::string DeviceLanguageForTable() {
    std::string device = DeviceLanguageName();
    return device == "Chinese" ? "ChineseSimplified" : device;
}

// The search resumes behind the inserted text, so a replacement containing the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::string WithLineBreaks(std::string text) {
    // Table cells spell a line break as a backslash followed by the letter n; here the pair
    // becomes one newline character.
    ReplaceAll(text, "\\n", "\n");
    return text;
}

// Arabic translators write placeholders with their own digits ("{٠}"); the formatter reads
// ASCII ones. Only digits that open a placeholder are touched, never digits of the text.
std::string AsciiPlaceholders(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inIndex = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Arabic-Indic digits take two bytes in UTF-8, 0xD9 and then 0xA0 to 0xA9. The bytes D9 A3
        // give '0' + 3, so "{٣}" becomes "{3}". The continue leaves inIndex set, so further digits
        // of the same index are converted too.
        if (inIndex && c == 0xD9 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0xA0 && d <= 0xA9) {  // U+0660..U+0669
                out += static_cast<char>('0' + (d - 0xA0));
                ++i;
                continue;
            }
        }
        out += text[i];
        // Any character other than a digit ends the index, so in "{0:٥}" the digit after the colon
        // stays as written.
        inIndex = c == '{' || (inIndex && c >= '0' && c <= '9');
    }
    return out;
}

}  // namespace

void GunLanguagesTable::SetChosenLanguageSource(std::function<std::string()> source) {
    ChosenLanguageSource() = std::move(source);
}

std::string GunLanguagesTable::ChosenLanguage() {
    // An installed source decides alone, even with an empty answer; Load then turns to the device
    // language.
    if (const auto& source = ChosenLanguageSource()) return source();
    // The same answer the profile gives: the stored choice as is, else the device language when
    // the table offers it, else English.
    std::string stored = engine::SettingsStore::Current().GetString("Language");
    if (!stored.empty()) return stored;
    std::string device = DeviceLanguageForTable();
    // Asking Exists first keeps this static query from creating the table merely to read its list.
    if (Exists()) {
        const auto& list = Instance()->supportedList;
        if (std::find(list.begin(), list.end(), device) != list.end()) return device;
    }
    return "English";
}

void GunLanguagesTable::OnAwake() {
    GunGameLog::Debug("Language Manager Construct");
}

void GunLanguagesTable::InitLanguage() {
    // The empty language id makes Load use the player's choice.
    Initialize(TableName(), "");
}

void GunLanguagesTable::Initialize(std::string_view name, std::string_view langID) {
    localizedText.clear();
    unshapedText_.clear();
    supportedList.clear();
    supportedListShow.clear();
    const auto text =
        GunResourceManager::Instance()->LoadText(GunConsts::ResTables + "/" + std::string(name));
    const auto grid = text ? LanguageGrid::Parse(*text) : std::nullopt;
    if (grid) {
        Load(*grid, langID);
    } else {
        GunGameLog::Error("Language table " + std::string(name) +
                          " is missing or has fewer than three lines");
        currentLanguage_ = defaultLanguage;
    }
    // Set after a failed load as well: Name then gives readable keys instead of raw ones.
    loaded_ = true;
    // Screens of a right-to-left language stand mirrored before their labels change.
    engine::Canvas::SetLayoutRightToLeft(IsRightToLeft(currentLanguage_));
    // With no listeners, as on a load before any screen has subscribed, the message is not posted
    // either.
    if (OnLanguageChange.Count() > 0) {
        OnLanguageChange.Raise();
        engine::Messages::Post("LanguagleChangeUI", this, 0);
    }
}

void GunLanguagesTable::Load(const LanguageGrid& grid, std::string_view langID) {
    auto trimmed = [](const std::string* cell) {
        if (!cell) return std::string();
        const size_t a = cell->find_first_not_of(' ');
        return a == std::string::npos ? std::string() : cell->substr(a, cell->find_last_not_of(' ') - a + 1);
    };
    // Stays at the first column when no header equals defaultKey.
    int keyColumn = 0;
    std::vector<int> languageColumns;  // the grid column of supportedList[i]
    for (int c = 0; c < grid.columns(); ++c) {
        std::string id = trimmed(grid.Cell(c, 0));
        if (id.empty()) continue;
        if (id == defaultKey) {
            keyColumn = c;
            continue;
        }
        // The three lists grow together, so one index serves them all. Columns without a header
        // are skipped: with a key column, a blank one, then English and Arabic, languageColumns
        // holds 2 and 3.
        supportedList.push_back(std::move(id));
        supportedListShow.push_back(trimmed(grid.Cell(c, 1)));
        languageColumns.push_back(c);
    }

    std::string lang(langID);
    // Has to follow the header loop, because ChosenLanguage may check the device language against
    // supportedList.
    if (lang.empty()) lang = ChosenLanguage();
    if (lang.empty()) lang = DeviceLanguageForTable();
    auto columnOf = [&](std::string_view id) {
        auto it = std::find(supportedList.begin(), supportedList.end(), id);
        return it == supportedList.end() ? -1
                                         : languageColumns[static_cast<size_t>(it - supportedList.begin())];
    };
    int column = columnOf(lang);
    // If the default language has no column either, column stays -1 and every row is skipped
    // below, leaving the table empty.
    if (column < 0) {
        lang = defaultLanguage;
        column = columnOf(lang);
    }
    currentLanguage_ = lang;
    const int fallbackColumn = columnOf(defaultLanguage);
    const bool arabic = lang == "Arabic";

    // Starts at 1 although that row holds the display names: it loads as a text like the others if
    // its key cell is filled.
    for (int row = 1; row < grid.rows(); ++row) {
        const std::string* keyCell = grid.Cell(keyColumn, row);
        if (!keyCell || keyCell->empty()) continue;
        const std::string* cell = column >= 0 ? grid.Cell(column, row) : nullptr;
        bool translated = cell && !cell->empty();
        if (!translated) {
            GunGameLog::Error("第" + std::to_string(column) + "语种这一行有问题" + std::to_string(row) + "2");
            // A line the translators have not reached yet reads in English rather than as a key.
            cell = fallbackColumn >= 0 ? grid.Cell(fallbackColumn, row) : nullptr;
            if (!cell || cell->empty()) continue;
        }
        // The first row with a key wins; later ones are only logged.
        if (localizedText.contains(*keyCell)) {
            GunGameLog::Error("重复：" + *keyCell);
            continue;
        }
        std::string value = WithLineBreaks(*cell);
        // A line that fell back to the default language is neither shaped nor kept unshaped, so
        // NameArgs finds it through Name.
        if (arabic && translated) {
            unshapedText_.emplace(*keyCell, value);
            value = engine::text::ShapeArabic(value);
        }
        localizedText.emplace(*keyCell, std::move(value));
    }
}

std::string GunLanguagesTable::Name(std::string_view key) const {
    if (!loaded_) return std::string(key);
    if (auto it = localizedText.find(key); it != localizedText.end()) return it->second;
    // A missing key still gives something to show: "play_now" reads "play now".
    std::string readable(key);
    std::replace(readable.begin(), readable.end(), '_', ' ');
    return readable;
}

std::string GunLanguagesTable::NameArgs(std::string_view key,
                                        std::span<const engine::text::FormatArg> datas) const {
    // Arabic letters change form with their neighbours, so the arguments are put in first and the
    // whole sentence is shaped afterwards.
    if (currentLanguage_ == "Arabic") {
        if (auto it = unshapedText_.find(key); it != unshapedText_.end())
            return engine::text::ShapeArabic(engine::text::FormatArgs(AsciiPlaceholders(it->second), datas));
    }
    return engine::text::FormatArgs(Name(key), datas);
}

bool GunLanguagesTable::IsRightToLeft(std::string_view language) {
    return language == "Arabic";
}

std::string GunLanguagesTable::GetLanguageStr() const {
    // Reports the chosen language, not currentLanguage_, which can differ after Initialize was
    // given an explicit id. The result is empty when the table does not offer the choice.
    const std::string lang = ChosenLanguage();
    auto it = std::find(supportedList.begin(), supportedList.end(), lang);
    return it == supportedList.end() ? std::string()
                                     : supportedListShow[static_cast<size_t>(it - supportedList.begin())];
}

std::string GunLanguagesTable::Decimal(double value, int places) const {
    std::string text = engine::text::Format("{0:N" + std::to_string(std::clamp(places, 0, 6)) + "}", value);
    // N groups thousands with ","; the game's figures here stay below a thousand, so only the
    // decimal mark is the language's.
    const auto mark = localizedText.find(std::string_view("format_decimal"));
    if (mark == localizedText.end() || mark->second.empty()) return text;
    if (auto dot = text.rfind('.'); dot != std::string::npos) text.replace(dot, 1, mark->second);
    return text;
}

std::string GunLanguagesTable::Percent(int value) const {
    const auto it = localizedText.find(std::string_view("format_percent"));
    if (it == localizedText.end() || it->second.find("{0}") == std::string::npos)
        return std::to_string(value) + "%";
    return engine::text::Format(it->second, value);
}
