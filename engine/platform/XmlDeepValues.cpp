// Finding and cutting out the values of a root dictionary that nest deeper than tinyxml2 parses: a scan
// of the tags alone (declarations, comments and CDATA passed over, quoted attribute values honoured).
#include "engine/platform/XmlDeepValues.h"

#include <tinyxml2.h>

namespace kovra {
namespace {

// The depth (the root element at 1) at which an element with content is refused: tinyxml2 counts the
// document as one level and each element whose content it parses as one more.
constexpr int kRefusedDepth = TINYXML2_MAX_ELEMENT_DEPTH - 1;

struct Tag {
    enum class Kind { Open, Close, Empty };
    Kind kind = Kind::Open;
    std::string_view name;
    std::size_t begin = 0; // at its "<"
    std::size_t end = 0;   // after its ">"
};

// The start and end tags of the text in order.
class TagScan {
public:
    explicit TagScan(std::string_view text) : _text(text) {}

    // The next tag; false at the end of the text, or where it breaks off.
    bool next(Tag& tag) {
        for (;;) {
            const std::size_t begin = _text.find('<', _at);
            if (begin == std::string_view::npos) {
                return false;
            }
            const std::string_view rest = _text.substr(begin);
            if (rest.starts_with("<?")) {
                _at = passed(begin, "?>");
            } else if (rest.starts_with("<!--")) {
                _at = passed(begin, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                _at = passed(begin, "]]>");
            } else if (rest.starts_with("<!")) {
                _at = passed(begin, ">");
            } else {
                return element(begin, tag);
            }
            if (_at == std::string_view::npos) {
                return false;
            }
        }
    }

private:
    // Just after the end mark that follows `from`; npos when there is none.
    std::size_t passed(std::size_t from, std::string_view mark) const {
        const std::size_t found = _text.find(mark, from + 1);
        return found == std::string_view::npos ? found : found + mark.size();
    }

    bool element(std::size_t begin, Tag& tag) {
        const bool closing = begin + 1 < _text.size() && _text[begin + 1] == '/';
        const std::size_t nameStart = begin + (closing ? 2 : 1);
        const std::size_t nameEnd = _text.find_first_of(" \t\r\n/>", nameStart);
        if (nameEnd == std::string_view::npos) {
            return false;
        }
        char quote = '\0';
        std::size_t at = nameEnd;
        for (; at < _text.size() && (quote != '\0' || _text[at] != '>'); ++at) {
            if (quote == '\0' && (_text[at] == '"' || _text[at] == '\'')) {
                quote = _text[at];
            } else if (_text[at] == quote) {
                quote = '\0';
            }
        }
        if (at == _text.size()) {
            return false;
        }
        tag.name = _text.substr(nameStart, nameEnd - nameStart);
        tag.begin = begin;
        tag.end = at + 1;
        tag.kind = closing ? Tag::Kind::Close : _text[at - 1] == '/' ? Tag::Kind::Empty : Tag::Kind::Open;
        _at = tag.end;
        return true;
    }

    std::string_view _text;
    std::size_t _at = 0;
};

// An element of the root dictionary: where it stands and whether it nests too deep.
struct Child {
    std::size_t ordinal = 0; // among the dictionary's elements, keys and values alike
    std::size_t begin = 0;
    bool tooDeep = false;
};

} // namespace

std::optional<DeepRootValues> cutDeepRootValues(std::string_view text) {
    TagScan scan(text);
    Tag tag;
    int depth = 0; // elements open
    std::string_view rootName;
    bool plistChildMet = false;
    int dictionaryLevel = 0; // the root dictionary's depth while it is open; 0 before and after
    std::size_t children = 0;
    std::optional<Child> child;
    DeepRootValues cut;
    std::size_t copied = 0;
    while (scan.next(tag)) {
        if (tag.kind == Tag::Kind::Close) {
            if (child && depth == dictionaryLevel + 1) {
                // A key's element that nests too deep is no value to leave out: the text stays refused.
                if (child->tooDeep && child->ordinal % 2 == 1) {
                    cut.text.append(text.substr(copied, child->begin - copied)).append("<array/>");
                    copied = tag.end;
                    cut.ordinals.push_back(child->ordinal / 2);
                    cut.levels = kRefusedDepth - 1 - dictionaryLevel;
                }
                child.reset();
            }
            dictionaryLevel = depth == dictionaryLevel ? 0 : dictionaryLevel;
            --depth;
            continue;
        }
        const bool open = tag.kind == Tag::Kind::Open;
        // The root dictionary as the reader takes it: the root element, or the first in <plist>.
        if (depth == 0 && rootName.empty()) {
            rootName = tag.name;
            dictionaryLevel = open && tag.name == "dict" ? 1 : 0;
        } else if (depth == 1 && rootName == "plist" && !plistChildMet) {
            plistChildMet = true;
            dictionaryLevel = open && tag.name == "dict" ? 2 : 0;
        } else if (dictionaryLevel > 0 && depth == dictionaryLevel) {
            const std::size_t ordinal = children++;
            child = open ? std::optional<Child>(Child{ordinal, tag.begin, false}) : std::nullopt;
        }
        if (open) {
            ++depth;
            if (child && depth >= kRefusedDepth) {
                child->tooDeep = true;
            }
        }
    }
    if (cut.ordinals.empty()) {
        return std::nullopt;
    }
    cut.text.append(text.substr(copied));
    return cut;
}

} // namespace kovra
