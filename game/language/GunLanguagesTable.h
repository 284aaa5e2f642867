// Every text the player reads, by key, in the current language: loads one language column of
// the "Languages" table, lists the languages with their own names, and tells live labels to
// refresh after each (re)load. A persistent singleton component; main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/text/Format.h"
#include "game/base/MonoSingleton.h"

using LanguageChangeHandler = std::function<void()>;

// The table's change event. Adding returns a token; letting the token go removes the handler,
// also from inside a handler while the event is being raised.
class LanguageChangeEvent {
public:
    class Token {
    public:
        Token() = default;
        Token(Token&& o) noexcept : list_(std::move(o.list_)), id_(std::exchange(o.id_, 0)) {}
        Token& operator=(Token&& o) noexcept;
        ~Token() { Reset(); }
        void Reset();
        explicit operator bool() const { return id_ != 0; }

    private:
        friend class LanguageChangeEvent;
        struct Entry;
        Token(std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list, uint64_t id)
            : list_(std::move(list)), id_(id) {}
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list_;
        uint64_t id_ = 0;
    };

    [[nodiscard]] Token Add(LanguageChangeHandler handler);
    int Count() const { return static_cast<int>(list_->size()); }
    // Calls the handlers present when it starts; one removed meanwhile is skipped.
    void Raise();

private:
    std::shared_ptr<std::vector<std::shared_ptr<Token::Entry>>> list_ =
        std::make_shared<std::vector<std::shared_ptr<Token::Entry>>>();
    uint64_t nextId_ = 1;
};

class GunLanguagesTable : public MonoSingleton<GunLanguagesTable> {
public:
    std::map<std::string, std::string, std::less<>> localizedText;  // key → text, current language
    std::vector<std::string> supportedList;                         // language ids, column order
    std::vector<std::string> supportedListShow;                     // their own names, same order
    std::string defaultLanguage = "English";
    std::string defaultKey = "Key";
    LanguageChangeEvent OnLanguageChange;

    static std::string TableName() { return "Languages"; }

    // Loads the player's language from the "Languages" table.
    void InitLanguage();
    // (Re)loads table `name` for `langID`, or for the player's language when `langID` is empty.
    void Initialize(std::string_view name, std::string_view langID);

    // The text for `key`. Before the first load: the key itself. A key the table lacks: the key
    // with every "_" shown as a space.
    std::string Name(std::string_view key) const;
    // The text as a composite format ("{0}", "{1:D2}") filled with `datas`.
    std::string NameArgs(std::string_view key, std::span<const engine::text::FormatArg> datas) const;
    template <class A, class... Rest>
    std::string Name(std::string_view key, const A& a, const Rest&... rest) const {
        const engine::text::FormatArg list[] = {engine::text::FormatArg(a), engine::text::FormatArg(rest)...};
        return NameArgs(key, std::span<const engine::text::FormatArg>(list, 1 + sizeof...(Rest)));
    }
    std::string GetItem(std::string_view key) const { return Name(key); }
    // Numbers written by the current language's own rules (its rows "format_decimal", the mark
    // between whole and fraction, and "format_percent", the pattern of a percentage): "1,5" and
    // "100 %" in French, "1.5" and "100%" in English.
    std::string Decimal(double value, int places) const;
    std::string Percent(int value) const;
    const std::map<std::string, std::string, std::less<>>& GetAllItem() const { return localizedText; }
    const std::vector<std::string>& SupportedList() const { return supportedList; }
    // The own name of the player's language, or "" when the table does not list it.
    std::string GetLanguageStr() const;
    // Languages read from the right, whose screens stand mirrored (Arabic).
    static bool IsRightToLeft(std::string_view language);

    // The language whose column is loaded ("" before the first load).
    const std::string& CurrentLanguage() const { return currentLanguage_; }
    bool IsLoaded() const { return loaded_; }

    // Which language the player chose. The profile installs its `GunGameData::Language` getter
    // here; until it does, the stored "Language" setting is read, then the device language.
    static void SetChosenLanguageSource(std::function<std::string()> source);
    static std::string ChosenLanguage();

protected:
    void OnAwake() override;

private:
    void Load(const class LanguageGrid& grid, std::string_view langID);

    std::string currentLanguage_;
    bool loaded_ = false;
    // Arabic texts before shaping: a formatted text is shaped after its arguments are in, so
    // numbers and names land where a reader of Arabic expects them.
    std::map<std::string, std::string, std::less<>> unshapedText_;
};

// Marks a language key kept in a variable, so the key check of the content tests finds it:
// `const char* tip = LangKey("Not Enough Coins");`.
constexpr std::string_view LangKey(std::string_view key) {
    return key;
}
