// The player's own songs in the home list: under their header after the shipped songs, free to
// play, each with a remove button that takes the song, its files and its progress away for good.
#include "engine/audio/AudioSystem.h"
#include "engine/core/Bytes.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/GunGameData.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunMySongsHeader.h"
#include "game/table/GunSongTable.h"
#include "game/ui/GunConfirmLayer.h"
#include "tests/game/song/SongListFixture.h"

using namespace testing_support;
using namespace song_test;
namespace fs = std::filesystem;

namespace {

class MySongsListTest : public SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        PutTable("songTable", std::string(kSongHeader) + SongRow(1, 0, 0) + SongRow(2, 1, 0));
        GunMySongs::Open(data_.path());
        const std::string map = R"([{"Index":1,"type":1,"time":1,"x":0.5,"p":0}])";
        const std::vector<uint8_t> audio{'I', 'D', '3'};
        for (const char* title : {"First of mine", "Second of mine"}) {
            MySong s;
            s.title = title;
            s.artist = "Me";
            s.gainDb = -6;
            std::string error;
            ASSERT_TRUE(GunMySongs::Add(s, audio, map, error)) << error;
        }
    }
    static std::vector<int> Ids(const UISongLayer* list) {
        std::vector<int> ids;
        for (const auto& row : list->_data) {
            if (const auto* s = std::get_if<const SongData*>(&row))
                ids.push_back((*s)->id);
            else if (std::holds_alternative<MySongsHeaderData>(row))
                ids.push_back(-1);
            else
                ids.push_back(0);
        }
        return ids;
    }
};

constexpr int kFirst = GunMySongs::kFirstId, kSecond = GunMySongs::kFirstId + 1;

TEST_F(MySongsListTest, OwnSongsFollowTheirHeaderFreeToPlayWithARemoveButton) {
    UISongLayer* list = Open("homepage");
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, -1, kFirst, kSecond}));
    EXPECT_FLOAT_EQ(list->GetCellViewSize(*list->scroller, 3), UISongLayer::kMySongsHeaderSize);

    UISongItem* mine = Row(list, kFirst);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->songNameTxt->text, "First of mine");
    EXPECT_EQ(mine->songSingerTxt->text, "Me");
    EXPECT_TRUE(Visible(mine->playBtn)) << "free to play";
    EXPECT_TRUE(Visible(mine->removeBtn));
    ASSERT_NE(mine->iconImg->sprite, nullptr);
    EXPECT_EQ(mine->iconImg->sprite->name, "mysong");
    EXPECT_FALSE(Visible(Row(list, 1)->removeBtn)) << "shipped songs cannot be removed";
    // The song is found like any other, plays at its own level, and counts no chapter stars.
    const SongData* song = GunSongTable::Instance()->GetDataBySongId(kFirst);
    ASSERT_NE(song, nullptr);
    EXPECT_NEAR(song->musicGain, 0.501f, 0.001f);
    EXPECT_EQ(GunGameData::GetLocalSongData(kFirst).isUnlock, 1);
    GunGameData::SetLocalSongData(kFirst, LocalSongData(kFirst, 1, 3, 0));
    EXPECT_EQ(GunGameData::GetStar(), 0);

    // It plays at its own level under the music volume, the preview as the play.
    GunAudioScript* audio = GunAudioScript::getAudioScript();
    audio->playMusicByDownFile(std::to_string(kFirst), false, {}, {});
    ASSERT_FALSE(loader_->held.empty());
    loader_->held.back().onload(
        engine::AudioClip::FromPcm("mine", std::vector<float>(4410 * 2, 0.1f), 2, 44100), "");
    EXPECT_NEAR(audio->m_musicPlayer->gain(), 0.501f, 0.001f);
    // The music volume is the mixer's over the music player, multiplying with that gain.
    EXPECT_EQ(audio->m_musicPlayer->category(), engine::AudioCategory::Music);
    EXPECT_FLOAT_EQ(engine::AudioSystem::Instance().categoryVolume(engine::AudioCategory::Music),
                    audio->getMusicVolume());

    // With nothing being imported the header tells how to bring songs in.
    EXPECT_EQ(GunMySongsHeader::StatusText(), "Drop music files on the window to add your own songs");
}

