// Map: one reference per stored object, through inserts, overwrites, erases and copies.
#include "engine/core/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace kovra {
namespace {

// A probe raises the shared counter in its destructor, so a test can see whether a release freed
// it.
struct MapProbe : Ref {
    explicit MapProbe(int* deaths = nullptr) : deaths(deaths) {}
    ~MapProbe() override {
        if (deaths != nullptr) {
            ++*deaths;
        }
    }
    int* deaths;
};

using MapProbes = Map<std::string, MapProbe*>;

// Every row starts from two probes with count 1 (held by the test) and an empty map.
TEST(Map, ReferenceCounts) {
    // Each row acts on a fresh map, then states the expected counts of a and b and the map's size.
    struct Case {
        const char* name;
        std::function<void(MapProbes&, MapProbe*, MapProbe*)> act;
        uint32_t countA;
        uint32_t countB;
        ssize_t size;
    };
    // Overwriting a key releases the old value and retains the new one, while storing the same
    // object again keeps one reference. Erasing a missing key returns 0 and is skipped within a
    // list of keys. Copy assignment releases m's old values and retains the copied ones, while
    // move assignment takes other's references and leaves it empty.
    const Case cases[] = {
        {"insert", [](MapProbes& m, MapProbe* a, MapProbe*) { m.insert("k", a); }, 2, 1, 1},
        {"insert under two keys",
         [](MapProbes& m, MapProbe* a, MapProbe*) { m.insert("k", a), m.insert("j", a); }, 3, 1, 2},
        {"insert under an existing key",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a);
             m.insert("k", b);
             EXPECT_EQ(m.at("k"), b);
         },
         1, 2, 1},
        {"insert the same object again",
         [](MapProbes& m, MapProbe* a, MapProbe*) { m.insert("k", a), m.insert("k", a); }, 2, 1, 1},
        {"erase a key",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a), m.insert("j", b);
             EXPECT_EQ(m.erase("k"), 1u);
         },
         1, 2, 1},
        {"erase a missing key",
         [](MapProbes& m, MapProbe* a, MapProbe*) {
             m.insert("k", a);
             EXPECT_EQ(m.erase("missing"), 0u);
         },
         2, 1, 1},
        {"erase by iterator",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a), m.insert("j", b);
             m.erase(m.find("j"));
         },
         2, 1, 1},
        {"erase a list of keys",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a), m.insert("j", b), m.insert("i", b);
             m.erase(std::vector<std::string>{"j", "i", "missing"});
         },
         2, 1, 1},
        {"clear",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a), m.insert("j", b);
             m.clear();
         },
         1, 1, 0},
        {"copy assignment",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a);
             MapProbes other;
             other.insert("j", b);
             m = other;
         },
         1, 2, 1},
        {"move assignment",
         [](MapProbes& m, MapProbe* a, MapProbe* b) {
             m.insert("k", a);
             MapProbes other;
             other.insert("j", b);
             m = std::move(other);
             EXPECT_TRUE(other.empty());
         },
         1, 2, 1},
    };
    // Fresh stack probes for each row start at count 1 and outlive the map's inner scope.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapProbe a;
        MapProbe b;
        {
            MapProbes m;
            c.act(m, &a, &b);
            EXPECT_EQ(a.getReferenceCount(), c.countA);
            EXPECT_EQ(b.getReferenceCount(), c.countB);
            EXPECT_EQ(m.size(), c.size);
        }
        // The map's destruction gives back every reference it held.
        EXPECT_EQ(a.getReferenceCount(), 1u);
        EXPECT_EQ(b.getReferenceCount(), 1u);
    }
}

// Re-inserting the object that only the map keeps alive must not free it on the way.
TEST(Map, InsertOfTheSameObjectKeepsTheLastReference) {
    int deaths = 0;
    // The object starts at count 1, held by the test.
    auto* object = new MapProbe(&deaths);
    MapProbes m;
    m.insert("k", object);
    object->release();
    // After the release only the map holds the object, so storing it again under the same key must
    // not release it before retaining it.
    m.insert("k", object);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(m.at("k"), object);
    m.clear();
    // Clear gives back the last reference, so the destructor runs.
    EXPECT_EQ(deaths, 1);
}

TEST(Map, CopyAndMoveConstruction) {
    MapProbe a;
    MapProbes original;
    original.insert("k", &a);
    {
        MapProbes copy(original);
        // The copy retains again: the test, original and copy make 3.
        EXPECT_EQ(a.getReferenceCount(), 3u);
        // Moving takes copy's reference without a new retain and leaves copy empty.
        MapProbes moved(std::move(copy));
        EXPECT_EQ(a.getReferenceCount(), 3u);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.at("k"), &a);
    }
    // The moved-to map gives back its one reference at the end of the scope, while original still
    // holds one.
    EXPECT_EQ(a.getReferenceCount(), 2u);
}

TEST(Map, Reading) {
    MapProbe a;
    MapProbe b;
    MapProbes m(8);
    m.insert("one", &a);
    m.insert("two", &b);
    m.insert("uno", &a);
    // A missing key gives nullptr from at and end() from find.
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_EQ(m.find("missing"), m.end());
    EXPECT_EQ(m.find("two")->second, &b);

    // Key order is not fixed, so the keys are sorted before comparing.
    std::vector<std::string> keys = m.keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"one", "two", "uno"}));
    // keys(&a) returns only the keys whose value is a.
    std::vector<std::string> keysOfA = m.keys(&a);
    std::sort(keysOfA.begin(), keysOfA.end());
    EXPECT_EQ(keysOfA, (std::vector<std::string>{"one", "uno"}));
    // Reading retains nothing: the test plus two keys holding a give 3.
    EXPECT_EQ(a.getReferenceCount(), 3u);
}

} // namespace
} // namespace kovra
