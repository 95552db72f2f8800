// The label's layout steps: letter placement, word wrapping and line alignment.
#include "engine/scene/LabelTextFormatter.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/math/Saturate.h"
#include "engine/scene/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/Label.h"

#include <algorithm>
#include <vector>

namespace kovra {
namespace {

constexpr char16_t kLineBreak = u'\n';
constexpr std::size_t kWordCapacity = 25;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The second half of a surrogate pair: the first half named the character.
bool continuesACharacter(const std::u16string& text, std::size_t i) {
    // Lets the missing-letter warning name a surrogate pair once, at its first half.
    return i > 0 && isLowSurrogate(text[i]) && isHighSurrogate(text[i - 1]);
}

// The whole character that starts at the unit, as UTF-8; a surrogate without its other half is
// named by its code.
std::string characterAt(const std::u16string& text, std::size_t i) {
    // A high half takes its low half along only when one follows; a lone surrogate, or anything
    // the UTF-8 conversion rejects, is printed by its code, such as "U+D800".
    const bool pair = isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]);
    std::string utf8;
    if (!StringUtils::UTF16ToUTF8(text.substr(i, pair ? 2 : 1), utf8)) {
        return StringUtils::format("U+%04X", static_cast<unsigned>(text[i]));
    }
    return utf8;
}

// ---- letter placement ----

// The top and bottom margins that clipping trims, gathered letter by letter.
struct ClipMargins {
    // Letters with no height, such as spaces, are ignored. The first visible letter of each line
    // resets bottom, so it ends as the smallest clipBottom of the last line reached, while top
    // keeps the smallest yOffset of the first line only. lineStart is the caller's flag, set at
    // each '\n' and cleared here.
    void add(const FontLetterDefinition& letter, int yOffset, int lineIndex, bool& lineStart) {
        if (letter.height <= 0.0f) {
            return;
        }
        if (lineStart) {
            bottom = letter.clipBottom;
            top = lineIndex == 0 ? yOffset : top;
            lineStart = false;
            return;
        }
        bottom = std::min(bottom, letter.clipBottom);
        top = lineIndex == 0 ? std::min(top, yOffset) : top;
    }

    int top = 0;
    int bottom = 0;
};

// The pen's first line, from the top of the whole text or of the fixed box.
int startPenY(unsigned int& totalHeight, float lineHeight, float fixedHeightInPixels,
              TextVAlignment alignment) {
    // With a line height of 30 and 5 lines (150) in a fixed height of 100, only 3 whole lines fit,
    // so totalHeight becomes 90; TOP starts the pen at 100, CENTER at (100 + 90) / 2 = 95, BOTTOM
    // at 90.
    if (fixedHeightInPixels == 0.0f) {
        return static_cast<int>(totalHeight);
    }
    if (static_cast<float>(totalHeight) > fixedHeightInPixels) {
        // Only whole lines fit.
        totalHeight = truncateSaturating<unsigned int>(
            lineHeight * static_cast<float>(truncateSaturating<int>(fixedHeightInPixels / lineHeight)));
    }
    switch (alignment) {
    case TextVAlignment::TOP:
        return truncateSaturating<int>(fixedHeightInPixels);
    case TextVAlignment::CENTER:
        return truncateSaturating<int>((fixedHeightInPixels + static_cast<float>(totalHeight)) * 0.5f);
    case TextVAlignment::BOTTOM:
        return static_cast<int>(totalHeight);
    }
    return static_cast<int>(totalHeight);
}

// ---- word wrapping ----

// The text being rebuilt with line breaks, and the word and line under way.
struct WrapState {
    void finishWord() {
        result.insert(result.end(), word.begin(), word.end());
        word.clear();
    }
    void closeLine() {
        inWord = false;
        inLine = false;
        wordStart = -1.0f;
        lineStart = -1.0f;
    }
    // The break lands in front of the open word, which moves to the next line whole.
    void breakBeforeWord() {
        // A result of only spaces is dropped, otherwise trimmed, and the '\n' is skipped when
        // nothing is left, so a too-wide first word opens no blank line. inWord stays true, so the
        // next letter measures the new line from the moved word's start.
        if (StringUtils::getIndexOfLastNotChar16(result, u' ') < 0) {
            result.clear();
        } else {
            StringUtils::trimUTF16Vector(result);
        }
        if (!result.empty()) {
            result.push_back(kLineBreak);
        }
        inLine = false;
        lineStart = -1.0f;
        inWord = true;
    }

    std::vector<char16_t> result;
    std::vector<char16_t> word;
    // In the label's x-scaled units (position.x × getScaleX()); −1 means not yet set.
    float wordStart = -1.0f;
    float lineStart = -1.0f;
    bool inWord = false;
    bool inLine = false;
};

} // namespace

