// The save data through the application object on the real store: a fresh save, tampering found at
// start-up and at checked reads, coins, best scores, the offers, lifetime statistics, and a store
// file that cannot be read.
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/Limits.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/UserDefault.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/SaveFile.h"
#include "game/shell/SaveKeys.h"
#include "tests/game/shell/SavedGame.h"
#include "tests/support/GameHarness.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using Kind = KovraAudio::AudioRequest::Kind;

// The store file as it is on disk now.
ValueMap storeOnDisk() {
    FileUtils* files = FileUtils::getInstance();
    ValueMap values;
    EXPECT_TRUE(
        readPropertyList(files->getStringFromFile(files->getWritablePath() + "UserDefault.plist"), values));
    return values;
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// The store file's bytes as they are on disk now.
std::string storeBytes() {
    return fileBytes(FileUtils::getInstance()->getWritablePath() + "UserDefault.plist");
}

// The save files set aside in the data folder so far.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& data) {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().filename().string().rfind("UserDefault.plist.corrupt-", 0) == 0) {
            kept.push_back(entry.path());
        }
    }
    return kept;
}

class SaveDataTest : public SavedGameTest {};

// ---- Start-up ----

TEST_F(SaveDataTest, AFreshInstallIsResetSignedAndPassesItsCheck) {
    EXPECT_EQ(game.logs().count("no save yet"), 1);
    EXPECT_EQ(stored("v1"), 100);
    EXPECT_EQ(stored("v2"), 25);
    EXPECT_EQ(stored("st5"), 100);
    EXPECT_EQ(stored("c1"), 0);
    EXPECT_EQ(stored("of1"), kFacebookOfferUnclaimed);
    EXPECT_EQ(stored("of2"), kTwitterOfferUnclaimed);
    EXPECT_TRUE(store().getBoolForKey("music"));
    EXPECT_TRUE(store().getBoolForKey("sfx"));
    // The reset leaves reminders off; the permission answer, which comes from the reminders' thread in
    // its own time, turns them on where the desktop permits them (the harness's file channel does).
    ASSERT_TRUE(
        waitUntil([this] { return game.logs().count("Notifications Enabled") > 0; }, [this] { game.step(); }))
        << "no answer to the permission check";
    EXPECT_TRUE(store().getBoolForKey("alerts", false));
    // The bonus timer's keys are read as text.
    EXPECT_EQ(store().getStringForKey("st1"), "0");
    const SaveChecksum signature = SaveFile(store()).checksum();
    EXPECT_EQ(static_cast<std::uint32_t>(stored("c2")), signature.first);
    EXPECT_EQ(static_cast<std::uint32_t>(stored("c3")), signature.second);
    EXPECT_NE(signature, SaveChecksum{});
    EXPECT_TRUE(app().checkIntegrity(false));
    EXPECT_EQ(app().coins, 0);
}

TEST_F(SaveDataTest, ASaveIsLoadedAsItWasLeft) {
    ASSERT_TRUE(app().addToCoins(250, true));
    for (const auto& [key, value] : {std::pair{"e4", 1},
                                     {"e3", 2},
                                     {"e2", 3},
                                     {"e6", 4},
                                     {"e1", 5},
                                     {"e5", 6},
                                     {"e7", 3},
                                     {"n4", 8},
                                     {"n7", 9}}) {
        storeInteger(key, value);
    }
    app().checkIntegrity(true);
    relaunch();
    EXPECT_EQ(app().coins, 250);
    const EquippedItems& equipped = app().equipped;
    EXPECT_EQ(std::vector<int>({equipped.shoes, equipped.glasses, equipped.face, equipped.hair, equipped.hat,
                                equipped.torso, equipped.weapon}),
              std::vector<int>({1, 2, 3, 4, 5, 6, 3}));
    EXPECT_EQ(app().newItemMasks[0], 8);
    EXPECT_EQ(app().newItemMasks[6], 9);
    EXPECT_EQ(game.logs().count("failed its check"), 0);
}

