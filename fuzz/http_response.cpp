// A content server's response as the downloader takes it: the head read line by line as the
// network thread reads libcurl's header callback (status lines, fields, the blank line that ends
// an interim, redirect or final head), then the resumable receiver given the status and length
// and fed the body: into a fresh file and resuming a partial one, without and with the manifest's
// size and hash. Whatever arrives, an error status leaves the partial file as it was, a good one
// saves exactly what it promises, and bytes the manifest does not vouch for are never installed.
//
// libcurl itself reads the status code and Content-Length; the harness stands in for it the
// simple way ("HTTP/x NNN", a plain decimal length, no chunked bodies).
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Bytes.h"
#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/net/ResponseHead.h"
#include "engine/net/WebRequest.h"
#include "game/resource/DownloadTaskHandler.h"

namespace fs = std::filesystem;

namespace {

struct Response {
    long code = 0;
    int64_t contentLength = -1;
    std::string_view body;
};

long StatusCode(std::string_view line) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    long code = 0;
    const char* first = line.data() + space + 1;
    const auto [end, ec] = std::from_chars(first, first + 3, code);
    return ec == std::errc() && end == first + 3 ? code : 0;
}

int64_t ContentLength(const std::map<std::string, std::string>& fields) {
    const auto it = fields.find(engine::http::FieldKey("Content-Length"));
    if (it == fields.end()) return -1;
    int64_t n = -1;
    const auto [end, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), n);
    return ec == std::errc() && end == it->second.data() + it->second.size() && n >= 0 ? n : -1;
}

// The final head and its body, or nothing when the bytes end before a final head does.
std::optional<Response> Read(std::string_view bytes) {
    std::map<std::string, std::string> fields;
    long code = 0;
    while (!bytes.empty()) {
        const size_t eol = bytes.find('\n');
        const std::string_view line = bytes.substr(0, eol == std::string_view::npos ? bytes.size() : eol + 1);
        bytes.remove_prefix(line.size());
        const auto kind = engine::http::TakeHeadLine(line, fields);
        if (kind == engine::http::HeadLine::Status) code = StatusCode(line);
        if (kind != engine::http::HeadLine::End || !engine::http::IsFinalHead(code)) continue;
        Response r{code, ContentLength(fields), bytes};
        if (r.contentLength >= 0 && static_cast<uint64_t>(r.contentLength) < r.body.size())
            r.body = r.body.substr(0, static_cast<size_t>(r.contentLength));
        return r;
    }
    return std::nullopt;
}

std::string ReadFile(const fs::path& p) {
    return engine::ReadFileText(p).value_or("");
}

// In memory where the machine has it: every input writes and renames a few files.
fs::path Dir() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("shooter-fuzz-http-" + std::to_string(getpid()));
}

// What the server's manifest says of the file: nothing, the truth, or another file of its size.
enum class Manifest { None, Right, WrongHash };

// One download of `response` into a file whose earlier attempt left `partial` behind.
void Receive(const std::optional<Response>& response, const std::string& partial, Manifest manifest) {
    const fs::path file = Dir() / "Songs" / "song.mp3";
    const fs::path temp = file.string() + ".temp";
    std::error_code ec;
    fs::remove_all(Dir(), ec);
    if (!partial.empty()) {
        fs::create_directories(temp.parent_path());
        std::ofstream(temp, std::ios::binary) << partial;
    }
    // A server that ignores the Range sends the whole file, which starts the partial one over.
    const bool restarted = response && response->code == 200;
    const std::string kept = restarted ? std::string() : partial;
    const std::string whole = kept + (response ? std::string(response->body) : std::string());
    DownloadTaskHandler::Expect expect;
    if (manifest != Manifest::None) {
        expect.size = static_cast<int64_t>(whole.size());
        expect.hash = engine::Sha1Base64(manifest == Manifest::Right ? whole : whole + "?");
    }
    auto request = engine::WebRequest::Get("http://127.0.0.1/shooter/resources/Songs/song.mp3");
    DownloadTaskHandler handler(file.string(), *request, expect);
    bool ok = response.has_value();
    if (response) {
        handler.OnHeaders(response->code, response->contentLength);
        if (response->contentLength >= 0 &&
            handler.FileSize() != kept.size() + static_cast<uint64_t>(response->contentLength))
            std::abort();
        // libcurl hands the body over in pieces; small ones cover the joins.
        for (std::string_view rest = response->body; ok && !rest.empty();) {
            const std::string_view piece = rest.substr(0, 61);
            rest.remove_prefix(piece.size());
            ok = handler.OnData({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
        }
        // Fewer bytes than announced: libcurl ends the transfer with an error.
        if (response->contentLength > static_cast<int64_t>(response->body.size())) ok = false;
    }
    handler.OnComplete(ok);

    const bool good = response && response->code < 400;
    if (!good || !ok) {
        // Nothing is saved. What was kept is still there to resume from, and an error page added
        // nothing to it, unless the server announced more than the manifest's length: then the
        // partial file is suspect too and goes.
        if (handler.Saved() || fs::exists(file)) std::abort();
        if (handler.Discarded()) {
            if (fs::exists(temp) || handler.outcome() != DownloadTaskHandler::Outcome::TooLong) std::abort();
        } else {
            const std::string left = ReadFile(temp);
            if (left.compare(0, kept.size(), kept) != 0) std::abort();
            if (!good && left != partial) std::abort();
        }
    } else if (manifest == Manifest::WrongHash) {
        // Whole but not the file the manifest names: thrown away, never installed.
        if (handler.Saved() || fs::exists(file) || fs::exists(temp) || !handler.Discarded()) std::abort();
    } else {
        if (!handler.Saved() || fs::exists(temp) || ReadFile(file) != whole) std::abort();
        if (handler.SavedSize() != whole.size() || handler.SavedHash() != engine::Sha1Base64(whole))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        return true;
    }();
    (void)quiet;
    const auto response = Read(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string partial(1000, 'p');
    Receive(response, "", Manifest::None);
    Receive(response, partial, Manifest::None);
    // With the manifest's word for the file (a partial as long as the file would be is no
    // partial of it, so those inputs leave the manifest out).
    const bool grows = response && !response->body.empty();
    Receive(response, grows ? partial : "", grows ? Manifest::Right : Manifest::None);
    Receive(response, "", Manifest::WrongHash);
    std::error_code ec;
    fs::remove_all(Dir(), ec);
    return 0;
}
