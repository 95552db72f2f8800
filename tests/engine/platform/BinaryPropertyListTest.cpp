// Binary property lists: the same values as the XML form, and files that nest too deep, refer
// back into themselves or are damaged.
#include "engine/platform/BinaryPropertyList.h"

#include "engine/core/Limits.h"
#include "engine/platform/PropertyList.h"
#include "tests/support/BinaryPlist.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kovra {
namespace {

void appendBigEndian(std::string& bytes, uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>(value >> shift));
    }
}

// Objects given as their bytes (references 4 bytes wide), object 0 the root, with the offset
// table and the trailer after them.
std::string assemble(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const uint64_t table = bytes.size();
    for (const uint64_t offset : offsets) {
        appendBigEndian(bytes, offset, 4);
    }
    bytes.append(6, '\0');
    bytes.push_back(4); // offset size
    bytes.push_back(4); // reference size
    appendBigEndian(bytes, objects.size(), 8);
    appendBigEndian(bytes, 0, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

// An array of one element: the object at index `child`.
std::string arrayOf(uint64_t child) {
    std::string object(1, '\xA1');
    appendBigEndian(object, child, 4);
    return object;
}

// `levels` arrays, each holding the next; the innermost one is empty.
std::string nestedArrays(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i + 1 < levels; ++i) {
        objects.push_back(arrayOf(static_cast<uint64_t>(i) + 1));
    }
    objects.emplace_back(1, '\xA0');
    return assemble(objects);
}

TEST(BinaryPropertyList, ReadsTheKindsTheXmlFormHas) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "name", plist_new_string("sprite & sheet"));
    plist_dict_set_item(root, "count", plist_new_uint(static_cast<uint64_t>(int64_t{-12})));
    plist_dict_set_item(root, "wide", plist_new_uint((uint64_t{1} << 32) + 5));
    plist_dict_set_item(root, "scale", plist_new_real(0.5));
    plist_dict_set_item(root, "on", plist_new_bool(1));
    plist_dict_set_item(root, "when", plist_new_date(0, 0));
    plist_dict_set_item(root, "blob", plist_new_data("\x01\x02", 2));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("x"));
    plist_array_append_item(list, plist_new_data("\x03", 1));
    plist_array_append_item(list, plist_new_dict());
    plist_dict_set_item(root, "list", list);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    const std::string binary(bytes, length);
    std::free(bytes);

    ASSERT_TRUE(isBinaryPropertyList(binary));
    ValueMap read;
    ASSERT_TRUE(readPropertyList(binary, read));
    const ValueMap expected{
        {"name", Value("sprite & sheet")},
        {"count", Value(-12)},
        {"wide", Value(5)}, // the low 32 bits, as in the XML form
        {"scale", Value(0.5)},
        {"on", Value(true)},
        {"list", Value(ValueVector{Value("x"), Value(ValueMap{})})},
    };
    EXPECT_EQ(Value(read), Value(expected)) << Value(read).getDescription();
    EXPECT_EQ(read["scale"].getType(), Value::Type::DOUBLE);
    // Keeping what reads, the entries of the root that are skipped are named.
    ValueMap entries;
    std::vector<std::string> unread;
    ASSERT_TRUE(readPropertyListEntries(binary, entries, unread));
    EXPECT_EQ(Value(entries), Value(expected));
    std::sort(unread.begin(), unread.end());
    EXPECT_EQ(unread, (std::vector<std::string>{"blob", "when"}));

    const Value tree(ValueVector{Value(ValueMap{{"a", Value(1)}}), Value("b")});
    EXPECT_EQ(parsePropertyList(test::binaryPropertyList(tree)), tree);
}

TEST(BinaryPropertyList, NestingIsLimitedBeforeTheLibraryRecurses) {
    EXPECT_EQ(parsePropertyList(nestedArrays(limits::kMaxNestingDepth)).getType(), Value::Type::VECTOR);
    EXPECT_EQ(parsePropertyList(nestedArrays(limits::kMaxNestingDepth + 1)).getType(), Value::Type::NONE);
    // Deep enough to overflow the stack of a parser that recursed through it.
    EXPECT_EQ(parsePropertyList(nestedArrays(200000)).getType(), Value::Type::NONE);
}

// An array of `references` elements, every one the object at index `child`.
std::string arrayOfTheSame(uint64_t child, int references) {
    std::string object(1, '\xAF');
    object += '\x11'; // the count follows as a 2-byte integer
    appendBigEndian(object, static_cast<uint64_t>(references), 2);
    for (int i = 0; i < references; ++i) {
        appendBigEndian(object, child, 4);
    }
    return object;
}

// `levels` arrays, each holding the next one twice; the innermost one is empty.
std::string doublingArrays(int levels) {
    std::vector<std::string> objects;
    for (int i = 0; i + 1 < levels; ++i) {
        objects.push_back(arrayOfTheSame(static_cast<uint64_t>(i) + 1, 2));
    }
    objects.emplace_back(1, '\xA0');
    return assemble(objects);
}

