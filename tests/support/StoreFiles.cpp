/*
 * Reads and changes SQLite files through a connection opened and closed within each call, and
 * damages them with plain file writes that bypass SQLite. Page and header damage differ only in
 * offset and length and share one in-place write. A failed read gives an empty or partial map,
 * while refused SQL throws.
 */
#include "tests/support/StoreFiles.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace testing_support {
namespace {

void Overwrite(const std::filesystem::path& file, std::streamoff at, size_t bytes) {
    // Opening for both in and out keeps the rest of the file and fails on a missing one; out alone
    // would empty it.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + file.string());
    std::vector<char> junk(bytes);
    for (size_t i = 0; i < bytes; ++i) junk[i] = static_cast<char>((i * 131 + 7) ^ 0x5a);
    f.seekp(at);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace

std::map<std::string, std::string> StoredRows(const std::filesystem::path& file) {
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    // Without the create flag, a missing file gives an empty map instead of a new database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            rows[k ? k : ""] = v ? v : "";
        }
    }
    // The statement goes first, since sqlite3_close refuses while one is open; finalizing null
    // does nothing.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

void DamagePage(const std::filesystem::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // Big-endian at offset 16: bytes 0x10 0x00 give 4096. 65536 does not fit two bytes and is
    // stored as 1.
    size_t pageSize = (size_t{header[16]} << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize == 0) throw std::runtime_error(file.string() + " has no SQLite header");
    Overwrite(file, static_cast<std::streamoff>(pageSize * static_cast<size_t>(page - 1)), pageSize);
}

void DamageHeader(const std::filesystem::path& file) {
    Overwrite(file, 0, 100);
}

void Truncate(const std::filesystem::path& file, double keep) {
    const auto size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
}

void ExecSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // Copied before the free and the close, which end the life of both messages.
    const std::string why = error ? error : (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_free(error);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error(file.string() + ": " + why);
}

}  // namespace testing_support
