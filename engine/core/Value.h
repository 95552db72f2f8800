// The engine's dynamic value: the in-memory form of property lists and configuration.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovra {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Shared empty containers for lookups that find nothing; never destroyed.
extern const ValueVector& ValueVectorNull;
extern const ValueMap& ValueMapNull;
extern const ValueMapIntKey& ValueMapIntKeyNull;

// A tagged variant. The kinds STRING to INT_KEY_MAP own exactly one heap object of the matching
// type; the others hold their payload inline. Assigning from a value nested inside the target
// (`v = v.asValueMap()["frames"]`) is safe, by copy and by move.
class Value {
public:
    enum class Type : uint32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    // The shared NONE value; never destroyed.
    static const Value& Null;

    // BYTE and INT_KEY_MAP have no constructor; reset() reaches them.
    Value() = default;
    Value(int value);
    Value(float value);
    Value(double value);
    Value(bool value);
    Value(const char* text); // null gives the empty string
    Value(std::string text);
    Value(ValueVector vector);
    Value(ValueMap map);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // Keeps the held heap object when the kinds already match.
    Value& operator=(const Value& other);
    // Takes over the other's payload without copying; the other becomes NONE.
    Value& operator=(Value&& other) noexcept;

    // Equal kinds and equal payloads.
    bool operator==(const Value& other) const;

    // Frees any heap object and becomes NONE.
    void clear();
    // Nothing when the kind already matches; otherwise an empty payload of the new kind.
    void reset(Type type);

    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // Only for a value of the matching kind; the caller checks getType() first.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    Type getType() const { return _type; }
    // A readable multi-line dump, opening with a line break.
    std::string getDescription() const;

private:
    union Payload {
        int64_t raw = 0; // zeroes all eight bytes
        unsigned char byteValue;
        int intValue;
        float floatValue;
        double doubleValue;
        bool boolValue;
        std::string* stringValue;
        ValueVector* vectorValue;
        ValueMap* mapValue;
        ValueMapIntKey* intKeyMapValue;
    };

    bool ownsHeapObject() const { return _type >= Type::STRING; }
    void takeContentOf(Value& source);
    template <class Container> Container& heldContainer(Type kind, Container* Payload::*member);
    template <class Container>
    const Container& heldContainer(Type kind, Container* Payload::*member, const Container& empty) const;

    Payload _field;
    Type _type = Type::NONE;
};

} // namespace kovra
