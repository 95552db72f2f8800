// PropertyList: typing on the way in, unreadable texts, and round trips through the writer.
#include "engine/platform/PropertyList.h"

#include "engine/core/Limits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Wraps a body in the XML declaration and a plist element of version 1.0.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// One document with every kind the reader knows.
TEST(PropertyList, ReadsEveryKind) {
    // The date and data entries, and the date inside the list, are absent from the expected map,
    // yet the read succeeds. This reading leaves out those kinds without failing.
    const std::string text = plist(R"(
<dict>
    <key>name</key><string>sprite &amp; sheet</string>
    <key>blank</key><string>   </string>
    <key>count</key><integer>-12</integer>
    <key>scale</key><real>0.5</real>
    <key>on</key><true/>
    <key>off</key><false/>
    <key>when</key><date>2014-01-01T00:00:00Z</date>
    <key>blob</key><data>AAEC</data>
    <key>count</key><integer>7</integer>
    <key>frames</key>
    <dict>
        <key>a.png</key><dict><key>rotated</key><false/><key>list</key><array><integer>1</integer><array/></array></dict>
    </dict>
    <key>list</key>
    <array>
        <string>x</string>
        <date>2014-01-01T00:00:00Z</date>
        <real>1e3</real>
        <dict/>
    </array>
</dict>)");
    ValueMap read;
    ASSERT_TRUE(readPropertyList(text, read));

    // "count" appears twice; the later 7 replaces -12. "1e3" comes back as 1000.0. The nested
    // empty dict and empty array survive as empty containers.
    const ValueMap expected{
        {"name", Value("sprite & sheet")},
        {"blank", Value("")}, // the XML parser drops text of blanks only
        {"count", Value(7)},  // the last of equal keys wins
        {"scale", Value(0.5)},
        {"on", Value(true)},
        {"off", Value(false)},
        {"frames",
         Value(ValueMap{
             {"a.png", Value(ValueMap{{"rotated", Value(false)},
                                      {"list", Value(ValueVector{Value(1), Value(ValueVector{})})}})}})},
        {"list", Value(ValueVector{Value("x"), Value(1000.0), Value(ValueMap{})})},
    };
    EXPECT_EQ(Value(read), Value(expected)) << Value(read).getDescription();
    // A real is typed DOUBLE, not FLOAT, even when its value fits a float.
    EXPECT_EQ(read["scale"].getType(), Value::Type::DOUBLE);
}

// Integer text may have surrounding whitespace, a plus sign, or a 0x/0X prefix with a sign. A
// value past int keeps its low 32 bits: 4294967301 = 2^32 + 5 gives 5, and 2^64 - 1 gives -1.
TEST(PropertyList, IntegerText) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"42", 42},
        {" 12\n", 12},
        {"+3", 3},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MIN},      // 2^31: the low 32 bits
        {"4294967301", 5},            // 2^32 + 5
        {"-4294967297", -1},          // -(2^32 + 1)
        {"18446744073709551615", -1}, // 2^64 - 1
        {"0x1F", 31},
        {"-0X10", -16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Value read = parsePropertyList(plist(std::string("<integer>") + c.text + "</integer>"));
        ASSERT_EQ(read.getType(), Value::Type::INTEGER);
        EXPECT_EQ(read.asInt(), c.expected);
    }
}

TEST(PropertyList, RealText) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" -2e3 ", -2000.0}, {"+0.25", 0.25}, {"+infinity", INFINITY}, {"-inf", -INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Value read = parsePropertyList(plist(std::string("<real>") + c.text + "</real>"));
        ASSERT_EQ(read.getType(), Value::Type::DOUBLE);
        EXPECT_EQ(read.asDouble(), c.expected);
    }
    // NaN is checked with isnan because NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(parsePropertyList(plist("<real>nan</real>")).asDouble()));
}

