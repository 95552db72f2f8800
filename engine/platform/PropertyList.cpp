// XML property lists through tinyxml2: element-by-element typing on the way in, a printer on the
// way out; binary ones are handed to their own reader. Numbers go through <charconv>, so neither direction
// depends on the process locale.
#include "engine/platform/PropertyList.h"

#include "engine/core/Limits.h"
#include "engine/platform/BinaryPropertyList.h"
#include "engine/platform/XmlDeepValues.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra {
namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLPrinter;

// The white space that trimming strips around numbers and that makes a string blank enough to need
// a CDATA section when written.
constexpr std::string_view kBlanks = " \t\r\n";

// ---- Reading ----

bool isTag(const XMLElement& element, const char* tag) {
    return std::strcmp(element.Name(), tag) == 0;
}

// Yields an empty view when the text is all blanks, so a number made only of white space fails to
// parse rather than reading as zero; " 12\n" becomes "12".
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // Here find_last_not_of cannot return npos, because a character that is not a blank was
    // already found.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// All text and CDATA inside the element, comments left out; false when it holds an element.
bool textOf(const XMLElement& element, std::string& out) {
    out.clear();
    // Comments and other nodes that are not text are passed over, and CDATA sections arrive as
    // text nodes, so "a<!--x-->b" reads as "ab".
    for (const XMLNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToElement() != nullptr) {
            return false;
        }
        if (child->ToText() != nullptr) {
            out += child->Value();
        }
    }
    return true;
}

// The whole text must be the number, so trailing junk fails rather than being dropped. `style` is
// the base of an integer or the format of a real.
template <class Number, class Style> std::optional<Number> wholeNumber(std::string_view text, Style style) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, style);
    // from_chars takes neither a leading '+' nor white space, so callers trim and remove '+'
    // first; the explicit empty check keeps "" from reading as a value.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> integerFromText(std::string_view text) {
    text = trimmed(text);
    // The sign is taken off before the base prefix is looked for, so "-0x10" reads as -16, while
    // "+-5" fails because the unsigned parse refuses the second sign.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    int base = 10;
    // "0x" alone is too short to count as a prefix, so it goes to the decimal parse and fails at
    // the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    const auto magnitude = wholeNumber<std::uint64_t>(text, base);
    // A negative magnitude up to 2^63 is accepted, and any unsigned 64-bit magnitude when
    // positive; the value is then cut to 32 bits, so "3000000000" reads as -1294967296 and
    // "0x1FFFFFFFF" as -1.
    if (!magnitude || (negative && *magnitude > std::uint64_t{1} << 63)) {
        return std::nullopt;
    }
    // Unsigned arithmetic wraps by definition; the conversion to int32 keeps the low 32 bits.
    const std::uint64_t value = negative ? std::uint64_t{0} - *magnitude : *magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<double> realFromText(std::string_view text) {
    text = trimmed(text);
    // A '+' is removed only when a digit or other non-sign follows, so "+5.5" reads as 5.5 while
    // "+-1" keeps its '+' and fails instead of reading as -1.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return wholeNumber<double>(text, std::chars_format::general);
}

std::optional<Value> readElement(const XMLElement& element, int depth);

// Child elements come in pairs, a <key> and the element after it; a key that is last or not a
// <key>, or a value that fails, fails the whole dictionary. With a key repeated, the later value
// wins.
std::optional<Value> readDictionary(const XMLElement& dictionary, int depth) {
    ValueMap map;
    std::string key;
    for (const XMLElement* name = dictionary.FirstChildElement(); name != nullptr;
         name = name->NextSiblingElement()) {
        const XMLElement* content = name->NextSiblingElement();
        if (!isTag(*name, "key") || content == nullptr || !textOf(*name, key)) {
            return std::nullopt;
        }
        // Moving `name` onto the value makes the loop's NextSiblingElement step past the value to
        // the next key.
        name = content;
        std::optional<Value> value = readElement(*content, depth);
        if (!value) {
            return std::nullopt;
        }
        // <date> and <data> come back as an empty Value; their key is dropped rather than stored
        // empty.
        if (value->getType() != Value::Type::NONE) {
            map[key] = std::move(*value);
        }
    }
    return Value(std::move(map));
}

std::optional<Value> readArray(const XMLElement& array, int depth) {
    ValueVector vector;
    for (const XMLElement* item = array.FirstChildElement(); item != nullptr;
         item = item->NextSiblingElement()) {
        std::optional<Value> value = readElement(*item, depth);
        if (!value) {
            return std::nullopt;
        }
        // Skipped <date> and <data> items are dropped, so the array is shorter than the list of
        // child elements.
        if (value->getType() != Value::Type::NONE) {
            vector.push_back(std::move(*value));
        }
    }
    return Value(std::move(vector));
}

