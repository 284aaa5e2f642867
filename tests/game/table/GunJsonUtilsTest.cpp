// JSON arrays of objects read into records by field name, with the table cell conversions.
#include "game/table/GunJsonUtils.h"
#include "game/table/ITableItem.h"
#include "tests/support/Harness.h"

namespace {

// Runs JSON text through GunJsonUtils into a small record and checks which values arrive in its
// fields. Object keys are matched against the names in Fields(), and values are converted much
// like table cells. ParseJsonList answers a broken list with an empty optional and a log line,
// while LoadLocalJsonToList reads a packaged file by its bare name and gives back a plain list.
struct Note : ITableItem {
    int32_t Index = 0;
    int32_t type = 0;
    float time = 0;
    float x = 0;
    std::string p;
    int32_t Key() const override { return Index; }
    // The names here are the JSON keys. The list is built once and shared by later calls, and a
    // member left out of it would keep its default.
    static const TableFields<Note>& Fields() {
        static const TableFields<Note> fields = {{"Index", &Note::Index},
                                                 {"type", &Note::type},
                                                 {"time", &Note::time},
                                                 {"x", &Note::x},
                                                 {"p", &Note::p}};
        return fields;
    }
};

class GunJsonUtilsTest : public testing_support::EngineTest {};

TEST_F(GunJsonUtilsTest, ObjectsMapToFieldsByName) {
    // The key extra names no field and is passed over, even though its value is an array.
    const auto notes = GunJsonUtils::ParseJsonList<Note>(
        R"([{"Index":1,"type":3,"time":0.5,"x":1e-05,"p":"0.2|0.4","extra":[1]},
            {"Index":2,"type":"2","time":12,"x":0.75,"p":null},
            {"Index":3.0,"type":true}])",
        "notes");
    ASSERT_TRUE(notes.has_value());
    ASSERT_EQ(notes->size(), 3u);
    EXPECT_EQ((*notes)[0].type, 3);
    EXPECT_FLOAT_EQ((*notes)[0].time, 0.5f);
    EXPECT_FLOAT_EQ((*notes)[0].x, 1e-05f);
    EXPECT_EQ((*notes)[0].p, "0.2|0.4");
    // The number came as the text "2" and is converted as a table cell would be.
    EXPECT_EQ((*notes)[1].type, 2);
    EXPECT_FLOAT_EQ((*notes)[1].time, 12.0f);
    EXPECT_EQ((*notes)[1].p, "");
    // 3.0 is whole and therefore fits an integer field; the 1.5 in the next test does not.
    EXPECT_EQ((*notes)[2].Index, 3);
    EXPECT_EQ((*notes)[2].type, 1);
}

TEST_F(GunJsonUtilsTest, BrokenListsAreRefusedWithAReason) {
    // In turn: no text, an object instead of a list, items that are not objects, an unclosed list,
    // a fraction for an integer and a word for a float.
    for (const char* text :
         {"", "{}", "[1,2]", "[{\"Index\":1}", "[{\"Index\":1.5}]", "[{\"time\":\"soon\"}]"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(GunJsonUtils::ParseJsonList<Note>(text, "notes").has_value());
    }
    EXPECT_TRUE(log_.Contains("json list notes: item 0 field Index"));
    // An empty array is a valid list without records, which differs from a refused one.
    EXPECT_TRUE(GunJsonUtils::ParseJsonList<Note>("[]", "notes")->empty());
}

TEST_F(GunJsonUtilsTest, PackagedListsAreReadFromTheResources) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "datas" / "demo.json", R"([{"Index":4,"time":1.25}])");
    // The name demo is looked up as datas/demo.json below a root, so the root has to be added
    // before loading.
    engine::Resources::AddRoot(dir.path());
    const auto notes = GunJsonUtils::LoadLocalJsonToList<Note>("demo");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Index, 4);
    // A missing file gives an empty list, not an error the caller must handle.
    EXPECT_TRUE(GunJsonUtils::LoadLocalJsonToList<Note>("absent").empty());
}

}  // namespace