TEST_F(SaveDataTest, AHandEditedSaveIsResetAtStartUpButLifetimeStatisticsStay) {
    ASSERT_TRUE(app().addToCoins(500, true));
    for (int place = 1; place <= 11; ++place) {
        storeInteger(("l" + std::to_string(place)).c_str(), place * 10 + (place == 6 ? 500 : 0));
    }
    storeInteger("s1", 40);
    app().checkIntegrity(true);
    tamper();
    relaunch();
    EXPECT_EQ(game.logs().count("failed its check"), 1);
    EXPECT_EQ(app().coins, 0);
    EXPECT_EQ(stored("c1"), 0);
    EXPECT_EQ(stored("s1"), 0);
    for (int place = 1; place <= 11; ++place) {
        EXPECT_EQ(stored(("l" + std::to_string(place)).c_str()), place * 10 + (place == 6 ? 500 : 0));
    }
    EXPECT_TRUE(app().checkIntegrity(false));
}

// What the player had is theirs to look at: the rejected file stays beside the fresh save, byte for
// byte, and the log line names it.
TEST_F(SaveDataTest, ARejectedSaveIsKeptUnchangedBesideTheFreshOne) {
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    const auto bytes = [](const std::filesystem::path& file) {
        std::ostringstream text;
        text << std::ifstream(file, std::ios::binary).rdbuf();
        return text.str();
    };
    for (const bool atStartUp : {true, false}) {
        SCOPED_TRACE(atStartUp ? "found at start-up" : "found at a checked read");
        ASSERT_TRUE(app().addToCoins(500, true));
        tamper();
        ASSERT_TRUE(store().flush());
        const std::string tampered = bytes(data / "UserDefault.plist");
        game.logs().clear();
        if (atStartUp) {
            relaunch();
        } else {
            app().checkSaveOnRead = true;
            EXPECT_FALSE(app().addToCoins(10, true));
        }
        EXPECT_EQ(app().coins, 0);
        const std::vector<std::filesystem::path> kept = keptAside(data);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(bytes(kept[0]), tampered);
        EXPECT_NE(bytes(data / "UserDefault.plist"), tampered);
        EXPECT_EQ(game.logs().count("the rejected file is kept as " + kept[0].string()), 1);
        std::filesystem::remove(kept[0]);
    }
}

// Fails every rename onto the save, as a disk that errs on that one would.
std::string& saveThatCannotBeRenamedOnto() {
    static std::string path;
    return path;
}

