// The field codec's bodies.
#include "svc/proto/Wire.h"

#include <bit>
#include <cmath>

namespace kovra::svc {

// Appends the low `bytes` bytes, least significant first, and drops the higher ones: 0x0102 with
// bytes 2 gives 0x02 then 0x01.
void Writer::little(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        _out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void Writer::f64(double value) {
    // Writes the double's bit pattern unchanged, so the Reader's bit_cast restores the same value,
    // NaN payloads included.
    u64(std::bit_cast<std::uint64_t>(value));
}

void Writer::text(const std::string& value, TextKind) {
    u8(static_cast<std::uint8_t>(value.size()));
    _out.insert(_out.end(), value.begin(), value.end());
}

void Writer::bytes(const std::vector<std::uint8_t>& value, std::size_t) {
    u16(static_cast<std::uint16_t>(value.size()));
    _out.insert(_out.end(), value.begin(), value.end());
}

// Returns null without reading once a failure is recorded, so later fields never move the input. A
// payload too short for count records BadField.
const std::uint8_t* Reader::take(std::size_t count) {
    if (!ok()) {
        return nullptr;
    }
    const std::uint8_t* bytes = _in.readBytes(count);
    if (bytes == nullptr) {
        fail(ErrorCode::BadField);
    }
    return bytes;
}

void Reader::fail(ErrorCode code) {
    // Keeps only the first failure. A call with ErrorCode::None while ok leaves _error as None, so
    // passing checkText's result straight in records nothing when that result is None.
    if (ok()) {
        _error = code;
    }
}

void Reader::u8(std::uint8_t& value) {
    if (const std::uint8_t* bytes = take(1)) {
        value = bytes[0];
    }
}

void Reader::u16(std::uint16_t& value) {
    if (const std::uint8_t* bytes = take(2)) {
        // The bytes are promoted to int before the shift, so 0x34 then 0x12 reads as 0x1234.
        value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
}

void Reader::u32(std::uint32_t& value) {
    if (const std::uint8_t* bytes = take(4)) {
        // Each byte is widened to uint32 before its shift, so bytes[3] << 24 is done in unsigned
        // arithmetic.
        value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
}

void Reader::u64(std::uint64_t& value) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    u32(low);
    u32(high);
    // Unlike u32, this assigns value even after a failed read, leaving 0 in it. The error is
    // already recorded by then, and i32, i64, f64 and code inherit the same behaviour.
    value = static_cast<std::uint64_t>(high) << 32 | low;
}

void Reader::i32(std::int32_t& value) {
    std::uint32_t bits = 0;
    u32(bits);
    // The conversion reads the bits as two's complement: 0xFFFFFFFF becomes -1.
    value = static_cast<std::int32_t>(bits);
}

void Reader::i64(std::int64_t& value) {
    std::uint64_t bits = 0;
    u64(bits);
    value = static_cast<std::int64_t>(bits);
}

void Reader::f64(double& value) {
    std::uint64_t bits = 0;
    u64(bits);
    value = std::bit_cast<double>(bits);
}

void Reader::code(ErrorCode& value) {
    std::uint16_t bits = 0;
    u16(bits);
    value = static_cast<ErrorCode>(bits);
}

void Reader::flag(std::uint8_t& value) {
    range(value, 0, 1);
}

void Reader::range(std::uint8_t& value, int low, int high) {
    u8(value);
    // After a failed read, value keeps its old contents. Testing it is harmless because fail keeps
    // the earlier error.
    if (value < low || value > high) {
        fail(ErrorCode::BadField);
    }
}

void Reader::range(std::uint32_t& value, std::uint32_t low, std::uint32_t high) {
    u32(value);
    if (value < low || value > high) {
        fail(ErrorCode::BadField);
    }
}

void Reader::range(std::int64_t& value, std::int64_t low, std::int64_t high) {
    i64(value);
    if (value < low || value > high) {
        fail(ErrorCode::BadField);
    }
}

void Reader::range(double& value, double low, double high) {
    f64(value);
    // NaN fails every comparison, so isfinite is what rejects it. Infinities are refused even when
    // a bound is infinite.
    if (!std::isfinite(value) || value < low || value > high) {
        fail(ErrorCode::BadField);
    }
}

void Reader::text(std::string& value, TextKind kind) {
    std::uint8_t size = 0;
    u8(size);
    // After a failed length read size stays 0, and take returns null because the error is set.
    const std::uint8_t* bytes = take(size);
    if (bytes == nullptr) {
        return;
    }
    value.assign(reinterpret_cast<const char*>(bytes), size);
    // The text is stored before it is checked. Its verdict goes through fail, so only a code other
    // than None is recorded.
    fail(checkText(value, kind));
}

void Reader::bytes(std::vector<std::uint8_t>& value, std::size_t cap) {
    std::uint16_t size = 0;
    u16(size);
    // The cap is tested before take, so an oversized length is refused as TooLarge without reading
    // its payload.
    if (ok() && size > cap) {
        fail(ErrorCode::TooLarge);
        return;
    }
    if (const std::uint8_t* bytes = take(size)) {
        value.assign(bytes, bytes + size);
    }
}

ErrorCode Reader::finish() {
    // A payload must be used up exactly: bytes left after a clean decode are an error.
    if (ok() && _in.remaining() != 0) {
        fail(ErrorCode::BadField);
    }
    return _error;
}

} // namespace kovra::svc