std::optional<Value> readScalar(const XMLElement& element) {
    std::string text;
    // A scalar holding an element fails here, whatever its tag; string text is kept as it is,
    // blanks included, because documents are parsed preserving white space.
    if (!textOf(element, text)) {
        return std::nullopt;
    }
    if (isTag(element, "string")) {
        return Value(std::move(text));
    }
    if (isTag(element, "integer")) {
        const auto number = integerFromText(text);
        return number ? std::optional<Value>(Value(*number)) : std::nullopt;
    }
    if (isTag(element, "real")) {
        const auto number = realFromText(text);
        return number ? std::optional<Value>(Value(*number)) : std::nullopt;
    }
    if (isTag(element, "true") || isTag(element, "false")) {
        // The text of <true/> and <false/> is not looked at; the tag alone gives the value.
        return Value(isTag(element, "true"));
    }
    if (isTag(element, "date") || isTag(element, "data")) {
        return Value(); // skipped by the caller
    }
    return std::nullopt;
}

// `depth` counts the containers already open around the element.
std::optional<Value> readElement(const XMLElement& element, int depth) {
    const bool isDictionary = isTag(element, "dict");
    if (!isDictionary && !isTag(element, "array")) {
        return readScalar(element);
    }
    // The depth check comes before the container is opened, so a container at the limit fails and
    // with it every container around it.
    if (depth >= limits::kMaxNestingDepth) {
        return std::nullopt;
    }
    return isDictionary ? readDictionary(element, depth + 1) : readArray(element, depth + 1);
}

// The element inside <plist>, or a bare root element; null when the text is no XML or holds none.
const XMLElement* rootElement(tinyxml2::XMLDocument& document, std::string_view text) {
    if (text.empty() || document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return nullptr;
    }
    const XMLElement* root = document.RootElement();
    if (root != nullptr && isTag(*root, "plist")) {
        root = root->FirstChildElement();
    }
    return root;
}

// A store's root dictionary, entry by entry: a value that does not read, is skipped, or was cut out for
// nesting too deep (its ordinal in `cut`) is left out, and the rest kept.
bool readRootEntries(const XMLElement& dictionary, const DeepRootValues* cut, PropertyListEntries& entries) {
    std::string key;
    std::size_t ordinal = 0;
    for (const XMLElement* name = dictionary.FirstChildElement(); name != nullptr;
         name = name->NextSiblingElement(), ++ordinal) {
        const XMLElement* content = name->NextSiblingElement();
        if (!isTag(*name, "key") || content == nullptr || !textOf(*name, key)) {
            return false;
        }
        name = content;
        if (cut != nullptr &&
            std::find(cut->ordinals.begin(), cut->ordinals.end(), ordinal) != cut->ordinals.end()) {
            entries.leaveOut(key, "holds a value nested deeper than " + std::to_string(cut->levels) +
                                      " levels, past what the XML reader follows");
            continue;
        }
        // Depth 1 stands for the root dictionary already open around these values.
        std::optional<Value> value = readElement(*content, 1);
        if (value && value->getType() != Value::Type::NONE) {
            entries.read(key, std::move(*value));
        } else {
            entries.leaveOut(key, PropertyListEntries::kUnreadable);
        }
    }
    return true;
}

// The parser refuses a whole text that nests too deep anywhere; where that is in values of the root,
// the text is read again without them.
bool readXmlEntries(std::string_view text, const DeepRootValues* cut, PropertyListEntries& entries) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* root = rootElement(document, cut != nullptr ? std::string_view(cut->text) : text);
    // Only the first pass, on the original text, retries; the second pass parses `cut->text` with
    // `cut` set, so the recursion goes at most one level.
    if (root == nullptr && cut == nullptr && document.ErrorID() == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED) {
        const std::optional<DeepRootValues> deep = cutDeepRootValues(text);
        return deep && readXmlEntries(text, &*deep, entries);
    }
    // A root that is not a dictionary fails, as does text that is no XML at all.
    return root != nullptr && isTag(*root, "dict") && readRootEntries(*root, cut, entries);
}

// The root of the text moved into `out` when it is of the given kind.
template <class Container>
bool readRoot(std::string_view text, Value::Type kind, Container& (Value::*contents)(), Container& out) {
    Value root = parsePropertyList(text);
    if (root.getType() != kind) {
        return false;
    }
    // The container is moved out of the parsed root through the pointer to its accessor, not
    // copied.
    out = std::move((root.*contents)());
    return true;
}

// ---- Writing ----