int renameFailingOntoTheSave(const char* from, const char* to) {
    if (to == saveThatCannotBeRenamedOnto()) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

// The fresh save takes the rejected one's place in one step: where that step fails, the rejected save is
// still at its path, whole, and the next start finds it again with its lifetime statistics.
TEST_F(SaveDataTest, AFreshSaveThatCannotTakeTheRejectedOnesPlaceLeavesItThere) {
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    storeInteger(std::string(kSingleRoundsKey).c_str(), 37);
    storeInteger(std::string(kOnlineRoundsKey).c_str(), 5);
    ASSERT_TRUE(app().addToCoins(500, true));
    tamper();
    ASSERT_TRUE(store().flush());
    const std::string tampered = storeBytes();
    saveThatCannotBeRenamedOnto() = (data / "UserDefault.plist").string();
    const RenameCall system = setRenameCall(&renameFailingOntoTheSave);
    relaunch();
    EXPECT_EQ(app().getLifetimeCombinedRounds(), 42);
    EXPECT_TRUE(storeBytes() == tampered);
    EXPECT_TRUE(keptAside(data).empty());
    // The game ends while the error lasts.
    game.restart();
    setRenameCall(system);
    game.logs().clear();
    game.launch();
    EXPECT_EQ(game.logs().count("the rejected file is kept as"), 1);
    EXPECT_EQ(app().getLifetimeCombinedRounds(), 42);
    ASSERT_EQ(keptAside(data).size(), 1u);
    EXPECT_TRUE(fileBytes(keptAside(data)[0]) == tampered);
}

// The store's bound (a larger file is none of the game's, and is set aside unread) stands far over the
// largest save the game writes: every key it keeps, each at its longest.
TEST_F(SaveDataTest, TheLargestSaveTheGameWritesIsFarUnderTheStoresBound) {
    for (const SaveResetValue& reset : saveResetValues()) {
        const std::string key(reset.key);
        if (reset.kind == SaveResetValue::Kind::Boolean) {
            store().setBoolForKey(key.c_str(), false);
        } else {
            storeInteger(key.c_str(), INT_MIN);
        }
    }
    for (int statistic = 1; statistic <= 11; ++statistic) {
        storeInteger(("l" + std::to_string(statistic)).c_str(), INT_MIN);
    }
    store().setBoolForKey("shareRemind", false);
    store().setBoolForKey("multiUnlocked", false);
    for (const std::string_view key :
         {kBonusEndClockKey, kBonusEndTimeKey, kBonusEndClockCheckKey, kBonusEndTimeCheckKey}) {
        store().setStringForKey(std::string(key).c_str(), std::to_string(INT64_MIN));
    }
    ASSERT_TRUE(store().flush());
    EXPECT_LE(storeBytes().size() * 3, limits::kMaxStoreFileSize) << storeBytes().size() << " bytes";
    EXPECT_EQ(game.logs().count("is not kept"), 0) << "each value within its own bound";
}

// Every key the game writes is one its store keeps whatever the save's size.
TEST_F(SaveDataTest, EveryKeyTheGameWritesIsItsOwn) {
    store().setBoolForKey(std::string(kShareRemindKey).c_str(), true);
    store().setBoolForKey(std::string(kMultiUnlockedKey).c_str(), true);
    for (const std::string_view key : kLifetimeKeys) {
        storeInteger(std::string(key).c_str(), 1);
    }
    ASSERT_TRUE(store().flush());
    for (const auto& [key, value] : storeOnDisk()) {
        EXPECT_TRUE(isGameSaveKey(key)) << key;
    }
}

// A save at its bound with keys the game does not know (another version's, a hand edit's) is written
// back within the bound after a round's worth of changes: the unknown keys make room, the largest
// first, and the next start reads the save with everything the game keeps.
TEST_F(SaveDataTest, ASaveAtItsBoundWithUnknownKeysIsWrittenBackWithinIt) {
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    struct Case {
        const char* name;
        int unknownKeys; // sharing the room left up to the bound
    };
    const Case cases[] = {{"one large key", 1}, {"many small keys", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app().addToCoins(5, true));
        const int coins = app().coins;
        ASSERT_TRUE(store().flush());
        ValueMap values = storeOnDisk();
        for (int key = 0; key < c.unknownKeys; ++key) {
            values["other" + std::to_string(key)] = Value(std::string());
        }
        ASSERT_LT(writePropertyList(values).size(), limits::kMaxStoreFileSize);
        const std::size_t room = limits::kMaxStoreFileSize - writePropertyList(values).size();
        for (int key = 0; key < c.unknownKeys; ++key) {
            const std::size_t share = room / c.unknownKeys + (key == 0 ? room % c.unknownKeys : 0);
            values["other" + std::to_string(key)] = Value(std::string(share, 'x'));
        }
        const std::string atTheBound = writePropertyList(values);
        ASSERT_EQ(atTheBound.size(), limits::kMaxStoreFileSize);
        std::ofstream(data / "UserDefault.plist", std::ios::binary | std::ios::trunc) << atTheBound;
        relaunch();
        ASSERT_EQ(app().coins, coins);

        ASSERT_TRUE(app().addToCoins(123456, true));
        storeInteger("l1", 1234567);
        ASSERT_TRUE(store().flush());
        EXPECT_LE(storeBytes().size(), limits::kMaxStoreFileSize);
        // The line says how many were left out: the one large key alone, or some of the small ones.
        EXPECT_GE(game.logs().count(c.unknownKeys == 1 ? ", 1 of them (" : " of them ("), 1);
        relaunch();
        EXPECT_TRUE(keptAside(data).empty());
        EXPECT_EQ(app().coins, coins + 123456);
        EXPECT_EQ(stored("l1"), 1234567);
        const ValueMap after = storeOnDisk();
        for (const auto& [key, value] : values) {
            EXPECT_TRUE(!isGameSaveKey(key) || after.count(key) == 1) << key;
        }
    }
}

// A value of the game's own lengthened by hand (the bonus round's end, "st2", to 16 KiB: the save just
// within its bound) is left out as the save is read, and said so; the save is written back within its
// bound, and the next start reads it whole, coins and statistics kept.
TEST_F(SaveDataTest, AValueOfItsOwnLengthenedByHandIsLeftOutAndTheSaveStaysWithinItsBound) {
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    ASSERT_TRUE(app().addToCoins(5, true));
    const int coins = app().coins;
    storeInteger("l1", 1234);
    ASSERT_TRUE(store().flush());
    ValueMap values = storeOnDisk();
    values[std::string(kBonusEndTimeKey)] = Value(std::string());
    const std::size_t room = limits::kMaxStoreFileSize - writePropertyList(values).size();
    values[std::string(kBonusEndTimeKey)] = Value(std::string(room, '9'));
    const std::string atTheBound = writePropertyList(values);
    ASSERT_EQ(atTheBound.size(), limits::kMaxStoreFileSize);
    std::ofstream(data / "UserDefault.plist", std::ios::binary | std::ios::trunc) << atTheBound;
    relaunch();
    EXPECT_EQ(game.logs().count("DefaultsStore: st2 in " + (data / "UserDefault.plist").string() + " takes "),
              1);
    EXPECT_EQ(game.logs().count("more than one of the program's own may (128); it is left out"), 1);
    EXPECT_EQ(app().coins, coins);

    ASSERT_TRUE(app().addToCoins(123456, true));
    storeInteger("l2", 99);
    ASSERT_TRUE(store().flush());
    EXPECT_LE(storeBytes().size(), limits::kMaxStoreFileSize);
    relaunch();
    EXPECT_TRUE(keptAside(data).empty());
    EXPECT_EQ(app().coins, coins + 123456);
    EXPECT_EQ(stored("l1"), 1234);
    EXPECT_EQ(stored("l2"), 99);
}

// An own value that cannot be read costs only itself. A 20-digit and a 77-digit integer where the check
// does not look (the bonus wait, a new-item mask) read as absent, each said in one line, and the save
// keeps its coins and lifetime statistics; in the coins' own key the save fails its check and is reset
// as a hand-edited one is, lifetime statistics kept.
TEST_F(SaveDataTest, OwnValuesThatCannotBeReadCostOnlyThemselves) {
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    const std::string twenty(20, '7');
    const std::string seventySeven(77, '7');
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits; // a key, and the digits it is given
        bool coinsKept;
    };
    const Case cases[] = {
        {"outside the check", {{"st5", twenty}, {"n1", seventySeven}}, true},
        {"the coins", {{"c1", twenty}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app().addToCoins(250, true));
        const int coins = app().coins;
        storeInteger("l1", 31);
        storeInteger("l2", 47);
        const int earned = stored("l6");
        ASSERT_TRUE(store().flush());
        std::string text = storeBytes();
        for (const auto& [key, digits] : c.edits) {
            std::smatch value;
            ASSERT_TRUE(
                std::regex_search(text, value, std::regex("<key>" + key + "</key>\\s*<integer>([^<]*)")))
                << key;
            text.replace(static_cast<std::size_t>(value.position(1)),
                         static_cast<std::size_t>(value.length(1)), digits);
        }
        std::ofstream(data / "UserDefault.plist", std::ios::binary | std::ios::trunc) << text;
        game.logs().clear();
        relaunch();
        for (const auto& [key, digits] : c.edits) {
            EXPECT_EQ(game.logs().count("DefaultsStore: " + key + " in " +
                                        (data / "UserDefault.plist").string() +
                                        " holds a value that cannot be read"),
                      1);
        }
        EXPECT_EQ(game.logs().count("unreadable or corrupt"), 0);
        EXPECT_EQ(game.logs().count("failed its check"), c.coinsKept ? 0 : 1);
        EXPECT_EQ(app().coins, c.coinsKept ? coins : 0);
        EXPECT_EQ(stored("l1"), 31);
        EXPECT_EQ(stored("l2"), 47);
        EXPECT_EQ(stored("l6"), earned) << "the coins earned";
        EXPECT_TRUE(app().checkIntegrity(false));
    }
}

// The switches are applied as the save is loaded.
TEST_F(SaveDataTest, SwitchedOffSoundsStartSilent) {
    store().setBoolForKey("music", false);
    store().setBoolForKey("sfx", false);
    relaunch();
    EXPECT_EQ(game.audio().count(Kind::SetMusicVolume), 1);
    EXPECT_EQ(game.audio().count(Kind::SetEffectsVolume), 1);
    EXPECT_EQ(KovraAudio::SimpleAudioEngine::getInstance()->getEffectsVolume(), 0.0f);
    EXPECT_EQ(KovraAudio::SimpleAudioEngine::getInstance()->getBackgroundMusicVolume(), 0.0f);
}

// Nothing valid is lost: the unreadable file is kept beside the fresh save.
TEST(SaveDataUnreadable, AnUnreadableStoreIsKeptAsideAndAFreshSaveStarts) {
    GameHarness game;
    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "UserDefault.plist") << "<plist><dict><key>c1</key>";
    game.launch();
    const std::vector<std::filesystem::path> kept = keptAside(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(game.logs().count("unreadable or corrupt; kept as " + kept[0].string()), 1);
    EXPECT_EQ(game.app().coins, 0);
    EXPECT_TRUE(game.app().checkIntegrity(false));
    EXPECT_TRUE(std::filesystem::exists(data / "UserDefault.plist"));
}

// ---- A disk that is full or cannot be written ----

// The rejected save on a file system of the test's own, with the game's data folder on it.
class RejectedSaveOnSmallDisk : public GameTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data);
        disk.emplace(data, "512k");
        if (!disk->refused().empty()) {
            GTEST_SKIP() << "no file system of the test's own: " << disk->refused();
        }
        game.launch();
    }
    // A tampered save on the disk, its bytes as written.
    std::string writeTamperedSave(std::size_t padding) {
        store().setStringForKey("padding", std::string(padding, 'p'));
        EXPECT_TRUE(game.app().addToCoins(500, true));
        tamper();
        EXPECT_TRUE(store().flush());
        return bytes(data / "UserDefault.plist");
    }
    static std::string bytes(const std::filesystem::path& file) {
        std::ostringstream text;
        text << std::ifstream(file, std::ios::binary).rdbuf();
        return text.str();
    }
    void relaunch() {
        game.restart();
        game.launch();
    }

    const std::filesystem::path data = std::filesystem::path(game.home()) / "data";
    std::optional<SmallDisk> disk;
};

