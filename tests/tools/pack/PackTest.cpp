// shooter-pack and shooter-content-server as ./dev runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.h"
#include "engine/net/WebRequest.h"
#include "tests/support/ContentServer.h"
#include "tests/support/Harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct Outcome {
    int code;
    std::string err;
};

Outcome RunTool(const std::string& tool, const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> all{(testing_support::BuildDir() / "bin" / tool).string()};
    all.insert(all.end(), args.begin(), args.end());
    const int code = testing_support::RunProgram(all, {.err = errFile});
    return {code, ReadFile(errFile)};
}

class PackTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WriteFile(assets() / "settings.json", R"({"appVersion":"1.2.3","packageId":"t","contentServerUrl":"http://x"})");
        WriteFile(assets() / "content/tables/songTable.txt", "id\tname\n1\ta\n2\tb\n");
        for (std::string id : {"1008", "1", "2", "7"}) {
            WriteFile(assets() / "content/songs" / (id + ".mp3"), "mp3 of " + id);
            WriteFile(assets() / "content/notes" / (id + ".json"), "[{\"Index\":" + id + "}]");
        }
    }
    fs::path assets() const { return data_ / "assets"; }
    fs::path out() const { return data_ / "out"; }
    Outcome Pack() { return RunTool("shooter-pack", {"--assets", assets().string(), "--out", out().string()}, data_ / "err.txt"); }
    std::string Key() { return nlohmann::json::parse(ReadFile(out() / "packaged/settings.json"))["contentCipherKey"]; }
};

TEST_F(PackTest, WritesBothTreesWithHashedNamesAndEncipheredTables) {
    auto r = Pack();
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string key = Key();
    ASSERT_EQ(key.size(), 8u);
    for (char c : key) EXPECT_TRUE(c >= 'a' && c <= 'z');
    const auto settings = nlohmann::json::parse(ReadFile(out() / "packaged/settings.json"));
    EXPECT_EQ(settings["contentServerUrl"], "http://x");

    const std::string list = ReadFile(out() / "packaged/allver_123.ver.txt");
    const std::string manifest = ReadFile(out() / "packaged/resources.ver.txt");
    EXPECT_NE(list.find("resources|" + engine::Sha1Base64(manifest) + "|6\n"), std::string::npos) << list;
    EXPECT_NE(list.find("config_123|"), std::string::npos);
    const std::string song7 = "Songs/" + engine::Md5Hex(std::string_view("7")) + ".mp3";
    const std::string song1 = "Songs/" + engine::Md5Hex(std::string_view("1")) + ".mp3";
    EXPECT_EQ(manifest.find(song7), std::string::npos) << "song 7 is not shipped";
    EXPECT_NE(manifest.find(song1 + "|" + engine::Sha1Base64(std::string_view("mp3 of 1")) + "|8\n"), std::string::npos);
    EXPECT_EQ(ReadFile(out() / "server/shooter/resources" / song7), "mp3 of 7");
    EXPECT_NE(ReadFile(out() / "server/shooter/resources.ver.txt").find(song7), std::string::npos);

    const std::string table = ReadFile(out() / "packaged/config_123/Tables" / engine::Md5Hex(std::string_view("songTable.txt")));
    std::array<uint8_t, 16> k{};
    std::copy(key.begin(), key.end(), k.begin());
    auto plain = engine::Aes128CbcDecrypt({reinterpret_cast<const uint8_t*>(table.data()), table.size()}, k, k);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "id\tname\n1\ta\n2\tb\n");
    const std::string notes = ReadFile(out() / "server/shooter/resources/Notes" / engine::Md5Hex(std::string_view("7.json")));
    EXPECT_EQ(notes.size() % 16, 0u);
}

TEST_F(PackTest, RepackKeepsTheKeyAndTheVersionUntilContentChanges) {
    ASSERT_EQ(Pack().code, 0);
    const std::string key = Key();
    const std::string list = ReadFile(out() / "packaged/allver_123.ver.txt");
    ASSERT_EQ(Pack().code, 0);
    EXPECT_EQ(Key(), key);
    EXPECT_EQ(ReadFile(out() / "packaged/allver_123.ver.txt"), list);
    WriteFile(assets() / "content/tables/songTable.txt", "id\tname\n1\ta\n2\tc\n");
    ASSERT_EQ(Pack().code, 0);
    EXPECT_EQ(Key(), key);
    EXPECT_EQ(ReadFile(out() / "packaged/allver_123.ver.txt").substr(0, 6), "Ver:2\n");
}

TEST_F(PackTest, BadInputFailsWithAMessageNamingIt) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"song without beat map", [&] { fs::remove(assets() / "content/notes/7.json"); }, "7.json"},
        {"score the synthesiser refuses", [&] { WriteFile(assets() / "content/songs/9.score", "tempo 120"); },
         "shooter-synth failed on"},
        {"beat map not JSON", [&] { WriteFile(assets() / "content/notes/2.json", "{oops"); }, "song 2: beat map"},
        {"settings without version", [&] { WriteFile(assets() / "settings.json", "{}"); }, "appVersion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.spoil();
        auto r = Pack();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(PackTest, ContentServerServesRangesAndRefusesWhatIsOutside) {
    WriteFile(data_ / "root/shooter/a.bin", "0123456789");
    WriteFile(data_ / "secret.txt", "no");
    testing_support::ContentServer server(data_ / "root");
    ASSERT_FALSE(server.url().empty()) << "the content server did not come up";
    const std::string base = server.url();
    struct Case {
        std::string path, range;
        long code;
        std::string body;
    };
    for (const auto& c : std::vector<Case>{{"/shooter/a.bin", "", 200, "0123456789"},
                                           {"/shooter/a.bin", "bytes=3-", 206, "3456789"},
                                           {"/shooter/a.bin", "bytes=10-", 416, ""},
                                           {"/shooter/../../secret.txt", "", 404, "not found\n"},
                                           {"/shooter/none", "", 404, "not found\n"}}) {
        auto r = engine::WebRequest::Get(base + c.path);
        if (!c.range.empty()) r->SetRequestHeader("Range", c.range);
        r->Send();
        ASSERT_TRUE(testing_support::StepUntilReal([&] { return r->isDone(); }));
        EXPECT_EQ(r->responseCode(), c.code) << c.path << " " << c.range;
        EXPECT_EQ(r->text(), c.body) << c.path << " " << c.range;
    }
}

}  // namespace