bool isWritten(const Value& value) {
    // Kinds with no element in this writer: a dictionary leaves their keys out, and in an array
    // pushValue writes nothing for them.
    switch (value.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        return false;
    default:
        return true;
    }
}

// Text of blanks only goes into a CDATA section: the parser drops white space before a tag.
void pushText(XMLPrinter& printer, const char* tag, const std::string& text) {
    // Reading preserves white space and textOf collects CDATA, so "  " written this way reads back
    // as "  "; an empty string is written as an empty element.
    const bool blank = !text.empty() && text.find_first_not_of(kBlanks) == std::string::npos;
    printer.OpenElement(tag);
    printer.PushText(text.c_str(), blank);
    printer.CloseElement();
}

template <class Number> void pushNumber(XMLPrinter& printer, const char* tag, Number number) {
    char digits[64];
    // One byte is kept back for the terminator. For float and double, to_chars gives the shortest
    // form that reads back the same, so 0.1f is written as "0.1", whatever the locale.
    const auto result = std::to_chars(digits, digits + sizeof digits - 1, number);
    *result.ptr = '\0';
    printer.OpenElement(tag);
    printer.PushText(digits);
    printer.CloseElement();
}

void pushValue(XMLPrinter& printer, const Value& value);

void pushContainer(XMLPrinter& printer, const ValueMap& map) {
    std::vector<const ValueMap::value_type*> entries;
    for (const auto& entry : map) {
        if (isWritten(entry.second)) {
            entries.push_back(&entry);
        }
    }
    // Keys are sorted byte by byte, so the output does not depend on the order in which the map
    // yields its entries.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    printer.OpenElement("dict");
    for (const auto* entry : entries) {
        pushText(printer, "key", entry->first);
        pushValue(printer, entry->second);
    }
    printer.CloseElement();
}

void pushContainer(XMLPrinter& printer, const ValueVector& vector) {
    printer.OpenElement("array");
    for (const Value& item : vector) {
        pushValue(printer, item);
    }
    printer.CloseElement();
}

void pushValue(XMLPrinter& printer, const Value& value) {
    switch (value.getType()) {
    case Value::Type::INTEGER:
        return pushNumber(printer, "integer", value.asInt());
    case Value::Type::FLOAT:
        return pushNumber(printer, "real", value.asFloat());
    case Value::Type::DOUBLE:
        return pushNumber(printer, "real", value.asDouble());
    case Value::Type::BOOLEAN:
        printer.OpenElement(value.asBool() ? "true" : "false");
        return printer.CloseElement();
    case Value::Type::STRING:
        return pushText(printer, "string", value.asString());
    case Value::Type::VECTOR:
        return pushContainer(printer, value.asValueVector());
    case Value::Type::MAP:
        return pushContainer(printer, value.asValueMap());
    default:
        return;
    }
}

template <class Container> std::string writeDocument(const Container& root) {
    XMLPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    pushContainer(printer, root);
    printer.CloseElement();
    // CStrSize counts the terminating NUL, which is left out of the string.
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

} // namespace

Value parsePropertyList(std::string_view text) {
    // A binary list goes to its own reader; an XML text that does not parse, or whose root element
    // fails, gives an empty Value.
    if (isBinaryPropertyList(text)) {
        return parseBinaryPropertyList(text);
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* root = rootElement(document, text);
    if (root == nullptr) {
        return Value();
    }
    return readElement(*root, 0).value_or(Value());
}

bool readPropertyList(std::string_view text, ValueMap& out) {
    // False when the text does not read or its root is not a dictionary; `out` is then left as it
    // was.
    return readRoot(text, Value::Type::MAP, &Value::asValueMap, out);
}

bool readPropertyList(std::string_view text, ValueVector& out) {
    return readRoot(text, Value::Type::VECTOR, &Value::asValueVector, out);
}

// `out` is replaced only on success, and the left-out entries are appended to `unread` without
// clearing what it already held.
bool readPropertyListEntries(std::string_view text, ValueMap& out, std::vector<UnreadEntry>& unread) {
    PropertyListEntries entries;
    const bool read = isBinaryPropertyList(text) ? readBinaryPropertyListEntries(text, entries)
                                                 : readXmlEntries(text, nullptr, entries);
    if (!read) {
        return false;
    }
    out = std::move(entries.values());
    unread.insert(unread.end(), entries.unread().begin(), entries.unread().end());
    return true;
}

// The root is written as a <dict> inside <plist>, keys sorted, with entries of unwritable kinds
// left out.
std::string writePropertyList(const ValueMap& map) {
    return writeDocument(map);
}

std::string writePropertyList(const ValueVector& vector) {
    return writeDocument(vector);
}

} // namespace kovra