// Each of these makes the whole text unreadable: no half-read dictionary comes out. Where only the
// value of an entry at the root is at fault, the reading that keeps what reads leaves that entry out
// alone and names it.
TEST(PropertyList, UnreadableTexts) {
    // kMaxNestingDepth + 1 nested arrays, one level past the limit.
    std::string deep;
    for (int i = 0; i <= limits::kMaxNestingDepth; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i <= limits::kMaxNestingDepth; ++i) {
        deep += "</array>";
    }
    constexpr const char* kUnreadable = PropertyListEntries::kUnreadable;
    struct Case {
        const char* name;
        std::string text;
        const char*
            why; // where the fault lies in the value of the root's entry "a" alone, why it is left out
    };
    // Cases with nullptr are faults of structure or key pairing, which the entries reading also
    // refuses whole. Cases with a reason have only the value under root key "a" at fault.
    const Case cases[] = {
        {"empty", "", nullptr},
        {"not XML", "key = value", nullptr},
        {"unclosed", plist("<dict><key>a</key><string>b</string>"), nullptr},
        {"empty plist", plist(""), nullptr},
        {"unknown tag", plist("<dict><key>a</key><number>1</number></dict>"), kUnreadable},
        {"key without value", plist("<dict><key>a</key></dict>"), nullptr},
        {"value without key", plist("<dict><string>a</string></dict>"), nullptr},
        {"two keys", plist("<dict><key>a</key><key>b</key><string>c</string></dict>"), nullptr},
        {"integer with junk", plist("<dict><key>a</key><integer>12abc</integer></dict>"), kUnreadable},
        {"integer with a point", plist("<dict><key>a</key><integer>1.5</integer></dict>"), kUnreadable},
        {"empty integer", plist("<dict><key>a</key><integer/></dict>"), kUnreadable},
        {"integer beyond 64 bits", plist("<dict><key>a</key><integer>18446744073709551616</integer></dict>"),
         kUnreadable},
        {"two signs", plist("<dict><key>a</key><integer>--1</integer></dict>"), kUnreadable},
        {"bare hex prefix", plist("<dict><key>a</key><integer>0x</integer></dict>"), kUnreadable},
        {"real with junk", plist("<dict><key>a</key><real>1.5.2</real></dict>"), kUnreadable},
        {"element inside a string", plist("<dict><key>a</key><string>x<b/>y</string></dict>"), kUnreadable},
        // Past the XML parser's depth, which refuses the whole text: read again without the value.
        {"nested too deep", plist("<dict><key>a</key>" + deep + "</dict>"),
         "holds a value nested deeper than 96 levels, past what the XML reader follows"},
        {"a key nested too deep", plist("<dict><key>" + deep + "</key><string>b</string></dict>"), nullptr},
        {"a number inside a list", plist("<dict><key>a</key><array><integer>1x</integer></array></dict>"),
         kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map starts non-empty, so a failed read must leave it exactly as it was rather than
        // cleared or half-filled.
        ValueMap map{{"kept", Value(1)}};
        EXPECT_FALSE(readPropertyList(c.text, map));
        EXPECT_EQ(Value(map), Value(ValueMap{{"kept", Value(1)}})) << "left as it was";

        // The unread list starts with an entry, so the check shows that new names are appended and
        // earlier ones kept.
        std::vector<UnreadEntry> unread{{"before", "earlier"}};
        const bool read = readPropertyListEntries(c.text, map, unread);
        EXPECT_EQ(read, c.why != nullptr);
        if (c.why == nullptr) {
            EXPECT_EQ(Value(map), Value(ValueMap{{"kept", Value(1)}})) << "left as it was";
            EXPECT_EQ(unread, (std::vector<UnreadEntry>{{"before", "earlier"}}));
            continue;
        }
        // When the entries reading succeeds, the map's old content ("kept") is gone. The map ends
        // up empty because the only entry, "a", was left out and named.
        EXPECT_EQ(Value(map), Value(ValueMap{}));
        EXPECT_EQ(unread, (std::vector<UnreadEntry>{{"before", "earlier"}, {"a", c.why}}));
    }
}

// The reading that keeps what reads: entries of the root whose values do not read, are skipped or nest
// deeper than the XML parser goes are named with why, the others read as the whole reading reads them. Of
// equal keys the last wins: a key is named only when its last value is left out.
TEST(PropertyList, EntriesThatReadAreKeptBesideOnesThatDoNot) {
    // 96 levels of the value's elements, within the plist and the dictionary, the parser takes; 97 not.
    std::string deepest;
    // The expected value is built alongside the text, starting with one empty array as the
    // innermost level.
    Value deepestValue = Value(ValueVector{});
    // 95 wraps here plus the one below give 96 arrays in the text; deepestValue already had its
    // innermost level, so it also ends at 96.
    for (int i = 1; i < 96; ++i) {
        deepest = "<array>" + deepest + "</array>";
        deepestValue = Value(ValueVector{deepestValue});
    }
    deepest = "<array>" + deepest + "</array>";
    // One more array makes 97 levels, one past what the parser takes.
    const std::string deep = "<array>" + deepest + "</array>";
    const std::string text = plist(R"(
<dict>
    <key>deepest</key>)" + deepest +
                                   R"(
    <key>coins</key><integer>250</integer>
    <key>wide</key><integer>77777777777777777777</integer>
    <key>name</key><string>Alpha</string>
    <key>when</key><date>2014-01-01T00:00:00Z</date>
    <key>list</key><array><integer>1</integer></array>
    <key>coins</key><integer>-3x</integer>
    <key>fixed</key><integer>-3x</integer>
    <key>fixed</key><integer>12</integer>
    <key>deep</key>)" + deep + R"(
    <key>deepLater</key><integer>4</integer>
    <key>deepLater</key>)" + deep + R"(
    <key>deepBefore</key>)" + deep +
                                   R"(
    <key>deepBefore</key><integer>5</integer>
    <key>on</key><true/>
</dict>)");
    // "fixed" and "deepBefore" keep their later good values. "coins" and "deepLater" are absent
    // because their last values fail, so their earlier good values (250 and 4) are dropped too.
    const ValueMap expected{{"name", Value("Alpha")}, {"list", Value(ValueVector{Value(1)})},
                            {"fixed", Value(12)},     {"deepBefore", Value(5)},
                            {"on", Value(true)},      {"deepest", deepestValue}};
    constexpr const char* kTooDeep =
        "holds a value nested deeper than 96 levels, past what the XML reader follows";
    // Names appear in the order of the values that were left out: "coins" after "when", because
    // its failing value is its second one. Here a date is named as unreadable, while the whole
    // reading drops it silently.
    const std::vector<UnreadEntry> expectedUnread{{"wide", PropertyListEntries::kUnreadable},
                                                  {"when", PropertyListEntries::kUnreadable},
                                                  {"coins", PropertyListEntries::kUnreadable},
                                                  {"deep", kTooDeep},
                                                  {"deepLater", kTooDeep}};

    ValueMap read;
    std::vector<UnreadEntry> unread;
    ASSERT_TRUE(readPropertyListEntries(text, read, unread));
    EXPECT_EQ(Value(read), Value(expected)) << Value(read).getDescription();
    EXPECT_EQ(unread, expectedUnread);

    ValueMap arrayRoot;
    // A root that is an array has no entries to name, so the entries reading refuses it whole.
    EXPECT_FALSE(readPropertyListEntries(plist("<array><integer>1x</integer></array>"), arrayRoot, unread));
}