// On a full disk the fresh save cannot be written, so the rejected save stays where it is, whole; once
// there is room the fresh save takes its place and the rejected one is set aside, whole.
TEST_F(RejectedSaveOnSmallDisk, AFullDiskKeepsTheRejectedSaveWhole) {
    const std::string tampered = writeTamperedSave(8 * 1024);
    disk->fill();
    game.logs().clear();
    relaunch();
    EXPECT_EQ(game.logs().count("the rejected file is left in place"), 1);
    EXPECT_TRUE(bytes(data / "UserDefault.plist") == tampered) << "11 KiB, whole";
    EXPECT_TRUE(keptAside(data).empty());
    EXPECT_EQ(game.app().coins, 0);
    disk->makeRoom();
    ASSERT_TRUE(game.app().addToCoins(5, true));
    const std::vector<std::filesystem::path> kept = keptAside(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytes(kept[0]), tampered);
    EXPECT_EQ(game.logs().count("is now kept as " + kept[0].string()), 1);
    relaunch();
    EXPECT_EQ(game.app().coins, 5);
    EXPECT_EQ(game.logs().count("failed its check"), 1) << "only the first launch";
}

// The game ends while the disk still has no room for the fresh save: the next start, after room is
// made, finds the rejected save again and keeps its lifetime statistics, rounds and wins.
TEST_F(RejectedSaveOnSmallDisk, AFullDiskKeepsTheStatisticsForTheNextStart) {
    storeInteger(std::string(kSingleRoundsKey).c_str(), 37);
    storeInteger(std::string(kOnlineRoundsKey).c_str(), 5);
    storeInteger(std::string(kMatchPlaceKeys[0]).c_str(), 4);
    const std::string tampered = writeTamperedSave(0);
    disk->fill();
    relaunch();
    EXPECT_EQ(game.app().getLifetimeCombinedRounds(), 42);
    game.restart();
    disk->makeRoom();
    game.logs().clear();
    game.launch();
    EXPECT_EQ(game.logs().count("no save yet"), 0);
    EXPECT_EQ(game.logs().count("the rejected file is kept as"), 1);
    const std::vector<std::filesystem::path> kept = keptAside(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytes(kept[0]), tampered);
    relaunch();
    EXPECT_EQ(game.app().getLifetimeCombinedRounds(), 42);
    EXPECT_EQ(game.app().getLifetimeMulti(0), 4);
    EXPECT_EQ(game.app().coins, 0);
}

