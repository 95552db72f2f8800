// The field codec: a Writer and a Reader with the same operations, so that each message lists its
// fields once (a static `fields(io, message)`) and that one list both encodes and decodes it. All
// integers are little-endian; str8 is a u8 length and bytes, bytes16 a u16 length and bytes.
#pragma once

#include "engine/core/ByteReader.h"
#include "svc/proto/ErrorCode.h"
#include "svc/proto/Kinds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovra::svc {

// Appends fields to a byte vector. Values are written as they are: checking is the reader's task.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : _out(out) {}

    void u8(std::uint8_t value) { _out.push_back(value); }
    void u16(std::uint16_t value) { little(value, 2); }
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    void i32(std::int32_t value) { little(static_cast<std::uint32_t>(value), 4); }
    void i64(std::int64_t value) { little(static_cast<std::uint64_t>(value), 8); }
    void f64(double value);
    void flag(std::uint8_t value) { u8(value); }
    void code(ErrorCode value) { u16(static_cast<std::uint16_t>(value)); }
    template <class Value, class Low, class High> void range(const Value& value, Low, High) { put(value); }
    void text(const std::string& value, TextKind);
    void bytes(const std::vector<std::uint8_t>& value, std::size_t cap);
    template <std::size_t N> void fixed(const std::array<std::uint8_t, N>& value) {
        _out.insert(_out.end(), value.begin(), value.end());
    }
    template <class Entry> void list(const std::vector<Entry>& entries, std::size_t cap) {
        u8(static_cast<std::uint8_t>(entries.size()));
        for (const Entry& entry : entries) {
            Entry::fields(*this, entry);
        }
    }

private:
    void little(std::uint64_t value, int bytes);
    void put(std::uint8_t value) { u8(value); }
    void put(std::uint32_t value) { u32(value); }
    void put(std::int64_t value) { i64(value); }
    void put(double value) { f64(value); }

    std::vector<std::uint8_t>& _out;
};

// Reads fields from a payload it does not own. The first failure is kept and every later read does
// nothing, so a message decodes in one pass and is checked once at the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : _in(bytes.data(), bytes.size()) {}

    void u8(std::uint8_t& value);
    void u16(std::uint16_t& value);
    void u32(std::uint32_t& value);
    void u64(std::uint64_t& value);
    void i32(std::int32_t& value);
    void i64(std::int64_t& value);
    void f64(double& value);
    // A u8 that must be 0 or 1.
    void flag(std::uint8_t& value);
    void code(ErrorCode& value);
    void range(std::uint8_t& value, int low, int high);
    void range(std::uint32_t& value, std::uint32_t low, std::uint32_t high);
    void range(std::int64_t& value, std::int64_t low, std::int64_t high);
    // Finite and within the bounds.
    void range(double& value, double low, double high);
    void text(std::string& value, TextKind kind);
    // More than `cap` bytes is TooLarge.
    void bytes(std::vector<std::uint8_t>& value, std::size_t cap);
    template <std::size_t N> void fixed(std::array<std::uint8_t, N>& value) {
        const std::uint8_t* bytes = take(N);
        if (bytes != nullptr) {
            std::copy(bytes, bytes + N, value.begin());
        }
    }
    template <class Entry> void list(std::vector<Entry>& entries, std::size_t cap) {
        std::uint8_t count = 0;
        u8(count);
        if (count > cap || count > _in.remaining()) {
            fail(ErrorCode::BadField);
        }
        for (std::uint8_t i = 0; i < count && ok(); ++i) {
            Entry::fields(*this, entries.emplace_back());
        }
    }

    bool ok() const { return _error == ErrorCode::None; }
    // The first failure; BadField too when bytes are left over after the last field.
    ErrorCode finish();

private:
    const std::uint8_t* take(std::size_t count);
    void fail(ErrorCode code);

    ByteReader _in;
    ErrorCode _error = ErrorCode::None;
};

} // namespace kovra::svc