TEST(PropertyList, RootKinds) {
    ValueMap map;
    ValueVector vector;
    // Reading into a ValueMap needs a dict root, and reading into a ValueVector needs an array
    // root; either mismatch fails.
    EXPECT_FALSE(readPropertyList(plist("<array><integer>1</integer></array>"), map));
    ASSERT_TRUE(readPropertyList(plist("<array><integer>1</integer></array>"), vector));
    EXPECT_EQ(Value(vector), Value(ValueVector{Value(1)}));
    EXPECT_FALSE(readPropertyList(plist("<dict/>"), vector));
    // A bare dict with no plist wrapper or XML declaration is accepted.
    EXPECT_TRUE(readPropertyList("<dict><key>a</key><true/></dict>", map)) << "a bare root without <plist>";
    EXPECT_EQ(parsePropertyList(plist("<string>text</string>")), Value("text"));
    // A date at the root parses to a NONE value rather than failing.
    EXPECT_EQ(parsePropertyList(plist("<date>2014-01-01T00:00:00Z</date>")).getType(), Value::Type::NONE);
}

TEST(PropertyList, NestingWithinTheParserLimits) {
    std::string text;
    Value expected = Value(ValueVector{Value(1)});
    text = "<array><integer>1</integer></array>";
    // 41 nested arrays in all, well under the 96 levels the parser takes.
    for (int i = 0; i < 40; ++i) {
        text = "<array>" + text + "</array>";
        expected = Value(ValueVector{expected});
    }
    EXPECT_EQ(parsePropertyList(plist(text)), expected);
}

