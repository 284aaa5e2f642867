// A small language table put straight into the resource cache, and helpers shared by the
// language tests.
#pragma once
#include <string>
#include <string_view>

#include "game/language/GunLanguagesTable.h"
#include "game/resource/GunResourceManager.h"
#include "tests/support/Harness.h"

namespace lang_test {

inline std::string U8(std::u8string_view s) {
    return std::string(s.begin(), s.end());
}

// Puts `text` into the cache as the table "Tables/<name>".
inline void PutTable(std::string_view text, std::string_view name = "Languages") {
    GunResourceManager::Instance()
        ->loadedTexts[GunResourceManager::StoredName("Tables/" + std::string(name) + ".txt")] =
        std::string(text);
}

// Four languages; French lacks one cell in the middle of a line, German the end of another.
inline const std::string kSmallTable =
    U8(u8"header line nobody reads\n"
       u8"Key\tEnglish\tFrench\tGerman\tArabic\n"
       u8"language_name\tEnglish\tFrançais\tDeutsch\tالعربية\n"
       u8"hello\tHello\tBonjour\tHallo\tمرحبا\n"
       u8"two_lines\tFirst\\nSecond\tPremier\\nSecond\tErste\\nZweite\tلا\\nب\n"
       u8"level_n\tLevel {0}\tNiveau {0}\tStufe {0}\tمستوى {٠}\n"
       u8"pair\t{0} of {1}\t{0} sur {1}\t{0} von {1}\t{١} ب {٠}\n"
       u8"no_french\tOnly English\t\tNur Deutsch\tب\n"
       u8"no_german\tStill English\tToujours\n"
       u8"dup\tFirst one\tPremier\tErste\tب\n"
       u8"dup\tSecond one\tDeuxième\tZweite\tب\n"
       u8"quoted\tSay \"\"hi\"\"\tDis \"\"salut\"\"\tSag \"\"hallo\"\"\tب\n");

class LanguageTest : public testing_support::EngineTest {
protected:
    GunLanguagesTable* Load(std::string_view lang, const std::string& text = kSmallTable) {
        PutTable(text);
        auto* table = GunLanguagesTable::Instance();
        table->Initialize("Languages", lang);
        return table;
    }
};

}  // namespace lang_test
