// Base64 decoding with the standard alphabet.
#include "engine/core/Base64.h"

#include "engine/core/Log.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kovra {
namespace {

// Marks the table entries of bytes outside the alphabet.
constexpr signed char kNotInAlphabet = -1;

// Built at compile time: every byte maps to -1 except the 64 alphabet characters, which map to
// their place in it, 0 to 63.
constexpr std::array<signed char, 256> makeDecodingTable() {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<signed char, 256> table{};
    table.fill(kNotInAlphabet);
    for (int value = 0; value < 64; ++value) {
        // Indexed through unsigned char so that a signed char cannot give a negative index.
        table[static_cast<unsigned char>(kAlphabet[value])] = static_cast<signed char>(value);
    }
    return table;
}

constexpr std::array<signed char, 256> kDecodingTable = makeDecodingTable();

// length * 3 / 4 + 1 in integers: float arithmetic rounds long lengths down and under-allocates, and the
// plain product could overflow.
std::size_t decodedCapacity(unsigned int inputLength) {
    const std::size_t length = inputLength;
    // Each full group of four characters gives three bytes, and a rest of two or three characters
    // one or two more: 10 characters give 2 * 3 + 2 * 3 / 4 + 1 = 8 bytes of room.
    return length / 4 * 3 + length % 4 * 3 / 4 + 1;
}

int failDecoding(unsigned char** out) {
    log("Base64Utils: error decoding");
    *out = nullptr;
    return 0;
}

// Writes what the values pending before the "=" still carry; false when they cannot form a byte.
bool writePaddedTail(std::uint32_t bits, int pending, unsigned char* output, unsigned int& written) {
    // Each pending value holds 6 bits. Three carry 18 bits, whose top 16 make two bytes, and two
    // carry 12 bits, whose top 8 make one byte. The low 2 or 4 bits left over are dropped.
    switch (pending) {
    case 3:
        output[written++] = static_cast<unsigned char>(bits >> 10);
        output[written++] = static_cast<unsigned char>(bits >> 2);
        return true;
    case 2:
        output[written++] = static_cast<unsigned char>(bits >> 4);
        return true;
    // A single value is only 6 bits, too few for a byte.
    case 1:
        log("base64Decode: encoding incomplete: at least 2 bits missing");
        return false;
    default:
        return true;
    }
}

} // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength) {
    unsigned int written = 0;
    std::uint32_t bits = 0;
    int pending = 0;
    unsigned int position = 0;
    // Decoding stops at the first "=", and nothing after it is looked at.
    for (; position < inputLength && input[position] != '='; ++position) {
        const signed char value = kDecodingTable[input[position]];
        if (value == kNotInAlphabet) {
            // Characters outside the alphabet, such as line breaks, are passed over without ending
            // a group.
            continue;
        }
        // Values are gathered six bits at a time; after four, the 24 bits split into three bytes,
        // high first.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++pending < 4) {
            continue;
        }
        output[written++] = static_cast<unsigned char>(bits >> 16);
        output[written++] = static_cast<unsigned char>(bits >> 8);
        output[written++] = static_cast<unsigned char>(bits);
        bits = 0;
        pending = 0;
    }
    // The loop ending before the input's end means it stopped at "=", the only case whose tail is
    // checked.
    const bool padded = position < inputLength;
    const bool complete = !padded || writePaddedTail(bits, pending, output, written);
    *outputLength = written;
    return complete ? 0 : 1;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    const std::size_t capacity = decodedCapacity(inLength);
    // The count goes back as an int, so an input whose decoded size could pass INT_MAX is refused
    // before anything is allocated.
    if (capacity - 1 > static_cast<std::size_t>(INT_MAX)) {
        return failDecoding(out);
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) {
        return failDecoding(out);
    }
    unsigned int length = 0;
    // On a bad tail the buffer is freed and nothing is handed back, even though some bytes were
    // decoded.
    if (_base64Decode(in, inLength, buffer, &length) != 0) {
        std::free(buffer);
        return failDecoding(out);
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace kovra
