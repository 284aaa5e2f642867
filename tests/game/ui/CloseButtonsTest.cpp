// Every close button of every screen shows its X: the round close picture is a plain disc, so a
// button drawn with it and nothing on it reads as a red dot, not as "close".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Harness.h"

namespace {

bool HasSprite(const nlohmann::json& node, const std::string& sprite) {
    for (const auto& c : node.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "Image" && c.value("sprite", "") == sprite) return true;
    return false;
}

bool IsButton(const nlohmann::json& node) {
    for (const auto& c : node.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "Button") return true;
    return false;
}

TEST(CloseButtonsTest, EveryRoundCloseButtonCarriesItsCross) {
    std::vector<std::string> bare;
    int buttons = 0;
    const auto root = testing_support::SourceDir() / "assets/Resources/Prefabs";
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".json") continue;
        const auto doc = nlohmann::json::parse(testing_support::ReadFile(e.path()));
        std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& n,
                                                                                  const std::string& at) {
            const std::string path = at + "/" + n.value("name", "?");
            // The same disc is the red dot on a button with something to collect: that one is no button.
            if (HasSprite(n, "btn_close") && IsButton(n)) {
                ++buttons;
                bool cross = false;
                for (const auto& child : n.value("children", nlohmann::json::array()))
                    cross = cross || HasSprite(child, "icn_close");
                if (!cross) bare.push_back(e.path().filename().string() + path);
            }
            for (const auto& child : n.value("children", nlohmann::json::array())) walk(child, path);
        };
        walk(doc, "");
    }
    EXPECT_GE(buttons, 4);
    EXPECT_TRUE(bare.empty()) << ::testing::PrintToString(bare);
}

}  // namespace
