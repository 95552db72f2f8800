// Binary property lists: a look at the object graph's shape, then libplist's parser and the
// conversion of its nodes into values.
#include "engine/platform/BinaryPropertyList.h"

#include "engine/core/ByteReader.h"
#include "engine/core/Limits.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

// ---- The object graph's shape ----

// Checked here before libplist sees the data. libplist parses a container's children by recursion,
// one level per nesting, so a file nested a few hundred thousand levels deep, which a megabyte
// holds, would overflow the stack; and it asserts (ending the program) on a dictionary key that
// holds a NUL. The walk measures the depth from the offset table and the object references,
// without recursing deeper than the limit, and looks at every key. libplist also reads an object
// anew at every reference to it, so a few hundred bytes of arrays that each refer twice to the next
// would spread into billions of values; the walk adds up that spread too, in the bytes it would take.
class ShapeCheck {
public:
    explicit ShapeCheck(std::string_view bytes)
        : _bytes(reinterpret_cast<const std::uint8_t*>(bytes.data())), _size(bytes.size()) {}

    bool passes() {
        if (!readTrailer()) {
            return false;
        }
        return depthBelow(_topObject, 0).has_value() &&
               _spread[static_cast<std::size_t>(_topObject)] <= limits::kMaxPropertyListSpread;
    }

    // An entry of the root dictionary that does not pass, by its place among the entries, with why.
    struct Cut {
        std::uint64_t ordinal;
        std::string why;
    };

    // The entries of a root dictionary whose values nest too deep, are damaged, or would spread past what
    // the entries before them leave of the bound. Nothing when the root is no dictionary or one of its
    // keys or references is unusable.
    std::optional<std::vector<Cut>> rootEntryCuts() {
        const std::optional<Header> root = readTrailer() ? headerOf(_topObject) : std::nullopt;
        if (!root || root->kind != kDictionary ||
            root->count > std::numeric_limits<std::uint64_t>::max() / 2 ||
            !fits(root->contents, 2 * root->count, _referenceSize)) {
            return std::nullopt;
        }
        std::vector<Cut> cuts;
        std::uint64_t spread = ownSpread(*root);
        for (std::uint64_t i = 0; i < root->count; ++i) {
            const auto key = rootReference(*root, i);
            const auto value = rootReference(*root, root->count + i);
            if (!key || !value || !isPlainKey(*key)) {
                return std::nullopt;
            }
            _failure = Failure::Damaged;
            if (!depthBelow(*value, 1)) {
                cuts.push_back({i, _failure == Failure::TooDeep ? kTooDeep : kDamaged});
                continue;
            }
            const std::uint64_t entry =
                ownSpread(*headerOf(*key)) + _spread[static_cast<std::size_t>(*value)];
            if (entry > limits::kMaxPropertyListSpread - std::min(spread, limits::kMaxPropertyListSpread)) {
                cuts.push_back({i, kSpreadsTooFar});
                continue;
            }
            spread += entry;
        }
        return cuts;
    }

    // The data with every cut entry of the root (rootEntryCuts) holding its own key in place of its value,
    // in a root dictionary of its own after the whole data: libplist then reads none of what was cut, and
    // an object that runs on into the old offset table or trailer still reads the bytes it was checked on.
    std::string withoutCutValues(const std::vector<Cut>& cuts) const {
        const Header root = *headerOf(_topObject);
        std::string bytes(reinterpret_cast<const char*>(_bytes), static_cast<std::size_t>(_size));
        const std::uint64_t rootOffset = bytes.size();
        bytes.push_back(static_cast<char>(kDictionary << 4 | 0xF));
        bytes.push_back('\x13'); // the count follows as an 8-byte integer
        appendBigEndian(bytes, root.count, 8);
        for (std::uint64_t i = 0; i < root.count; ++i) {
            appendBigEndian(bytes, *rootReference(root, i), _referenceSize);
        }
        std::uint64_t next = 0;
        for (std::uint64_t i = 0; i < root.count; ++i) {
            const bool cut = next < cuts.size() && cuts[next].ordinal == i;
            next += cut ? 1 : 0;
            appendBigEndian(bytes, *rootReference(root, cut ? i : root.count + i), _referenceSize);
        }
        const std::uint64_t table = bytes.size();
        unsigned offsetSize = _offsetSize;
        while (offsetSize < 8 && rootOffset >> (8 * offsetSize) != 0) {
            ++offsetSize;
        }
        for (std::uint64_t object = 0; object < _objectCount; ++object) {
            appendBigEndian(bytes, *readNumber(_offsetTable + object * _offsetSize, _offsetSize), offsetSize);
        }
        appendBigEndian(bytes, rootOffset, offsetSize);
        bytes.append(6, '\0');
        bytes.push_back(static_cast<char>(offsetSize));
        bytes.push_back(static_cast<char>(_referenceSize));
        appendBigEndian(bytes, _objectCount + 1, 8);
        appendBigEndian(bytes, _objectCount, 8);
        appendBigEndian(bytes, table, 8);
        return bytes;
    }

private:
    // Why a walk failed: a level past the limit, or an object it cannot follow.
    enum class Failure { TooDeep, Damaged };