TEST_F(MySongsListTest, ARemovedSongIsGoneFromTheListTheDiskAndTheProfileAndStaysGoneAfterARestart) {
    UISongLayer* list = Open("homepage");
    GunGameData::SetLocalSongData(kFirst, LocalSongData(kFirst, 1, 2, 0));
    GunGameData::SetSongZSCnt(kFirst, 1);
    UISongItem* mine = Row(list, kFirst);
    ASSERT_NE(mine, nullptr);
    const SongData* held = mine->songData;
    // Asked first; cancelled, nothing goes.
    mine->removeBtn->Press();
    ASSERT_TRUE(GunConfirmLayer::s_instance);
    EXPECT_NE(GunConfirmLayer::s_instance->txt_question->text.find("First of mine"), std::string::npos);
    GunConfirmLayer::s_instance->btn_cancel->Press();
    StepFrames(2);
    EXPECT_TRUE(fs::exists(GunMySongs::Folder() / (std::to_string(kFirst) + ".mp3")));
    EXPECT_EQ(Row(list, kFirst), mine);
    mine->removeBtn->Press();
    ASSERT_TRUE(GunConfirmLayer::s_instance);
    GunConfirmLayer::s_instance->btn_ok->Press();
    StepFrames(2);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, -1, kSecond}));
    EXPECT_EQ(Tips(), (std::vector<std::string>{"Song removed"}));
    EXPECT_EQ(held->name, "First of mine") << "a screen holding the record may still read it";
    EXPECT_EQ(GunSongTable::Instance()->GetDataBySongId(kFirst), nullptr);
    EXPECT_FALSE(fs::exists(GunMySongs::Folder() / (std::to_string(kFirst) + ".mp3")));
    EXPECT_FALSE(fs::exists(GunMySongs::Folder() / (std::to_string(kFirst) + ".json")));
    EXPECT_FALSE(engine::SettingsStore::Current().HasKey(std::to_string(kFirst)));
    EXPECT_EQ(GunGameData::GetSongZSCnt(kFirst), 0);

    // A restart reads the list back from the data directory: the song stays gone, its id unused.
    GunMySongs::Open(data_.path());
    GunMySongs::Publish();
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].id, kSecond);
    MySong next;
    std::string error;
    auto added = GunMySongs::Add(next, std::vector<uint8_t>{'I', 'D', '3'}, "[]", error);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->id, kSecond + 1) << "an id is never given twice";
}

TEST_F(MySongsListTest, AnEntryWhoseFilesWereDeletedByHandIsLeftOut) {
    fs::remove(GunMySongs::Folder() / (std::to_string(kSecond) + ".mp3"));
    GunMySongs::Open(data_.path());
    ASSERT_EQ(GunMySongs::Songs().size(), 1u);
    EXPECT_EQ(GunMySongs::Songs()[0].id, kFirst);
    EXPECT_TRUE(log_.Contains("has lost its files"));
}

// A replacement is written whole or not at all: whichever of its files the disk refuses (here the
// temporary file beside it is a folder, so it cannot be written), the kept song still plays its own
// audio with its own map, its entry unchanged, and nothing is left beside them.
TEST_F(MySongsListTest, AReplacementTheDiskRefusesLeavesTheKeptSongWhole) {
    const fs::path folder = GunMySongs::Folder();
    const std::string id = std::to_string(kFirst);
    for (const std::string& refused : {id + ".mp3", id + ".json", std::string("index.json")}) {
        SCOPED_TRACE(refused);
        const auto audio = engine::ReadFileBytes(folder / (id + ".mp3"));
        const auto map = engine::ReadFileText(folder / (id + ".json"));
        const auto index = engine::ReadFileText(folder / "index.json");
        ASSERT_TRUE(audio && map && index);
        fs::create_directory(folder / (refused + ".tmp"));

        MySong again;
        again.title = "First of mine, louder";
        std::string error;
        EXPECT_FALSE(GunMySongs::Add(again, std::vector<uint8_t>{'I', 'D', '3', '!'},
                                     R"([{"Index":1,"type":1,"time":2,"x":0.5,"p":0}])", error, kFirst));
        EXPECT_THAT(error, testing::HasSubstr(refused + ".tmp"));
        EXPECT_EQ(engine::ReadFileBytes(folder / (id + ".mp3")), audio);
        EXPECT_EQ(engine::ReadFileText(folder / (id + ".json")), map);
        EXPECT_EQ(engine::ReadFileText(folder / "index.json"), index);
        EXPECT_EQ(GunMySongs::Find(kFirst)->title, "First of mine");

        fs::remove(folder / (refused + ".tmp"));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".tmp") left.push_back(e.path().filename().string());
        EXPECT_THAT(left, testing::IsEmpty());
    }
}

}  // namespace