TEST(PropertyList, RoundTrip) {
    // Markup characters, quotes, UTF-8 bytes, a whitespace-only string, newlines, INT_MIN, 0.1,
    // 1e300 and empty containers must all come back unchanged through the writer and the reader.
    const ValueMap written{
        {"text", Value("a < b & \"c\" 'd' \xC3\xA9")},
        {"blank", Value(" \t ")},
        {"lines", Value("one\ntwo")},
        {"empty", Value("")},
        {"int", Value(INT_MIN)},
        {"double", Value(0.1)},
        {"huge", Value(1e300)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"map",
         Value(ValueMap{{"inner", Value(ValueVector{Value(1), Value("two"), Value(ValueMap{})})},
                        {"deeper", Value(ValueMap{{"list", Value(ValueVector{Value(ValueVector{})})}})}})},
        {"vector", Value(ValueVector{Value(ValueVector{Value(2.5)}), Value(ValueMap{{"k", Value("v")}})})},
        {"empty map", Value(ValueMap{})},
        {"empty vector", Value(ValueVector{})},
    };
    ValueMap read;
    ASSERT_TRUE(readPropertyList(writePropertyList(written), read)) << writePropertyList(written);
    EXPECT_EQ(Value(read), Value(written)) << writePropertyList(written);

    ValueVector vector;
    // A vector root is written and read back into a ValueVector.
    ASSERT_TRUE(readPropertyList(writePropertyList(ValueVector{Value(3), Value(ValueMap{})}), vector));
    EXPECT_EQ(Value(vector), Value(ValueVector{Value(3), Value(ValueMap{})}));
}

TEST(PropertyList, WritingKindsWithoutAnElement) {
    Value byte;
    byte.reset(Value::Type::BYTE);
    Value intKeyMap;
    intKeyMap.reset(Value::Type::INT_KEY_MAP);
    const ValueMap written{
        {"float", Value(0.1f)},
        {"none", Value()},
        {"byte", byte},
        {"intKeyMap", intKeyMap},
        {"list", Value(ValueVector{Value(), Value(1)})},
    };
    ValueMap read;
    ASSERT_TRUE(readPropertyList(writePropertyList(written), read));
    // A FLOAT comes back as a DOUBLE of its shortest digits; the kinds without an element are left out.
    const ValueMap expected{{"float", Value(0.1)}, {"list", Value(ValueVector{Value(1)})}};
    EXPECT_EQ(Value(read), Value(expected));
    // The double read back turns into exactly 0.1f. That holds because the writer used the float's
    // shortest digits, not the double value of 0.1f.
    EXPECT_EQ(static_cast<float>(read["float"].asDouble()), 0.1f);
}

// Equal maps give equal text whatever order their entries were made in.
TEST(PropertyList, KeysAreWrittenSorted) {
    ValueMap forward;
    ValueMap backward;
    // The same 50 entries are inserted in opposite orders, so any dependence on insertion order
    // would show as different text.
    for (int i = 0; i < 50; ++i) {
        forward["key" + std::to_string(i)] = Value(i);
        backward["key" + std::to_string(49 - i)] = Value(49 - i);
    }
    const std::string text = writePropertyList(forward);
    EXPECT_EQ(text, writePropertyList(backward));
    // "key10" comes before "key2", so keys are sorted as strings, not by the number in them.
    EXPECT_LT(text.find("<key>key10</key>"), text.find("<key>key2</key>"));
    EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
}

} // namespace
} // namespace kovra
