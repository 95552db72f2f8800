// Json: values, escapes, failure positions, nesting depth, reads bounded by the terminator, and
// member lookup.
#include "engine/skeleton/Json.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kovra {
namespace {

// Disposes the tree when the test ends.
using Tree = std::unique_ptr<Json, void (*)(Json*)>;

Tree parse(const char* text) {
    return Tree(Json_create(text), Json_dispose);
}

// The text in a heap block of exactly its bytes (embedded NULs included) plus the terminator, so
// that AddressSanitizer reports any read past the end.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

TEST(Json, Scalars) {
    struct Case {
        const char* text;
        int type;
        float valueFloat;
        int valueInt;
    };
    const Case cases[] = {
        {"0", Json_Number, 0.0f, 0},           {"-1.5", Json_Number, -1.5f, -1},
        {"2.9", Json_Number, 2.9f, 2},         {"-2.9", Json_Number, -2.9f, -2},
        {"1e3", Json_Number, 1000.0f, 1000},   {"2.5E-1", Json_Number, 0.25f, 0},
        {"12abc", Json_Number, 12.0f, 12},     // text after the value is ignored
        {" \x01\t\n 7", Json_Number, 7.0f, 7}, // every byte from 1 to 32 is white space
        {"true", Json_True, 0.0f, 1},          {"false", Json_False, 0.0f, 0},
        {"null", Json_NULL, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tree tree = parse(c.text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Json_getError(), nullptr);
        EXPECT_EQ(tree->type, c.type);
        EXPECT_FLOAT_EQ(tree->valueFloat, c.valueFloat);
        EXPECT_EQ(tree->valueInt, c.valueInt);
    }
}

// Numbers read the same whatever the process locale: under one that writes decimals with a comma,
// "1.5" is still one and a half, and "1,5" is still 1 followed by other text.
TEST(Json, NumbersIgnoreTheLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "scripts/install-deps installs locales-all";
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5); // the locale took effect
    Tree dotted = parse("[1.5, -2.25e1]");
    Tree comma = parse("1,5");
    std::setlocale(LC_NUMERIC, before.c_str());
    ASSERT_NE(dotted, nullptr);
    EXPECT_FLOAT_EQ(dotted->child->valueFloat, 1.5f);
    EXPECT_FLOAT_EQ(dotted->child->next->valueFloat, -22.5f);
    ASSERT_NE(comma, nullptr);
    EXPECT_FLOAT_EQ(comma->valueFloat, 1.0f);
}

// A number beyond int saturates its integer value instead of an undefined conversion.
TEST(Json, HugeNumbersSaturate) {
    struct Case {
        const char* text;
        int valueInt;
    };
    const Case cases[] = {{"1e40", INT_MAX}, {"-1e40", INT_MIN}, {"3e9", INT_MAX}, {"-nan", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tree tree = parse(c.text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->valueInt, c.valueInt);
    }
}

TEST(Json, Strings) {
    struct Case {
        const char* text;
        std::string value;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("a\nb\tc\rd\be\ff")", "a\nb\tc\rd\be\ff"},
        {R"("\"q\"\\\/\x")", "\"q\"\\/x"}, // any other escaped byte stands for itself
        {R"("caf\u00e9")", "caf\xC3\xA9"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\udc00b")", "ab"},       // a lone low surrogate writes nothing
        {R"("a\ud83db")", "ab"},       // a high surrogate without its pair writes nothing
        {R"("a\ud83d\u0041b")", "ab"}, // nor with a second escape that is not a low surrogate
        {R"("a\u0000b")", "ab"},
        {R"("open)", "open"}, // no closing quote: the string ends with the text
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tree tree = parse(c.text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->type, Json_String);
        EXPECT_EQ(std::string(tree->valueString), c.value);
    }
}

TEST(Json, Containers) {
    Tree tree = parse(R"( { "list" : [ 1 , "two" , [ ] , { } ] , "n" : null } trailing)");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->type, Json_Object);
    EXPECT_EQ(tree->size, 2);
    const Json* list = tree->child;
    EXPECT_STREQ(list->name, "list");
    ASSERT_EQ(list->type, Json_Array);
    ASSERT_EQ(list->size, 4);
    const Json* one = list->child;
    EXPECT_EQ(one->valueInt, 1);
    EXPECT_EQ(one->name, nullptr);
    EXPECT_STREQ(one->next->valueString, "two");
    EXPECT_EQ(one->next->next->type, Json_Array);
    EXPECT_EQ(one->next->next->size, 0);
    EXPECT_EQ(one->next->next->next->type, Json_Object);
    EXPECT_EQ(one->next->next->next->next, nullptr);
    EXPECT_STREQ(list->next->name, "n");
    EXPECT_EQ(list->next->type, Json_NULL);
}

