// Json: a recursive-descent parser over a NUL-terminated text, and member lookup.
#include "engine/skeleton/Json.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kovra {

namespace {

const char* s_error = nullptr;

const char* fail(const char* at) {
    s_error = at;
    return nullptr;
}

// Numbers are read the same whatever the process locale.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return locale;
}

// White space is every byte from 1 to 32.
const char* skipWhiteSpace(const char* text) {
    while (*text != '\0' && static_cast<unsigned char>(*text) <= 32) {
        ++text;
    }
    return text;
}

char toLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool namesEqual(const char* a, const char* b) {
    if (!a || !b) {
        return a == b;
    }
    while (*a != '\0' && toLowerAscii(*a) == toLowerAscii(*b)) {
        ++a;
        ++b;
    }
    return toLowerAscii(*a) == toLowerAscii(*b);
}

// Appends child to the container's element list; last is the current last element.
void appendChild(Json* container, Json** last, Json* child) {
    if (*last) {
        (*last)->next = child;
    } else {
        container->child = child;
    }
    *last = child;
    ++container->size;
}

// ---- Strings --------------------------------------------------------------------------------

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Up to four hexadecimal digits, as "%4x" reads them from well-formed text. Stops at the first
// other byte, so a short escape at the end never steps over the terminator.
unsigned readHex4(const char** cursor) {
    unsigned code = 0;
    for (int i = 0; i < 4 && hexValue(**cursor) >= 0; ++i) {
        code = code * 16 + static_cast<unsigned>(hexValue(**cursor));
        ++*cursor;
    }
    return code;
}

// UTF-8 in one to four bytes. An escape takes at least as many bytes of text as it writes, so the
// length counted before decoding always leaves room; the check keeps that true by construction.
void writeUtf8(unsigned code, char** out, const char* end) {
    const int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (end - *out < length) {
        return;
    }
    static const unsigned char firstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    char* last = *out + length - 1;
    for (char* p = last; p > *out; --p) {
        *p = static_cast<char>((code | 0x80) & 0xBF);
        code >>= 6;
    }
    **out = static_cast<char>(code | firstByteMark[length]);
    *out = last + 1;
}

// cursor is just past "\u"; returns the cursor past what the escape consumed.
const char* decodeUnicodeEscape(const char* cursor, char** out, const char* end) {
    unsigned code = readHex4(&cursor);
    if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
        return cursor;
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (cursor[0] != '\\' || cursor[1] != 'u') {
            return cursor;
        }
        cursor += 2;
        const unsigned low = readHex4(&cursor);
        if (low < 0xDC00 || low > 0xDFFF) {
            return cursor;
        }
        code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
    }
    writeUtf8(code, out, end);
    return cursor;
}