    static constexpr const char* kTooDeep = "holds a value nested deeper than 256 levels (or within itself)";
    static constexpr const char* kDamaged = "holds a value that is damaged";
    static constexpr const char* kSpreadsTooFar = "holds a value that would take more than 32 MiB once read";
    static_assert(limits::kMaxNestingDepth == 256, "the reason names the bound");
    static_assert(limits::kMaxPropertyListSpread == (std::uint64_t{32} << 20), "the reason names the bound");

    static void appendBigEndian(std::string& bytes, std::uint64_t value, unsigned width) {
        for (unsigned byte = width; byte > 0; --byte) {
            bytes.push_back(static_cast<char>(value >> (8 * (byte - 1))));
        }
    }

    static constexpr int kUnknown = -1;
    // Where a spread stops being added up: far past any bound, and no sum of two passes 64 bits.
    static constexpr std::uint64_t kSpreadCeiling = std::uint64_t{1} << 62;
    static constexpr unsigned kData = 0x4;
    static constexpr unsigned kAsciiString = 0x5;
    static constexpr unsigned kUtf16String = 0x6;
    static constexpr unsigned kArray = 0xA;
    static constexpr unsigned kSet = 0xC;
    static constexpr unsigned kDictionary = 0xD;

    // Big-endian unsigned of `width` bytes (1 to 8) at `at`; nothing when it passes the end.
    std::optional<std::uint64_t> readNumber(std::uint64_t at, unsigned width) const {
        if (width < 1 || width > 8 || at > _size || width > _size - at) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            value = value << 8 | _bytes[at + i];
        }
        return value;
    }

    bool readTrailer() {
        if (_size < kMagic.size() + kTrailerSize) {
            return false;
        }
        const std::uint64_t trailer = _size - kTrailerSize;
        _offsetSize = _bytes[trailer + 6];
        _referenceSize = _bytes[trailer + 7];
        const auto count = readNumber(trailer + 8, 8);
        const auto top = readNumber(trailer + 16, 8);
        const auto table = readNumber(trailer + 24, 8);
        // Every object takes at least one byte before the table.
        if (!count || !top || !table || *count == 0 || *count > _size || *top >= *count || _offsetSize < 1 ||
            _offsetSize > 8 || _referenceSize < 1 || _referenceSize > 8 || *table > trailer ||
            *count > (trailer - *table) / _offsetSize) {
            return false;
        }
        _objectCount = *count;
        _topObject = *top;
        _offsetTable = *table;
        _depthBelow.assign(static_cast<std::size_t>(_objectCount), kUnknown);
        _spread.assign(static_cast<std::size_t>(_objectCount), 0);
        return true;
    }

    // An object's kind (the marker's high nibble), the count of its low nibble (or of the integer
    // after the marker, when the nibble is 0xF) and where its contents start.
    struct Header {
        unsigned kind;
        std::uint64_t count;
        std::uint64_t contents;
    };

    std::optional<Header> headerOf(std::uint64_t object) const {
        const auto at = readNumber(_offsetTable + object * _offsetSize, _offsetSize);
        const auto marker = at ? readNumber(*at, 1) : std::nullopt;
        if (!marker) {
            return std::nullopt;
        }
        Header header{static_cast<unsigned>(*marker >> 4), *marker & 0xF, *at + 1};
        if (header.count != 0xF) {
            return header;
        }
        const auto countMarker = readNumber(header.contents, 1);
        if (!countMarker || (*countMarker >> 4) != 0x1 || (*countMarker & 0xF) > 3) {
            return std::nullopt;
        }
        const unsigned width = 1u << (*countMarker & 0xF);
        const auto count = readNumber(header.contents + 1, width);
        if (!count) {
            return std::nullopt;
        }
        header.count = *count;
        header.contents += 1 + width;
        return header;
    }

    // The root dictionary's `index`th reference (its keys first, then its values), when it names an
    // object.
    std::optional<std::uint64_t> rootReference(const Header& root, std::uint64_t index) const {
        const auto object = readNumber(root.contents + index * _referenceSize, _referenceSize);
        return object && *object < _objectCount ? object : std::nullopt;
    }

    // Whether `count` items of `width` bytes fit between `first` and the end.
    bool fits(std::uint64_t first, std::uint64_t count, unsigned width) const {
        return first <= _size && count <= (_size - first) / width;
    }

    // A string without a NUL character.
    bool isPlainKey(std::uint64_t object) const {
        const std::optional<Header> header = headerOf(object);
        if (!header || (header->kind != kAsciiString && header->kind != kUtf16String)) {
            return false;
        }
        const unsigned width = header->kind == kAsciiString ? 1 : 2;
        if (!fits(header->contents, header->count, width)) {
            return false;
        }
        for (std::uint64_t i = 0; i < header->count; ++i) {
            if (readNumber(header->contents + i * width, width) == std::uint64_t{0}) {
                return false;
            }
        }
        return true;
    }

    // The levels of containers at and below the object, when they and the `level` containers above
    // it stay within the limit. A reference back into the object's own ancestry never ends, so it
    // passes the limit.
    std::optional<int> depthBelow(std::uint64_t object, int level) {
        if (level > limits::kMaxNestingDepth) {
            _failure = Failure::TooDeep;
            return std::nullopt;
        }
        int& known = _depthBelow[static_cast<std::size_t>(object)];
        if (known == kUnknown) {
            const std::optional<int> measured = measure(object, level);
            if (!measured) {
                return std::nullopt;
            }
            known = *measured;
        }
        if (level + known > limits::kMaxNestingDepth) {
            _failure = Failure::TooDeep;
            return std::nullopt;
        }
        return known;
    }

    // The object's value counts what it takes once read, and each byte of its string or data two more:
    // held in both trees.
    static std::uint64_t ownSpread(const Header& header) {
        constexpr std::uint64_t kValue = limits::kPropertyListValueBytes;
        switch (header.kind) {
        case kData:
        case kAsciiString:
            return kValue + std::min(header.count, kSpreadCeiling / 2) * 2;
        case kUtf16String:
            return kValue + std::min(header.count, kSpreadCeiling / 4) * 4;
        default:
            return kValue;
        }
    }

    // Also notes the object's spread: its own, and its children's at every reference.
    std::optional<int> measure(std::uint64_t object, int level) {
        const std::optional<Header> header = headerOf(object);
        if (!header) {
            return std::nullopt;
        }
        std::uint64_t& spread = _spread[static_cast<std::size_t>(object)];
        spread = ownSpread(*header);
        if (header->kind != kArray && header->kind != kSet && header->kind != kDictionary) {
            return 0;
        }
        // A dictionary refers to its keys, then to its values.
        const std::uint64_t keys = header->kind == kDictionary ? header->count : 0;
        if (keys > std::numeric_limits<std::uint64_t>::max() / 2 ||
            !fits(header->contents, header->count + keys, _referenceSize)) {
            return std::nullopt;
        }
        int deepest = 0;
        for (std::uint64_t i = 0; i < header->count + keys; ++i) {
            const auto child = readNumber(header->contents + i * _referenceSize, _referenceSize);
            if (!child || *child >= _objectCount || (i < keys && !isPlainKey(*child))) {
                return std::nullopt;
            }
            const std::optional<int> below = depthBelow(*child, level + 1);
            if (!below) {
                return std::nullopt;
            }
            deepest = std::max(deepest, *below);
            spread = std::min(spread + _spread[static_cast<std::size_t>(*child)], kSpreadCeiling);
        }
        return deepest + 1;
    }

    const std::uint8_t* _bytes;
    std::uint64_t _size;
    unsigned _offsetSize = 0;
    unsigned _referenceSize = 0;
    std::uint64_t _objectCount = 0;
    std::uint64_t _topObject = 0;
    std::uint64_t _offsetTable = 0;
    std::vector<int> _depthBelow;        // per object, kUnknown until measured
    std::vector<std::uint64_t> _spread;  // per object, once measured
    Failure _failure = Failure::Damaged; // why the last walk that failed did
};