bool LabelTextFormatter::createStringSprites(Label* label) {
    // Starts at 0 for this pass; the clip step at the end reads it as the count of letters to
    // lower.
    label->_limitShowCount = 0;
    const std::u16string& text = label->_currentUTF16String;
    if (text.empty()) {
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = label->_commonLineHeight;
    unsigned int totalHeight =
        truncateSaturating<unsigned int>(lineHeight * static_cast<float>(label->_currNumLines));
    // Points to pixels; 0 means no fixed box, and the pen then starts at the whole text's height.
    const float fixedHeight = scale * static_cast<float>(label->_labelHeight);
    int penY = startPenY(totalHeight, lineHeight, fixedHeight, label->_vAlignment);

    const bool clip = label->_currentLabelType == Label::LabelType::TTF && label->_clipEnabled;
    const std::vector<int>& kerning = label->_horizontalKernings;
    int penX = 0;
    int longestLine = 0;
    int lineIndex = 0;
    bool lineStart = true;
    ClipMargins margins;
    FontLetterDefinition letter;
    int advance = 0;

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        int xOffset = -1;
        int yOffset = -1;
        advance = -1;
        if (label->_fontAtlas->getLetterDefinitionForChar(unit, letter)) {
            xOffset = truncateSaturating<int>(letter.offsetX);
            yOffset = truncateSaturating<int>(letter.offsetY);
            advance = letter.xAdvance;
        }
        const int index = static_cast<int>(i);
        // A '\n' still gets a placeholder so letter indices stay in step with the text. From a pen
        // of 90 at a line height of 30, the third '\n' reaches 0 and ends the loop, so 3 lines are
        // placed.
        if (unit == kLineBreak) {
            label->recordPlaceholderInfo(index);
            penY = truncateSaturating<int>(static_cast<float>(penY) - lineHeight);
            if (static_cast<float>(penY) < lineHeight) {
                break; // out of height: the rest is not laid out
            }
            penX = 0;
            ++lineIndex;
            lineStart = true;
            continue;
        }
        if (clip) {
            margins.add(letter, yOffset, lineIndex, lineStart);
        }
        // The kerning of the pair that starts here both shifts this letter and moves the pen after it.
        const int letterKerning = i < kerning.size() ? kerning[i] : 0;
        // The pen is in pixels: at a scale of 2, penX 40, xOffset 2 and kerning −1 give x = 41 / 2
        // = 20.5 points.
        const Vec2 position(static_cast<float>(penX + xOffset + letterKerning) / scale,
                            static_cast<float>(penY - yOffset) / scale);
        // An unrecorded letter is skipped without moving the pen.
        if (!label->recordLetterInfo(position, letter, index)) {
            if (!continuesACharacter(text, i)) {
                log("WARNING: can't find letter definition in font file for letter: %s",
                    characterAt(text, i).c_str());
            }
            continue;
        }
        // _additionalKerning is added before the fraction is dropped: 40 + 1.5 + (−1 + 20) = 60.5
        // gives a pen of 60.
        penX = truncateSaturating<int>(static_cast<float>(penX) + label->_additionalKerning +
                                       static_cast<float>(letterKerning + advance));
        longestLine = std::max(longestLine, penX);
    }

    // A last glyph wider than its advance widens the box to its edge.
    float width = static_cast<float>(longestLine);
    // letter and advance still hold the last unit processed: at a scale of 2, longestLine 120,
    // advance 18 and a glyph 10 wide give 120 − 18 + 20 = 122.
    const float lastGlyphWidth = scale * letter.width;
    if (letter.validDefinition && static_cast<float>(advance) < lastGlyphWidth) {
        width = static_cast<float>(longestLine - advance) + lastGlyphWidth;
    }
    float height = fixedHeight != 0.0f ? fixedHeight : static_cast<float>(totalHeight);
    if (clip) {
        // The margins are trimmed in whole points: top 3 and bottom 2 at a scale of 2 give 2.5, so
        // 2 points or 4 pixels; the letters drop by the bottom margin in points.
        height -= scale * static_cast<float>(truncateSaturating<int>(
                              static_cast<float>(margins.top + margins.bottom) / scale));
        for (int i = 0; i < label->_limitShowCount; ++i) {
            label->_lettersInfo[static_cast<std::size_t>(i)].position.y -=
                static_cast<float>(margins.bottom) / scale;
        }
    }
    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

bool LabelTextFormatter::multilineText(Label* label) {
    const int count = label->_limitShowCount;
    const std::u16string& text = label->_currentUTF16String;
    // The node's own x scale, not the content scale factor, so _maxLineWidth is compared with
    // scaled positions.
    const float scale = label->getScaleX();
    const auto limit = static_cast<float>(label->_maxLineWidth);
    WrapState state;
    state.result.reserve(static_cast<std::size_t>(count));
    state.word.reserve(kWordCapacity);

    int j = 0;
    int skip = 0;
    // j counts letters handled and skip those passed over, so j + skip is always the index into
    // the text and _lettersInfo. Letters the font lacks are left out of the rewritten text; only a
    // '\n' among them is kept.
    while (j + skip < count) {
        // Line breaks and letters the font lacks take no room; a break ends the word and the line.
        while (j + skip < count &&
               !label->_lettersInfo[static_cast<std::size_t>(j + skip)].def.validDefinition) {
            if (text[static_cast<std::size_t>(j + skip)] == kLineBreak) {
                StringUtils::trimUTF16Vector(state.word);
                state.word.push_back(kLineBreak);
                state.finishWord();
                state.closeLine();
            }
            ++skip;
        }
        if (j + skip >= count) {
            break;
        }
        const Label::LetterInfo& info = label->_lettersInfo[static_cast<std::size_t>(j + skip)];
        const char16_t unit = text[static_cast<std::size_t>(j + skip)];
        // A word starts at its first letter, and a line at the start of its first word.
        if (!state.inWord) {
            state.wordStart = scale * info.position.x;
        }
        if (!state.inLine) {
            state.lineStart = state.wordStart;
        }

        if (StringUtils::isUnicodeSpace(unit)) {
            state.word.push_back(unit);
            state.finishWord();
            state.inWord = false;
            state.inLine = true;
            state.wordStart = -1.0f;
        } else if (!state.word.empty() && StringUtils::isCJKUnicode(state.word.back()) &&
                   !StringUtils::isCJKUnicode(unit)) {
            state.finishWord();
            state.word.push_back(unit);
            state.inWord = false;
            state.inLine = true;
            state.wordStart = -1.0f;
        } else if (scale * (info.position.x + info.contentSize.width) - state.lineStart <= limit) {
            state.word.push_back(unit);
            state.inWord = true;
            state.inLine = true;
        } else if (!label->_lineBreakWithoutSpaces && !StringUtils::isCJKUnicode(unit)) {
            state.word.push_back(unit);
            state.breakBeforeWord();
        } else {
            // Break right here: the letter starts the next line, unless the line would be empty.
            StringUtils::trimUTF16Vector(state.word);
            if (state.word.empty()) {
                state.word.push_back(unit);
            } else {
                --j;
            }
            state.word.push_back(kLineBreak);
            state.finishWord();
            state.closeLine();
        }
        ++j;
    }
    state.finishWord();

    label->_currentUTF16String.assign(state.result.begin(), state.result.end());
    // The inserted '\n's change the line count and shift later indices, so both are recomputed
    // from the rewritten text.
    label->_currNumLines = label->computeStringNumLines();
    label->computeHorizontalKernings(label->_currentUTF16String);
    return true;
}

bool LabelTextFormatter::alignText(Label* label) {
    const int count = label->_limitShowCount;
    const std::u16string& text = label->_currentUTF16String;
    float width = label->Node::getContentSize().width;
    const auto fixedWidth = static_cast<float>(label->_labelWidth);
    if (fixedWidth > width) {
        label->setContentSize(Size(fixedWidth, label->Node::getContentSize().height));
        width = fixedWidth;
    }

    int lineLength = 0;
    for (int ctr = 0; ctr <= count; ++ctr) {
        // The end of the laid-out letters closes the last line.
        const char16_t unit = ctr < count ? text[static_cast<std::size_t>(ctr)] : u'\0';
        if (unit != u'\0' && unit != kLineBreak) {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            continue;
        }
        // A line whose last letter has no definition is left where it is.
        const int first = ctr - lineLength;
        const Label::LetterInfo& last = label->_lettersInfo[static_cast<std::size_t>(ctr - 1)];
        lineLength = 0;
        if (!last.def.validDefinition) {
            continue;
        }
        // In a width of 200, a line ending at 120 moves by 80 for RIGHT and by 100 − 60 = 40 for
        // CENTER.
        const float lineRight = last.position.x + last.contentSize.width;
        float shift = 0.0f;
        if (label->_hAlignment == TextHAlignment::RIGHT) {
            shift = width - lineRight;
        } else if (label->_hAlignment == TextHAlignment::CENTER) {
            shift = width * 0.5f - lineRight * 0.5f;
        }
        if (shift == 0.0f) {
            continue;
        }
        for (int i = first; i < ctr; ++i) {
            label->_lettersInfo[static_cast<std::size_t>(i)].position.x += shift;
        }
    }
    return true;
}

} // namespace kovra
