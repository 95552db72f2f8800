// skAtlas: the line-oriented atlas text reader, its records and region lookup.
#include "engine/skeleton/Atlas.h"

#include <climits>
#include <cstring>

namespace kovra {

namespace {

const char* const kFormatNames[] = {"Alpha",    "Intensity", "LuminanceAlpha", "RGB565",
                                    "RGBA4444", "RGB888",    "RGBA8888"};
const char* const kFilterNames[] = {"Nearest",
                                    "Linear",
                                    "MipMap",
                                    "MipMapNearestNearest",
                                    "MipMapLinearNearest",
                                    "MipMapNearestLinear",
                                    "MipMapLinearLinear"};
constexpr int kTableSize = 7;
constexpr int kMaxTuple = 4;

// ---- Text slices ----------------------------------------------------------------------------
// Every read is bounded by the slice, since the atlas text need not be terminated.

struct Slice {
    const char* begin;
    const char* end;

    int length() const { return static_cast<int>(end - begin); }
    bool empty() const { return begin == end; }
};

// The C library's white space in the "C" locale.
bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

Slice trim(Slice s) {
    while (s.begin < s.end && isWhiteSpace(*s.begin)) {
        ++s.begin;
    }
    while (s.end > s.begin && isWhiteSpace(s.end[-1])) {
        --s.end;
    }
    return s;
}

const char* find(Slice s, char c) {
    return static_cast<const char*>(std::memchr(s.begin, c, static_cast<std::size_t>(s.length())));
}

// The slice is word or a beginning of it (the empty slice too).
bool isPrefixOf(Slice s, const char* word) {
    const auto length = static_cast<std::size_t>(s.length());
    return length <= std::strlen(word) && std::memcmp(s.begin, word, length) == 0;
}

bool equals(Slice s, const char* word) {
    return static_cast<std::size_t>(s.length()) == std::strlen(word) && isPrefixOf(s, word);
}

char* copySlice(Slice s) {
    const auto length = static_cast<std::size_t>(s.length());
    auto* copy = static_cast<char*>(skMalloc(length + 1));
    std::memcpy(copy, s.begin, length);
    copy[length] = '\0';
    return copy;
}

// A base-10 integer from the slice's start, as strtol reads one, held to the range of int.
int toInt(Slice s) {
    const char* p = s.begin;
    while (p < s.end && isWhiteSpace(*p)) {
        ++p;
    }
    const bool negative = p < s.end && *p == '-';
    if (p < s.end && (*p == '-' || *p == '+')) {
        ++p;
    }
    long long value = 0;
    for (; p < s.end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Tried from the last name down: the first name that the value begins gives its index.
template <class Index> Index lookUp(const char* const* names, Slice value) {
    for (int i = kTableSize - 1; i >= 0; --i) {
        if (isPrefixOf(value, names[i])) {
            return static_cast<Index>(i);
        }
    }
    return static_cast<Index>(-1);
}

// ---- Lines ----------------------------------------------------------------------------------

struct LineReader {
    const char* cursor;
    const char* end;

    // The next line, trimmed; false at the end of the text.
    bool readLine(Slice* line) {
        if (cursor >= end) {
            return false;
        }
        const char* newline = find({cursor, end}, '\n');
        const char* lineEnd = newline ? newline : end;
        *line = trim({cursor, lineEnd});
        cursor = newline ? newline + 1 : end;
        return true;
    }

    // "key: value" with the value trimmed; false when there is no line or no ':'.
    bool readValue(Slice* value) {
        Slice line{};
        if (!readLine(&line)) {
            return false;
        }
        const char* colon = find(line, ':');
        if (!colon) {
            return false;
        }
        *value = trim({colon + 1, line.end});
        return true;
    }

    // A value split at ',' into at most four trimmed elements, the last taking the rest; elements
    // not given are empty. Returns the element count, 0 for a malformed line.
    int readTuple(Slice (&tuple)[kMaxTuple]) {
        Slice value{};
        if (!readValue(&value)) {
            return 0;
        }
        for (Slice& element : tuple) {
            element = {value.end, value.end};
        }
        int count = 0;
        for (; count < kMaxTuple - 1; ++count) {
            const char* comma = find(value, ',');
            if (!comma) {
                break;
            }
            tuple[count] = trim({value.begin, comma});
            value.begin = comma + 1;
        }
        tuple[count] = trim(value);
        return count + 1;
    }
};

int* readFour(const Slice (&tuple)[kMaxTuple]) {
    int* values = skNewArray(int, kMaxTuple);
    for (int i = 0; i < kMaxTuple; ++i) {
        values[i] = toInt(tuple[i]);
    }
    return values;
}

// ---- Atlas text -----------------------------------------------------------------------------

struct AtlasParser {
    skAtlas* atlas;
    LineReader lines;
    const char* directory;
    skAtlasPage* lastPage;
    skAtlasRegion* lastRegion;
};

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Page images stay inside the atlas's directory: no absolute name, no ".." part.
bool isConfinedName(Slice name) {
    if (!name.empty() && isSeparator(*name.begin)) {
        return false;
    }
    const char* part = name.begin;
    for (const char* p = name.begin; p <= name.end; ++p) {
        if (p == name.end || isSeparator(*p)) {
            if (equals({part, p}, "..")) {
                return false;
            }
            part = p + 1;
        }
    }
    return true;
}

// directory, then '/' unless the directory is empty or ends with a slash, then the name.
char* imagePath(const char* directory, const char* name) {
    const std::size_t dirLength = std::strlen(directory);
    const bool needsSlash = dirLength > 0 && !isSeparator(directory[dirLength - 1]);
    const std::size_t nameLength = std::strlen(name);
    auto* path = static_cast<char*>(skMalloc(dirLength + (needsSlash ? 1 : 0) + nameLength + 1));
    std::memcpy(path, directory, dirLength);
    if (needsSlash) {
        path[dirLength] = '/';
    }
    std::memcpy(path + dirLength + (needsSlash ? 1 : 0), name, nameLength + 1);
    return path;
}

// Both wraps stay 0 for "none" or a beginning of it; otherwise each is 1 or 2 by the first letter.
void readWraps(skAtlasPage* page, Slice value) {
    if (isPrefixOf(value, "none")) {
        return;
    }
    page->uWrap = *value.begin == 'y' ? 1 : 2;
    page->vWrap = *value.begin == 'x' ? 1 : 2;
}

bool readPageSettings(AtlasParser& parser, skAtlasPage* page) {
    Slice tuple[kMaxTuple];
    int count = parser.lines.readTuple(tuple);
    if (count == 2) {
        page->width = toInt(tuple[0]);
        page->height = toInt(tuple[1]);
        count = parser.lines.readTuple(tuple);
    }
    if (count == 0) {
        return false;
    }
    page->format = lookUp<skAtlasFormat>(kFormatNames, tuple[0]);
    if (parser.lines.readTuple(tuple) == 0) {
        return false;
    }
    page->minFilter = lookUp<skAtlasFilter>(kFilterNames, tuple[0]);
    page->magFilter = lookUp<skAtlasFilter>(kFilterNames, tuple[1]);
    Slice repeat{};
    if (!parser.lines.readValue(&repeat)) {
        return false;
    }
    readWraps(page, repeat);
    return true;
}

// The page is appended first, so that a failure further on still disposes it.
skAtlasPage* readPage(AtlasParser& parser, Slice name) {
    char* pageName = copySlice(name);
    skAtlasPage* page = skAtlasPage_create(parser.atlas, pageName);
    skFree(pageName);
    if (parser.lastPage) {
        parser.lastPage->next = page;
    } else {
        parser.atlas->pages = page;
    }
    parser.lastPage = page;
    if (!isConfinedName(name) || !readPageSettings(parser, page)) {
        return nullptr;
    }
    char* path = imagePath(parser.directory, page->name);
    skAtlasPage_createTexture(page, path);
    skFree(path);
    // Region coordinates are divided by the page size.
    if (!page->rendererObject || page->width <= 0 || page->height <= 0) {
        return nullptr;
    }
    return page;
}

// In float throughout, so that no coordinate from the file can overflow.
void setTextureRectangle(skAtlasRegion* region, const skAtlasPage* page) {
    const auto pageWidth = static_cast<float>(page->width);
    const auto pageHeight = static_cast<float>(page->height);
    const auto x = static_cast<float>(region->x);
    const auto y = static_cast<float>(region->y);
    const auto extentX = static_cast<float>(region->rotate ? region->height : region->width);
    const auto extentY = static_cast<float>(region->rotate ? region->width : region->height);
    region->u = x / pageWidth;
    region->v = y / pageHeight;
    region->u2 = (x + extentX) / pageWidth;
    region->v2 = (y + extentY) / pageHeight;
}

// From the rotate line to the index line, in file order.
bool readRegionLines(LineReader& lines, skAtlasRegion* region) {
    Slice value{};
    if (!lines.readValue(&value)) {
        return false;
    }
    region->rotate = isPrefixOf(value, "true") ? 1 : 0;
    Slice tuple[kMaxTuple];
    if (lines.readTuple(tuple) != 2) {
        return false;
    }
    region->x = toInt(tuple[0]);
    region->y = toInt(tuple[1]);
    if (lines.readTuple(tuple) != 2) {
        return false;
    }
    region->width = toInt(tuple[0]);
    region->height = toInt(tuple[1]);
    setTextureRectangle(region, region->page);
    int count = lines.readTuple(tuple);
    if (count == 4) {
        region->splits = readFour(tuple);
        count = lines.readTuple(tuple);
        if (count == 4) {
            region->pads = readFour(tuple);
            count = lines.readTuple(tuple);
        }
    }
    if (count == 0) {
        return false;
    }
    region->originalWidth = toInt(tuple[0]);
    region->originalHeight = toInt(tuple[1]);
    if (lines.readTuple(tuple) == 0) {
        return false;
    }
    region->offsetX = toInt(tuple[0]);
    region->offsetY = toInt(tuple[1]);
    if (!lines.readValue(&value)) {
        return false;
    }
    region->index = toInt(value);
    return true;
}

bool readRegion(AtlasParser& parser, skAtlasPage* page, Slice name) {
    skAtlasRegion* region = skAtlasRegion_create();
    region->name = copySlice(name);
    region->page = page;
    if (parser.lastRegion) {
        parser.lastRegion->next = region;
    } else {
        parser.atlas->regions = region;
    }
    parser.lastRegion = region;
    return readRegionLines(parser.lines, region);
}

// The text up to the last slash, without it; "/" when that slash is the first character; empty
// without a slash.
char* directoryOf(const char* path) {
    const char* last = std::strrchr(path, '/');
    const char* backward = std::strrchr(path, '\\');
    if (backward && (!last || backward > last)) {
        last = backward;
    }
    if (!last) {
        return copySlice({path, path});
    }
    return copySlice({path, last == path ? last + 1 : last});
}

} // namespace

// ---- Records --------------------------------------------------------------------------------

skAtlasPage* skAtlasPage_create(skAtlas* atlas, const char* name) {
    auto* self = skNew(skAtlasPage);
    self->atlas = atlas;
    self->name = skCopyString(name);
    return self;
}

void skAtlasPage_dispose(skAtlasPage* self) {
    if (!self) {
        return;
    }
    if (self->rendererObject) {
        skAtlasPage_disposeTexture(self);
    }
    skFree(self->name);
    skFree(self);
}

skAtlasRegion* skAtlasRegion_create() {
    return skNew(skAtlasRegion);
}

void skAtlasRegion_dispose(skAtlasRegion* self) {
    if (!self) {
        return;
    }
    skFree(self->name);
    skFree(self->splits);
    skFree(self->pads);
    skFree(self);
}

// ---- Atlas ----------------------------------------------------------------------------------

skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject) {
    if (!text || length < 0) {
        return nullptr;
    }
    auto* self = skNew(skAtlas);
    self->rendererObject = rendererObject;
    AtlasParser parser{self, {text, text + length}, directory ? directory : "", nullptr, nullptr};
    skAtlasPage* page = nullptr;
    Slice line{};
    while (parser.lines.readLine(&line)) {
        bool ok = true;
        if (line.empty()) {
            page = nullptr;
        } else if (!page) {
            page = readPage(parser, line);
            ok = page != nullptr;
        } else {
            ok = readRegion(parser, page, line);
        }
        if (!ok) {
            skAtlas_dispose(self);
            return nullptr;
        }
    }
    return self;
}

skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject) {
    int length = 0;
    char* text = skUtil_readFile(path, &length);
    if (!text) {
        return nullptr;
    }
    char* directory = directoryOf(path);
    skAtlas* atlas = skAtlas_create(text, length, directory, rendererObject);
    skFree(directory);
    skFree(text);
    return atlas;
}

void skAtlas_dispose(skAtlas* self) {
    if (!self) {
        return;
    }
    for (skAtlasPage* page = self->pages; page;) {
        skAtlasPage* next = page->next;
        skAtlasPage_dispose(page);
        page = next;
    }
    for (skAtlasRegion* region = self->regions; region;) {
        skAtlasRegion* next = region->next;
        skAtlasRegion_dispose(region);
        region = next;
    }
    skFree(self);
}

skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name) {
    if (!name) {
        return nullptr;
    }
    for (skAtlasRegion* region = self->regions; region; region = region->next) {
        if (std::strcmp(region->name, name) == 0) {
            return region;
        }
    }
    return nullptr;
}

} // namespace kovra