// ---- Conversion ----

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using PlistTree = std::unique_ptr<void, PlistFree>;

// What libplist hands over with malloc.
struct CFree {
    void operator()(void* block) const { std::free(block); }
};

std::optional<Value> convert(plist_t node);

std::optional<Value> convertDictionary(plist_t node) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    const std::unique_ptr<void, CFree> iteratorOwner(iterator);
    if (iterator == nullptr) {
        return std::nullopt;
    }
    ValueMap map;
    for (;;) {
        char* name = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &name, &item);
        const std::unique_ptr<char, CFree> key(name);
        if (item == nullptr) {
            return Value(std::move(map));
        }
        std::optional<Value> value = key != nullptr ? convert(item) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        if (value->getType() != Value::Type::NONE) {
            map[key.get()] = std::move(*value);
        }
    }
}

std::optional<Value> convertArray(plist_t node) {
    ValueVector vector;
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<Value> value = convert(plist_array_get_item(node, i));
        if (!value) {
            return std::nullopt;
        }
        if (value->getType() != Value::Type::NONE) {
            vector.push_back(std::move(*value));
        }
    }
    return Value(std::move(vector));
}

std::optional<Value> convert(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertDictionary(node);
    case PLIST_ARRAY:
        return convertArray(node);
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return text != nullptr ? std::optional<Value>(Value(std::string(text, length))) : std::nullopt;
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // As the XML reader: the low 32 bits.
        return Value(static_cast<int32_t>(static_cast<uint32_t>(number)));
    }
    case PLIST_REAL: {
        double number = 0.0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_DATE:
    case PLIST_DATA:
    case PLIST_UID:
        return Value(); // skipped by the caller
    default:
        return std::nullopt;
    }
}

