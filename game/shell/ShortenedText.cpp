// Shortening a text to its room, keeping its start.
#include "game/shell/ShortenedText.h"

// A position ends a letter when it is the text's end or its byte is not a UTF-8 continuation byte
// (10xxxxxx). "aé" (3 bytes) gives 1 and 3. Empty text gives no ends.
std::vector<std::size_t> letterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    for (std::size_t at = 1; at <= text.size(); ++at) {
        if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            ends.push_back(at);
        }
    }
    return ends;
}

// Binary search on the letter count, so fits is called about log2(letters) times.
std::string shortenedToFit(std::string_view text, const std::function<bool(const std::string&)>& fits) {
    if (text.empty() || fits(std::string(text))) {
        return std::string(text);
    }
    const std::vector<std::size_t> ends = letterEnds(text);
    const auto shortened = [text, &ends](std::size_t letters) {
        return std::string(text.substr(0, ends[letters - 1])) + std::string(kShortenedMark);
    };
    // The most letters that fit lie in [least, most].
    std::size_t least = 1;
    // The whole text already failed, so at most one letter fewer than its count. With a single
    // letter, most is 0 and the loop is skipped.
    std::size_t most = ends.size() - 1;
    while (least < most) {
        // Rounds up, so least = tried always moves the range and the loop ends.
        const std::size_t tried = (least + most + 1) / 2;
        if (fits(shortened(tried))) {
            least = tried;
        } else {
            most = tried - 1;
        }
    }
    return shortened(least);
}
