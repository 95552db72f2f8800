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
    std::vector<UnreadEntry> unread;
    ASSERT_TRUE(readPropertyListEntries(binary, entries, unread));
    EXPECT_EQ(Value(entries), Value(expected));
    std::sort(unread.begin(), unread.end(),
              [](const UnreadEntry& a, const UnreadEntry& b) { return a.key < b.key; });
    EXPECT_EQ(unread, (std::vector<UnreadEntry>{{"blob", PropertyListEntries::kUnreadable},
                                                {"when", PropertyListEntries::kUnreadable}}));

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

// A store's root dictionary, object 0, over the entries added in order (equal keys among them), and the
// objects of their values.
class StoreFile {
public:
    StoreFile() : _objects(1) {}

    // Adds the object; its index.
    uint64_t object(std::string bytes) {
        _objects.push_back(std::move(bytes));
        return _objects.size() - 1;
    }
    uint64_t integer(int value) { return object(std::string("\x10") + static_cast<char>(value)); }
    // `levels` arrays, each holding the next; the innermost is empty.
    uint64_t nested(int levels) {
        const uint64_t first = _objects.size();
        for (int level = 1; level < levels; ++level) {
            object(arrayOf(first + static_cast<uint64_t>(level)));
        }
        object(std::string(1, '\xA0'));
        return first;
    }
    // `levels` arrays, each holding the next twice; the innermost is empty.
    uint64_t doubling(int levels) {
        const uint64_t first = _objects.size();
        for (int level = 1; level < levels; ++level) {
            object(arrayOfTheSame(first + static_cast<uint64_t>(level), 2));
        }
        object(std::string(1, '\xA0'));
        return first;
    }
    void entry(const std::string& key, uint64_t value) {
        _entries.emplace_back(object(static_cast<char>(0x50 | key.size()) + key), value);
    }

    std::string bytes() {
        std::string root = "\xDF\x10";
        root.push_back(static_cast<char>(_entries.size()));
        for (const auto& [key, value] : _entries) {
            appendBigEndian(root, key, 4);
        }
        for (const auto& [key, value] : _entries) {
            appendBigEndian(root, value, 4);
        }
        _objects[0] = root;
        return assemble(_objects);
    }

private:
    std::vector<std::string> _objects;
    std::vector<std::pair<uint64_t, uint64_t>> _entries;
};

// In a store, a value that nests too deep (or within itself), would spread too far once read or is
// damaged costs only itself: its key reads as absent, named with why, and the rest is read, where the
// whole reading refuses the file.
TEST(BinaryPropertyList, AStoreValueOfAnyShapeCostsOnlyItself) {
    constexpr const char* kTooDeep = "holds a value nested deeper than 256 levels (or within itself)";
    struct Case {
        const char* name;
        uint64_t (*value)(StoreFile& file);
        const char* why;
    };
    const Case cases[] = {
        {"nested 257 levels", [](StoreFile& file) { return file.nested(limits::kMaxNestingDepth + 1); },
         kTooDeep},
        {"nested 200,000 levels", [](StoreFile& file) { return file.nested(200000); }, kTooDeep},
        {"holding the root", [](StoreFile& file) { return file.object(arrayOf(0)); }, kTooDeep},
        {"doubling 20 times", [](StoreFile& file) { return file.doubling(20); },
         "holds a value that would take more than 32 MiB once read"},
        {"referring past the objects", [](StoreFile& file) { return file.object(arrayOf(1u << 20)); },
         "holds a value that is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFile file;
        file.entry("coins", file.integer(7));
        file.entry("odd", c.value(file));
        file.entry("level", file.integer(3));
        const std::string bytes = file.bytes();
        EXPECT_EQ(parsePropertyList(bytes).getType(), Value::Type::NONE) << "the whole reading refuses it";
        ValueMap read;
        std::vector<UnreadEntry> unread;
        ASSERT_TRUE(readPropertyListEntries(bytes, read, unread));
        EXPECT_EQ(Value(read), Value(ValueMap{{"coins", Value(7)}, {"level", Value(3)}}));
        EXPECT_EQ(unread, (std::vector<UnreadEntry>{{"odd", c.why}}));
    }
}

// The bound on what a store's values take once read is shared: a value that would pass what the ones
// before it left is left out. Of equal keys the last wins, as in the XML form: a key is named only when
// its last value is left out.
TEST(BinaryPropertyList, AStoresEntriesShareTheBoundAndTheLastOfEqualKeysWins) {
    // 16 MiB less 128 bytes each once read: two and their keys pass the bound.
    StoreFile file;
    file.entry("first", file.doubling(17));
    file.entry("second", file.doubling(17));
    file.entry("fixed", file.nested(300));
    file.entry("fixed", file.integer(5));
    file.entry("broken", file.integer(6));
    file.entry("broken", file.nested(300));
    file.entry("dated", file.integer(8));
    file.entry("dated", file.object("\x33" + std::string(8, '\0')));
    ValueMap read;
    std::vector<UnreadEntry> unread;
    ASSERT_TRUE(readPropertyListEntries(file.bytes(), read, unread));
    EXPECT_EQ(read.count("first"), 1u);
    EXPECT_EQ(read.count("second"), 0u);
    EXPECT_EQ(read["fixed"], Value(5));
    EXPECT_EQ(read.count("broken"), 0u);
    EXPECT_EQ(read.count("dated"), 0u);
    EXPECT_EQ(unread, (std::vector<UnreadEntry>{
                          {"second", "holds a value that would take more than 32 MiB once read"},
                          {"broken", "holds a value nested deeper than 256 levels (or within itself)"},
                          {"dated", PropertyListEntries::kUnreadable}}));
}

// Objects may run on into the offset table. A store whose last key does, beside a damaged value that
// is left out, reads that key as the bytes it has in the file.
TEST(BinaryPropertyList, AKeyRunningIntoTheOffsetTableReadsTheSameWhenAValueIsLeftOut) {
    using namespace std::string_literals;
    std::string bytes = "bplist00"s + "\xD2\x01\x04\x02\x03"s + // root: "a" = 7, the long key = object 3
                        "\x51"
                        "a"s +        // object 1
                        "\x10\x07"s + // object 2
                        "\xA1\xFF"s + // object 3: an array of an object there is none of
                        "\x57"
                        "kb"s; // object 4: seven characters, the last five the offset table's
    const std::string offsets = "\x08\x0D\x0F\x11\x13"s;
    const std::string key = "kb" + offsets;
    const uint64_t table = bytes.size();
    bytes += offsets;
    bytes.append(6, '\0');
    bytes.push_back(1); // offset size
    bytes.push_back(1); // reference size
    appendBigEndian(bytes, 5, 8);
    appendBigEndian(bytes, 0, 8);
    appendBigEndian(bytes, table, 8);
    ValueMap read;
    std::vector<UnreadEntry> unread;
    ASSERT_TRUE(readPropertyListEntries(bytes, read, unread));
    EXPECT_EQ(Value(read), Value(ValueMap{{"a", Value(7)}}));
    EXPECT_EQ(unread, (std::vector<UnreadEntry>{{key, "holds a value that is damaged"}}));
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
