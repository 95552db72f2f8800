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
        _depthBelow.assign(static_cast<std::size_t>(_objectCount), kUnknown);
        _spread.assign(static_cast<std::size_t>(_objectCount), 0);
        return depthBelow(_topObject, 0).has_value() &&
               _spread[static_cast<std::size_t>(_topObject)] <= limits::kMaxPropertyListSpread;
    }

private:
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
    std::vector<int> _depthBelow;       // per object, kUnknown until measured
    std::vector<std::uint64_t> _spread; // per object, once measured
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

// Where `unread` is given, an entry whose value does not convert or is skipped is left out and its key
// listed there, instead of failing the dictionary.
std::optional<Value> convertDictionary(plist_t node, std::vector<std::string>* unread = nullptr) {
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
        if (key == nullptr) {
            return std::nullopt;
        }
        std::optional<Value> value = convert(item);
        const bool read = value && value->getType() != Value::Type::NONE;
        if (!read && unread != nullptr) {
            unread->emplace_back(key.get());
            continue;
        }
        if (!value) {
            return std::nullopt;
        }
        if (read) {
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

} // namespace

bool isBinaryPropertyList(std::string_view bytes) {
    return bytes.starts_with(kMagic);
}

Value parseBinaryPropertyList(std::string_view bytes, std::vector<std::string>* unreadRootKeys) {
    if (!isBinaryPropertyList(bytes) || bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !ShapeCheck(bytes).passes()) {
        return Value();
    }
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    const PlistTree tree(root);
    if (root == nullptr) {
        return Value();
    }
    if (unreadRootKeys != nullptr && plist_get_node_type(root) == PLIST_DICT) {
        return convertDictionary(root, unreadRootKeys).value_or(Value());
    }
    return convert(root).value_or(Value());
}

} // namespace kovra