// An array of `references` elements, every one the same string of `length` letters, as a writer that
// shares equal strings stores it.
std::string sharedStringAsWritten(int references, std::size_t length) {
    plist_t root = plist_new_array();
    for (int i = 0; i < references; ++i) {
        plist_array_append_item(root, plist_new_string(std::string(length, 'n').c_str()));
    }
    char* bytes = nullptr;
    uint32_t size = 0;
    plist_to_bin(root, &bytes, &size);
    plist_free(root);
    std::string binary(bytes, size);
    std::free(bytes);
    return binary;
}

// Reading every reference anew, a few hundred bytes of arrays that each hold the next one twice would
// spread to gigabytes: such a file is refused by what it would take once read. Equal strings shared by
// many references, as writers store them, read whatever the file's size, up to that bound.
TEST(BinaryPropertyList, SharedObjectsAreBoundedByWhatTheyWouldTakeOnceRead) {
    // The array and one string of that length at every reference, each a value.
    const auto spread = [](uint64_t references, uint64_t length) {
        return limits::kPropertyListValueBytes * (references + 1) + 2 * length * references;
    };
    constexpr std::size_t kLength = 1000;
    const uint64_t atTheBound = (limits::kMaxPropertyListSpread - limits::kPropertyListValueBytes) /
                                (limits::kPropertyListValueBytes + 2 * kLength);
    ASSERT_LE(spread(atTheBound, kLength), limits::kMaxPropertyListSpread);
    ASSERT_GT(spread(atTheBound + 1, kLength), limits::kMaxPropertyListSpread);
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t elements; // 0: refused
    };
    const Case cases[] = {
        {"200 references to a string of 24 letters", sharedStringAsWritten(200, 24), 200},
        {"a string shared up to the bound", sharedStringAsWritten(static_cast<int>(atTheBound), kLength),
         atTheBound},
        {"a string shared past the bound", sharedStringAsWritten(static_cast<int>(atTheBound) + 1, kLength),
         0},
        {"arrays doubling 20 times", doublingArrays(20), 0},
        {"arrays doubling 24 times", doublingArrays(24), 0},
    };
    EXPECT_EQ(cases[0].bytes.size(), 272u) << "as the writer stores it";
    EXPECT_LT(cases[4].bytes.size(), 500u) << "a few hundred bytes";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value read = parsePropertyList(c.bytes);
        if (c.elements == 0) {
            EXPECT_EQ(read.getType(), Value::Type::NONE);
            continue;
        }
        ASSERT_EQ(read.getType(), Value::Type::VECTOR);
        EXPECT_EQ(read.asValueVector().size(), c.elements);
    }

    const std::string name = "a name shared widely";
    const Value shared = parsePropertyList(assemble({arrayOfTheSame(1, 100), "\x5F\x10\x14" + name}));
    ASSERT_EQ(shared.getType(), Value::Type::VECTOR);
    EXPECT_EQ(shared.asValueVector(), ValueVector(100, Value(name)));
}

// A dictionary of one entry: the given key object, and true.
std::string dictionaryWithKey(const std::string& key) {
    std::string dictionary(1, '\xD1');
    appendBigEndian(dictionary, 1, 4);
    appendBigEndian(dictionary, 2, 4);
    return assemble({dictionary, key, std::string(1, '\x09')});
}

// A key holding a NUL, which libplist would stop the program for, makes the file unreadable.
TEST(BinaryPropertyList, KeysWithANulAreRefused) {
    using namespace std::string_literals;
    EXPECT_EQ(parsePropertyList(dictionaryWithKey("\x53"
                                                  "a\0b"s))
                  .getType(),
              Value::Type::NONE);
    EXPECT_EQ(parsePropertyList(dictionaryWithKey("\x62"
                                                  "\0a\0\0"s))
                  .getType(),
              Value::Type::NONE);
    EXPECT_EQ(parsePropertyList(dictionaryWithKey("\x09")).getType(), Value::Type::NONE); // not a string
    EXPECT_EQ(parsePropertyList(dictionaryWithKey("\x53"
                                                  "abc")),
              Value(ValueMap{{"abc", Value(true)}}));
    EXPECT_EQ(parsePropertyList(dictionaryWithKey("\x62"
                                                  "\0a\0b"s)),
              Value(ValueMap{{"ab", Value(true)}}));
}

TEST(BinaryPropertyList, DamagedFilesReadAsNothing) {
    const std::string whole = nestedArrays(3);
    std::string selfReferring = assemble({arrayOf(0)});
    std::string childOutOfRange = assemble({arrayOf(7)});
    std::string tableOutOfRange = whole;
    tableOutOfRange[tableOutOfRange.size() - 1] = '\x7F';
    const std::string cases[] = {
        selfReferring,   childOutOfRange,
        tableOutOfRange, whole.substr(0, whole.size() - 1),
        "bplist00",      "bplist00" + std::string(40, '\xFF'),
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(parsePropertyList(bytes).getType(), Value::Type::NONE);
    }
    EXPECT_EQ(parsePropertyList(whole).getType(), Value::Type::VECTOR);
}

} // namespace
} // namespace kovra
