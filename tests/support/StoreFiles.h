// Looking at, writing and damaging the stores' SQLite files from outside the stores, the way a
// crash, a bad disk or a bad copy would: the rows as they are on disk, a page or the header
// overwritten, the file cut short. Test code only; main thread.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

// Every key with its value as text, read straight from the file with a connection of its own
// (the store's memory plays no part). Empty when the file has no store table.
std::map<std::string, std::string> StoredRows(const std::filesystem::path& file);

// Overwrites page `page` (1 = the first) with garbage.
void DamagePage(const std::filesystem::path& file, int page);
// Overwrites the first 100 bytes, where SQLite keeps the file's header.
void DamageHeader(const std::filesystem::path& file);
// Cuts the file to `keep` of its length.
void Truncate(const std::filesystem::path& file, double keep);
// Runs `sql` (any number of statements) on the file, made when missing; throws on a refusal. For
// files as an older build left them.
void ExecSql(const std::filesystem::path& file, const std::string& sql);

}  // namespace testing_support