// The error position is the byte where parsing stopped.
TEST(Json, FailurePositions) {
    struct Case {
        const char* text;
        std::ptrdiff_t errorAt;
    };
    const Case cases[] = {
        {"", 0},          {"   ", 3},        {"nul", 0},      {"-", 0},        {"-x", 0},
        {"+1", 0},        {"[1,]", 3},       {"[1 2]", 3},    {"[1", 2},       {"{a:1}", 1},
        {"{\"a\" 1}", 5}, {"{\"a\":1,}", 7}, {"{\"a\":1", 6}, {"{\"a\":}", 5}, {"[\"x\":1]", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), nullptr);
        ASSERT_NE(Json_getError(), nullptr);
        EXPECT_EQ(Json_getError() - c.text, c.errorAt);
    }
    EXPECT_EQ(parse(nullptr), nullptr);
    EXPECT_EQ(Json_getError(), nullptr);
}

std::string nestedArrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 1; i < depth; ++i) {
        text += R"({"k":)";
    }
    return text + "{}" + std::string(depth - 1, '}');
}

// Deep nesting is refused at the first container past the limit, never by running out of stack.
TEST(Json, NestingDepthIsLimited) {
    for (auto nested : {nestedArrays, nestedObjects}) {
        const std::string deepest = nested(SK_JSON_MAX_DEPTH);
        SCOPED_TRACE(deepest.substr(0, 10));
        EXPECT_NE(parse(deepest.c_str()), nullptr);
        const std::string tooDeep = nested(SK_JSON_MAX_DEPTH + 1);
        EXPECT_EQ(parse(tooDeep.c_str()), nullptr);
        ASSERT_NE(Json_getError(), nullptr);
        EXPECT_EQ(Json_getError() - tooDeep.c_str(), static_cast<std::ptrdiff_t>(tooDeep.find_last_of("[{")));
    }
    const std::string hostile(1 << 20, '[');
    EXPECT_EQ(parse(hostile.c_str()), nullptr);
}

// Text that ends inside an escape, string or number: the parser stops at the terminator. The
// bytes after an embedded NUL would make the naive parser succeed.
TEST(Json, NeverReadsPastTheTerminator) {
    struct Case {
        std::string text;
        bool parses;
        std::string value; // of the string, when it parses
    };
    const Case cases[] = {
        {"\"ab\\", true, "ab"},
        {"\"\\u12", true, "\x12"},
        {"\"\\u", true, ""},
        {"\"\\ud83d\\", true, ""},
        {"\"\\ud83d\\u", true, ""},
        {"\"\\ud83d\\ude0", true, ""},
        {"\"abc", true, "abc"},
        {std::string("[\"a\\\0\",1]", 9), false, ""},
        {std::string("[\"\\u1\0002345\",1]", 14), false, ""},
        {std::string("[\"\\ud83d\\\0u\",1]", 15), false, ""},
        {"[1.5", false, ""},
        {"{\"k\":-", false, ""},
        {"tru", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = exactCopy(c.text);
        Tree tree = parse(text.get());
        ASSERT_EQ(tree != nullptr, c.parses);
        if (tree) {
            EXPECT_EQ(std::string(tree->valueString), c.value);
        } else {
            EXPECT_LE(Json_getError() - text.get(), static_cast<std::ptrdiff_t>(std::strlen(text.get())));
        }
    }
}

TEST(Json, Lookup) {
    Tree tree = parse(R"({"Name":"first","name":"second","n":5.5,"s":"x","t":true,"f":false,"o":{}})");
    ASSERT_NE(tree, nullptr);
    // Keys ignore letter case; repeated keys are all kept and the first is found.
    EXPECT_EQ(tree->size, 7);
    EXPECT_STREQ(Json_getItem(tree.get(), "NAME")->valueString, "first");
    EXPECT_EQ(Json_getItem(tree.get(), "nam"), nullptr);
    EXPECT_EQ(Json_getItem(tree.get(), nullptr), nullptr);
    EXPECT_EQ(Json_getItem(nullptr, "n"), nullptr);

    struct Case {
        const char* key;
        const char* string;
        float number;
        int integer;
    };
    const Case cases[] = {
        {"n", nullptr, 5.5f, 5}, {"s", "x", 0.0f, 0},     {"t", nullptr, 0.0f, 1},
        {"f", nullptr, 0.0f, 0}, {"o", nullptr, 0.0f, 0}, {"absent", "default", -1.0f, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const char* string = Json_getString(tree.get(), c.key, "default");
        EXPECT_EQ(string ? std::string(string) : "(null)", c.string ? std::string(c.string) : "(null)");
        EXPECT_FLOAT_EQ(Json_getFloat(tree.get(), c.key, -1.0f), c.number);
        EXPECT_EQ(Json_getInt(tree.get(), c.key, -2), c.integer);
    }
}

} // namespace
} // namespace kovra