char simpleEscape(char c) {
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

// Bytes of output at most: a backslash counts together with the byte after it, unless that is the
// terminator.
std::size_t countStringLength(const char* cursor) {
    std::size_t length = 0;
    while (*cursor != '\0' && *cursor != '"') {
        if (*cursor == '\\' && cursor[1] != '\0') {
            ++cursor;
        }
        ++cursor;
        ++length;
    }
    return length;
}

// text is at the opening quote. The string ends at the closing quote or at the end of the text.
const char* parseString(Json* item, const char* text) {
    if (*text != '"') {
        return fail(text);
    }
    const char* cursor = text + 1;
    const std::size_t length = countStringLength(cursor);
    auto* buffer = static_cast<char*>(skMalloc(length + 1));
    char* out = buffer;
    const char* end = buffer + length;
    while (*cursor != '\0' && *cursor != '"') {
        if (*cursor != '\\') {
            *out++ = *cursor++;
            continue;
        }
        ++cursor;
        if (*cursor == 'u') {
            cursor = decodeUnicodeEscape(cursor + 1, &out, end);
        } else if (*cursor != '\0') {
            *out++ = simpleEscape(*cursor++);
        }
    }
    *out = '\0';
    if (*cursor == '"') {
        ++cursor;
    }
    item->type = Json_String;
    item->valueString = buffer;
    return cursor;
}

// ---- Values ---------------------------------------------------------------------------------

const char* parseNumber(Json* item, const char* text) {
    char* end = nullptr;
    const float value = strtof_l(text, &end, cLocale());
    if (end == text) {
        return fail(text);
    }
    item->type = Json_Number;
    item->valueFloat = value;
    item->valueInt = skTruncateToInt(value);
    return end;
}

const char* parseValue(Json* item, const char* text, int depth);

// One "key": value member into child; returns the text after the value.
const char* parseMember(Json* child, const char* text, int depth) {
    text = parseString(child, text);
    if (!text) {
        return nullptr;
    }
    child->name = child->valueString;
    child->valueString = nullptr;
    text = skipWhiteSpace(text);
    if (*text != ':') {
        return fail(text);
    }
    return parseValue(child, skipWhiteSpace(text + 1), depth);
}

// text is at the opening bracket; elements separated by ',' run up to close, each read into a new
// child by parseElement. depth counts the containers open around this one.
const char* parseElements(Json* item, const char* text, int depth, char close,
                          const char* (*parseElement)(Json*, const char*, int)) {
    if (depth >= SK_JSON_MAX_DEPTH) {
        return fail(text);
    }
    text = skipWhiteSpace(text + 1);
    if (*text == close) {
        return text + 1;
    }
    Json* last = nullptr;
    for (;;) {
        Json* child = skNew(Json);
        appendChild(item, &last, child);
        text = parseElement(child, skipWhiteSpace(text), depth + 1);
        if (!text) {
            return nullptr;
        }
        text = skipWhiteSpace(text);
        if (*text == close) {
            return text + 1;
        }
        if (*text != ',') {
            return fail(text);
        }
        ++text;
    }
}

bool startsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

const char* parseValue(Json* item, const char* text, int depth) {
    if (*text == '"') {
        return parseString(item, text);
    }
    if (*text == '-' || (*text >= '0' && *text <= '9')) {
        return parseNumber(item, text);
    }
    if (*text == '[') {
        item->type = Json_Array;
        return parseElements(item, text, depth, ']', parseValue);
    }
    if (*text == '{') {
        item->type = Json_Object;
        return parseElements(item, text, depth, '}', parseMember);
    }
    if (startsWith(text, "null")) {
        item->type = Json_NULL;
        return text + 4;
    }
    if (startsWith(text, "false")) {
        item->type = Json_False;
        return text + 5;
    }
    if (startsWith(text, "true")) {
        item->type = Json_True;
        item->valueInt = 1;
        return text + 4;
    }
    return fail(text);
}

} // namespace

// ---- Tree -----------------------------------------------------------------------------------

Json* Json_create(const char* text) {
    s_error = nullptr;
    if (!text) {
        return nullptr;
    }
    Json* root = skNew(Json);
    if (!parseValue(root, skipWhiteSpace(text), 0)) {
        Json_dispose(root);
        return nullptr;
    }
    return root;
}

void Json_dispose(Json* node) {
    while (node) {
        Json* next = node->next;
        Json_dispose(node->child);
        skFree(node->valueString);
        skFree(node->name);
        skFree(node);
        node = next;
    }
}

const char* Json_getError() {
    return s_error;
}

// ---- Lookup ---------------------------------------------------------------------------------

Json* Json_getItem(const Json* object, const char* name) {
    if (!object) {
        return nullptr;
    }
    for (Json* child = object->child; child; child = child->next) {
        if (namesEqual(child->name, name)) {
            return child;
        }
    }
    return nullptr;
}

const char* Json_getString(const Json* object, const char* name, const char* defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueString : defaultValue;
}

float Json_getFloat(const Json* object, const char* name, float defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueFloat : defaultValue;
}

int Json_getInt(const Json* object, const char* name, int defaultValue) {
    const Json* item = Json_getItem(object, name);
    return item ? item->valueInt : defaultValue;
}

} // namespace kovra