// On a read-only disk the rejected save stays in place untouched while the game plays on a fresh save
// in memory; the first write that can be made sets it aside.
TEST_F(RejectedSaveOnSmallDisk, ARejectedSaveThatCannotBeSetAsideIsNotWrittenOver) {
    const std::string tampered = writeTamperedSave(0);
    ASSERT_TRUE(disk->setReadOnly(true));
    game.logs().clear();
    relaunch();
    EXPECT_EQ(game.logs().count("the rejected file is left in place"), 1);
    EXPECT_EQ(game.app().coins, 0);
    ASSERT_TRUE(game.app().addToCoins(5, true));
    EXPECT_EQ(bytes(data / "UserDefault.plist"), tampered);
    EXPECT_TRUE(keptAside(data).empty());
    EXPECT_EQ(game.logs().count("not written over"), 1) << "said once, not at every write";
    EXPECT_EQ(game.logs().count("UserDefault.plist.new"), 0) << "the replacement's write is not said apart";
    ASSERT_TRUE(disk->setReadOnly(false));
    ASSERT_TRUE(game.app().addToCoins(5, true));
    const std::vector<std::filesystem::path> kept = keptAside(data);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bytes(kept[0]), tampered);
    EXPECT_EQ(game.logs().count("is now kept as " + kept[0].string()), 1);
    relaunch();
    EXPECT_EQ(game.app().coins, 10);
}

