// Finds the language keys that code, templates and tables name, so a test can insist the
// language table holds every one of them. The patterns code must use for a key to be seen:
//   <table>->Name("key" ...), .Name("key" ...), ->GetItem("key"), ->ChangeKey("key"),
//   GunTipWindow::Show("key") or GunTipWindow::Instance()->Show("key"), LangKey("key");
// templates: a "GunLocalizationText" component's "key", or, when it has none, the "text" of
// a text component on the same object; tables: every cell of a "des" column.
// ScanUnkeyedLabels finds the template labels that would reach the player as they are written:
// a text with words in it and no GunLocalizationText beside it. Figures and marks ("x0", "+25",
// "03/03", "X") and empty texts (filled in by code) are not words.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace lang_test {

struct KeyUse {
    std::string key;
    std::string where;  // file, for the failure message
};

std::vector<KeyUse> ScanCode(const std::filesystem::path& root);
std::vector<KeyUse> ScanTemplates(const std::filesystem::path& root);
std::vector<KeyUse> ScanTables(const std::filesystem::path& folder);
// `key` holds the label's text, `where` the template and the object's path in it.
std::vector<KeyUse> ScanUnkeyedLabels(const std::filesystem::path& root);

}  // namespace lang_test