// The tree libplist reads from the data; null when it reads none.
PlistTree readTree(std::string_view bytes) {
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return PlistTree(root);
}

// The root dictionary's entries, those at the places cut left out with their reasons.
bool convertRootEntries(plist_t root, const std::vector<ShapeCheck::Cut>& cuts,
                        PropertyListEntries& entries) {
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root, &iterator);
    const std::unique_ptr<void, CFree> iteratorOwner(iterator);
    if (iterator == nullptr) {
        return false;
    }
    auto cut = cuts.begin();
    for (std::uint64_t ordinal = 0;; ++ordinal) {
        char* name = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(root, iterator, &name, &item);
        const std::unique_ptr<char, CFree> key(name);
        if (item == nullptr) {
            return true;
        }
        if (key == nullptr) {
            return false;
        }
        if (cut != cuts.end() && cut->ordinal == ordinal) {
            entries.leaveOut(key.get(), (cut++)->why);
            continue;
        }
        std::optional<Value> value = convert(item);
        if (value && value->getType() != Value::Type::NONE) {
            entries.read(key.get(), std::move(*value));
        } else {
            entries.leaveOut(key.get(), PropertyListEntries::kUnreadable);
        }
    }
}

bool fitsLibplist(std::string_view bytes) {
    return isBinaryPropertyList(bytes) && bytes.size() <= std::numeric_limits<uint32_t>::max();
}

} // namespace

bool isBinaryPropertyList(std::string_view bytes) {
    return bytes.starts_with(kMagic);
}

Value parseBinaryPropertyList(std::string_view bytes) {
    if (!fitsLibplist(bytes) || !ShapeCheck(bytes).passes()) {
        return Value();
    }
    const PlistTree tree = readTree(bytes);
    return tree ? convert(tree.get()).value_or(Value()) : Value();
}

bool readBinaryPropertyListEntries(std::string_view bytes, PropertyListEntries& entries) {
    if (!fitsLibplist(bytes)) {
        return false;
    }
    ShapeCheck check(bytes);
    const std::optional<std::vector<ShapeCheck::Cut>> cuts = check.rootEntryCuts();
    if (!cuts) {
        return false;
    }
    const std::string shorn = cuts->empty() ? std::string() : check.withoutCutValues(*cuts);
    const PlistTree tree = readTree(cuts->empty() ? bytes : std::string_view(shorn));
    return tree && plist_get_node_type(tree.get()) == PLIST_DICT &&
           convertRootEntries(tree.get(), *cuts, entries);
}

} // namespace kovra