// ---- Coins ----

struct CoinsCase {
    const char* name;
    int balance;
    int amount;
    bool resetOnFailure;
    bool tampered;
    int coinsAfter;
    int coinsEarnedChange;
    bool returns;
    bool reset;
};

TEST_F(SaveDataTest, AddingCoins) {
    const CoinsCase cases[] = {
        {"spending below zero", 30, -50, true, false, -20, 0, true, false},
        {"earning", 30, 10, true, false, 40, 10, true, false},
        {"earning on a tampered save without the flag", 30, 10, false, true, 40, 10, true, false},
        {"earning on a tampered save with the flag", 30, 10, true, true, 0, 0, false, true},
    };
    for (const CoinsCase& c : cases) {
        SCOPED_TRACE(c.name);
        app().resetSaveFile();
        ASSERT_TRUE(app().addToCoins(c.balance, true));
        const int earnedBefore = stored("l6");
        if (c.tampered) {
            tamper();
        }
        game.logs().clear();
        EXPECT_EQ(app().addToCoins(c.amount, c.resetOnFailure), c.returns);
        EXPECT_EQ(app().coins, c.coinsAfter);
        EXPECT_EQ(stored("c1"), c.coinsAfter);
        EXPECT_EQ(stored("l6") - earnedBefore, c.coinsEarnedChange);
        EXPECT_EQ(game.logs().count("failed its check"), c.reset ? 1 : 0);
        // Signed again either way: the next check passes.
        EXPECT_TRUE(app().checkIntegrity(false));
    }
}

// The balance and its signature reach the disk together.
TEST_F(SaveDataTest, CoinsAndTheirSignatureAreWrittenOutTogether) {
    ASSERT_TRUE(app().addToCoins(75, true));
    ValueMap onDisk = storeOnDisk();
    EXPECT_EQ(onDisk["c1"], Value(75));
    EXPECT_EQ(onDisk["c2"], Value(stored("c2")));
    EXPECT_EQ(onDisk["c3"], Value(stored("c3")));
}

TEST_F(SaveDataTest, CoinsWrapAtTheIntegerLimitWithoutUndefinedBehaviour) {
    ASSERT_TRUE(app().addToCoins(INT_MAX, true));
    ASSERT_TRUE(app().addToCoins(INT_MAX, true));
    EXPECT_EQ(app().coins, -2);
    EXPECT_EQ(stored("l6"), -2);
    EXPECT_TRUE(app().checkIntegrity(false));
}

// ---- Checked reads ----

TEST_F(SaveDataTest, ANewBestIsStoredOnAValidSaveAndResetsATamperedOne) {
    EXPECT_TRUE(app().setNewBest("s3", 1234));
    EXPECT_EQ(stored("s3"), 1234);
    EXPECT_TRUE(app().checkIntegrity(false));
    tamper();
    EXPECT_FALSE(app().setNewBest("s3", 2000));
    EXPECT_EQ(stored("s3"), 0);
    EXPECT_FALSE(app().setNewBest("c1", 99999));
    EXPECT_EQ(game.logs().count("best score key c1 refused"), 1);
}

TEST_F(SaveDataTest, OffersReadClaimedOnceOnATamperedSave) {
    EXPECT_FALSE(app().hasClaimedFB());
    EXPECT_FALSE(app().hasClaimedTW());
    storeInteger("of1", 75);
    app().checkIntegrity(true);
    EXPECT_TRUE(app().hasClaimedFB());
    EXPECT_FALSE(app().hasClaimedTW());
    tamper();
    EXPECT_TRUE(app().hasClaimedTW());
    EXPECT_FALSE(app().hasClaimedTW());
    EXPECT_FALSE(app().hasClaimedFB());
}

TEST_F(SaveDataTest, UnlockingHidesEditsUntilTheNextSigningWrite) {
    EXPECT_TRUE(app().unlockSave());
    EXPECT_FALSE(app().checkSaveOnRead);
    tamper();
    EXPECT_TRUE(app().checkIntegrity(false));
    EXPECT_TRUE(app().addToCoins(5, true));
    app().checkSaveOnRead = true;
    // The edit was signed in with the coins.
    EXPECT_TRUE(app().checkIntegrity(false));
    EXPECT_EQ(app().coins, 5);
}

TEST_F(SaveDataTest, UnlockingATamperedSaveResetsIt) {
    tamper();
    EXPECT_FALSE(app().unlockSave());
    EXPECT_TRUE(app().checkSaveOnRead);
    EXPECT_EQ(stored("c1"), 0);
    EXPECT_TRUE(app().checkIntegrity(false));
}

// ---- Lifetime statistics ----

TEST_F(SaveDataTest, LifetimeStatistics) {
    storeInteger("l2", 7);
    storeInteger("l3", 5);
    EXPECT_EQ(app().getLifetimeCombinedRounds(), 12);
    storeInteger("l2", INT_MAX);
    EXPECT_EQ(app().getLifetimeCombinedRounds(), INT_MIN + 4);

    storeInteger("l8", 99999);
    storeInteger("l9", 100000);
    EXPECT_EQ(app().getLifetimeMulti(0), 99999);
    EXPECT_EQ(app().getLifetimeMulti(1), 0);
    app().addToLifetimeMulti(3);
    app().addToLifetimeMulti(3);
    EXPECT_EQ(app().getLifetimeMulti(3), 2);
    EXPECT_EQ(app().getLifetimeMulti(4), 0);
    app().addToLifetimeMulti(-1);
    EXPECT_EQ(game.logs().count("match place"), 2);
    EXPECT_EQ(storeOnDisk()["l11"], Value(2));
}

} // namespace
} // namespace kovra::test
