// Value: construction, assignment, conversions and the readable dump.
#include "engine/core/Value.h"

#include "engine/math/NumberText.h"
#include "engine/math/Saturate.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <utility>

namespace kovra {

// Each is allocated and never deleted, so references to it stay valid even in code that runs while
// other static objects are destroyed at exit.
const Value& Value::Null = *new Value;
const ValueVector& ValueVectorNull = *new ValueVector;
const ValueMap& ValueMapNull = *new ValueMap;
const ValueMapIntKey& ValueMapIntKeyNull = *new ValueMapIntKey;

namespace {

// Decimal places used by asString: a float 1.5 reads "1.5000000", and a double 0.1 reads
// "0.1000000000000000".
constexpr int kFloatDecimals = 7;
constexpr int kDoubleDecimals = 16;

// atoi's reading (leading blanks, a sign, digits up to the first other character), but a number
// beyond the int range gives the nearest bound instead of undefined behaviour.
int parseInt(const std::string& text) {
    // strtol stops at the first character that cannot continue the number, so "42px" gives 42,
    // "3.9" gives 3 and "abc" gives 0. Out-of-range text yields LONG_MAX or LONG_MIN, which the
    // checks below bring to the int bounds.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Fixed notation independent of the process locale.
std::string fixedText(double value, int decimals) {
    char buffer[400]; // the largest double has 309 integer digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating NUL, so the string is built from the buffer start up to
    // result.ptr.
    return std::string(buffer, result.ptr);
}

// Declared ahead because appendContainer and appendDescription call each other for nested
// containers.
void appendDescription(const Value& value, int depth, std::string& out);

// A container entry's label: the index for vectors, the key for maps.
std::string keyText(std::size_t index, const Value&) {
    // Vectors are labelled by the running index passed in, and the map overloads ignore it. Map
    // entries appear in the unordered map's iteration order, not in insertion order.
    return std::to_string(index);
}
std::string keyText(std::size_t, const ValueMap::value_type& entry) {
    return entry.first;
}
std::string keyText(std::size_t, const ValueMapIntKey::value_type& entry) {
    return std::to_string(entry.first);
}

// These overloads let the one loop in appendContainer read a vector element and a map entry's
// value alike.
const Value& elementOf(const Value& element) {
    return element;
}
template <class Key> const Value& elementOf(const std::pair<const Key, Value>& entry) {
    return entry.second;
}

// A nested container starts on a line of its own, its entries one tab deeper than its brackets.
template <class Entries>
void appendContainer(const Entries& entries, const char* open, const char* close, int depth,
                     std::string& out) {
    // At depth 1 or more the caller has just written "key: ", so the opening bracket moves to the
    // next line. Trace for a MAP {"a": VECTOR [1]}: "{\n", "\ta: ", "\n\t[\n", "\t\t0: 1\n",
    // "\t]\n", then "}\n".
    if (depth >= 1) {
        out += '\n';
    }
    out.append(depth, '\t');
    out += open;
    std::size_t index = 0;
    for (const auto& entry : entries) {
        out.append(depth + 1, '\t');
        out += keyText(index++, entry);
        out += ": ";
        appendDescription(elementOf(entry), depth + 1, out);
    }
    out.append(depth, '\t');
    out += close;
}

void appendDescription(const Value& value, int depth, std::string& out) {
    switch (value.getType()) {
    case Value::Type::VECTOR:
        appendContainer(value.asValueVector(), "[\n", "]\n", depth, out);
        return;
    case Value::Type::MAP:
        appendContainer(value.asValueMap(), "{\n", "}\n", depth, out);
        return;
    case Value::Type::INT_KEY_MAP:
        appendContainer(value.asIntKeyMap(), "{\n", "}\n", depth, out);
        return;
    // NONE and every scalar print their asString text, so NONE prints as an empty line.
    default:
        out += value.asString();
        out += '\n';
        return;
    }
}

} // namespace

// ---- Construction ----

Value::Value(int value) : _type(Type::INTEGER) {
    _field.intValue = value;
}
Value::Value(float value) : _type(Type::FLOAT) {
    _field.floatValue = value;
}
Value::Value(double value) : _type(Type::DOUBLE) {
    _field.doubleValue = value;
}
Value::Value(bool value) : _type(Type::BOOLEAN) {
    _field.boolValue = value;
}
Value::Value(const char* text) : Value(std::string(text != nullptr ? text : "")) {}
Value::Value(std::string text) : _type(Type::STRING) {
    _field.stringValue = new std::string(std::move(text));
}
Value::Value(ValueVector vector) : _type(Type::VECTOR) {
    _field.vectorValue = new ValueVector(std::move(vector));
}
Value::Value(ValueMap map) : _type(Type::MAP) {
    _field.mapValue = new ValueMap(std::move(map));
}

// The payload is first copied bit for bit, which is the whole copy for the inline kinds. The heap
// kinds then replace the copied pointer with a fresh deep copy, so two Values never share a heap
// object.
Value::Value(const Value& other) : _field(other._field), _type(other._type) {
    switch (_type) {
    case Type::STRING:
        _field.stringValue = new std::string(*other._field.stringValue);
        return;
    case Type::VECTOR:
        _field.vectorValue = new ValueVector(*other._field.vectorValue);
        return;
    case Type::MAP:
        _field.mapValue = new ValueMap(*other._field.mapValue);
        return;
    case Type::INT_KEY_MAP:
        _field.intKeyMapValue = new ValueMapIntKey(*other._field.intKeyMapValue);
        return;
    default:
        return;
    }
}

Value::Value(Value&& other) noexcept : _field(other._field), _type(other._type) {
    // The source becomes NONE, so its destructor frees nothing and the taken pointer has a single
    // owner.
    other._field = Payload();
    other._type = Type::NONE;
}

Value::~Value() {
    clear();
}

// ---- Assignment ----

Value& Value::operator=(const Value& other) {
    if (this == &other) {
        return *this;
    }
    // The copy is complete before anything of ours is freed: the source may live inside us.
    Value copy(other);
    // When both hold the same heap kind, the object already owned is kept and filled from the
    // copy, so a reference obtained earlier through asValueMap and the like still names the live
    // container. Otherwise the copy is moved in and the old payload is freed.
    if (_type == copy._type && ownsHeapObject()) {
        takeContentOf(copy);
        return *this;
    }
    return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // The source lets go of its payload before ours is freed, since it may live inside ours.
    const Payload taken = other._field;
    const Type takenType = other._type;
    other._field = Payload();
    other._type = Type::NONE;
    // With v = std::move(v.asValueMap()["frames"]), clear() deletes the map and with it the
    // "frames" entry, which is NONE by now, while its former payload survives in taken.
    clear();
    _field = taken;
    _type = takenType;
    return *this;
}

// Moves the content of a value of the same heap kind into the object we already hold.
void Value::takeContentOf(Value& source) {
    // Called only when the source has this value's heap kind, so both pointers name objects of the
    // same type; the source keeps its moved-from heap object and frees it as usual.
    switch (_type) {
    case Type::STRING:
        *_field.stringValue = std::move(*source._field.stringValue);
        return;
    case Type::VECTOR:
        *_field.vectorValue = std::move(*source._field.vectorValue);
        return;
    case Type::MAP:
        *_field.mapValue = std::move(*source._field.mapValue);
        return;
    case Type::INT_KEY_MAP:
        *_field.intKeyMapValue = std::move(*source._field.intKeyMapValue);
        return;
    default:
        return;
    }
}

// Kinds must match exactly, so INTEGER 1 and DOUBLE 1.0 differ. Floating payloads compare with ==,
// so a NaN is unequal to itself and 0.0 equals -0.0. Containers compare their elements through
// this operator, and maps compare regardless of order.
bool Value::operator==(const Value& other) const {
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
    case Type::NONE:
        return true;
    case Type::BYTE:
        return _field.byteValue == other._field.byteValue;
    case Type::INTEGER:
        return _field.intValue == other._field.intValue;
    case Type::FLOAT:
        return _field.floatValue == other._field.floatValue;
    case Type::DOUBLE:
        return _field.doubleValue == other._field.doubleValue;
    case Type::BOOLEAN:
        return _field.boolValue == other._field.boolValue;
    case Type::STRING:
        return *_field.stringValue == *other._field.stringValue;
    case Type::VECTOR:
        return *_field.vectorValue == *other._field.vectorValue;
    case Type::MAP:
        return *_field.mapValue == *other._field.mapValue;
    case Type::INT_KEY_MAP:
        return *_field.intKeyMapValue == *other._field.intKeyMapValue;
    }
    // Reached only for a tag outside the enumerators.
    return false;
}

void Value::clear() {
    switch (_type) {
    case Type::STRING:
        delete _field.stringValue;
        break;
    case Type::VECTOR:
        delete _field.vectorValue;
        break;
    case Type::MAP:
        delete _field.mapValue;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapValue;
        break;
    default:
        break;
    }
    // Zeroing the payload leaves no stale pointer behind, so a second clear() or the destructor
    // deletes nothing twice.
    _field = Payload();
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // A matching kind keeps the content, so reset(Type::MAP) on a map with entries leaves them in
    // place. A new scalar kind reads as zero: a STRING reset to INTEGER gives asInt() == 0.
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
    case Type::STRING:
        _field.stringValue = new std::string;
        break;
    case Type::VECTOR:
        _field.vectorValue = new ValueVector;
        break;
    case Type::MAP:
        _field.mapValue = new ValueMap;
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapValue = new ValueMapIntKey;
        break;
    default:
        break;
    }
    _type = type;
}

// ---- Conversions ----

int Value::asInt() const {
    // Strings go through parseInt, BOOLEAN gives 1 or 0, and NONE and the containers give 0.
    switch (_type) {
    case Type::BYTE:
        return _field.byteValue;
    case Type::INTEGER:
        return _field.intValue;
    case Type::FLOAT:
        return truncateSaturating<int>(_field.floatValue);
    case Type::DOUBLE:
        return truncateSaturating<int>(_field.doubleValue);
    case Type::BOOLEAN:
        return _field.boolValue ? 1 : 0;
    case Type::STRING:
        return parseInt(*_field.stringValue);
    default:
        return 0;
    }
}

// Every kind converts exactly through double, so the float form is the double form narrowed.
float Value::asFloat() const {
    return static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE:
        // BYTE converts its code, so a byte holding 65 gives 65.0; NONE and the containers give
        // 0.0.
        return _field.byteValue;
    case Type::INTEGER:
        return _field.intValue;
    case Type::FLOAT:
        return _field.floatValue;
    case Type::DOUBLE:
        return _field.doubleValue;
    case Type::BOOLEAN:
        return _field.boolValue ? 1.0 : 0.0;
    case Type::STRING:
        return utils::atof(_field.stringValue->c_str());
    default:
        return 0.0;
    }
}

// Only "0" and "false" are false among strings; the comparison is case-sensitive, so "False" is true.
bool Value::asBool() const {
    switch (_type) {
    case Type::BYTE:
        return _field.byteValue != 0;
    case Type::INTEGER:
        return _field.intValue != 0;
    case Type::FLOAT:
        return _field.floatValue != 0.0f;
    case Type::DOUBLE:
        return _field.doubleValue != 0.0;
    case Type::BOOLEAN:
        return _field.boolValue;
    case Type::STRING:
        // The empty string and "0.0" are true as well, since neither equals "0" or "false"
        // exactly.
        return *_field.stringValue != "0" && *_field.stringValue != "false";
    default:
        return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::BYTE:
        // BYTE yields a one-character string of that code, not its number: 65 gives "A".
        return std::string(1, static_cast<char>(_field.byteValue));
    case Type::INTEGER:
        return std::to_string(_field.intValue);
    case Type::FLOAT:
        return fixedText(_field.floatValue, kFloatDecimals);
    case Type::DOUBLE:
        return fixedText(_field.doubleValue, kDoubleDecimals);
    case Type::BOOLEAN:
        return _field.boolValue ? "true" : "false";
    case Type::STRING:
        return *_field.stringValue;
    default:
        return std::string();
    }
}

// ---- Containers ----

// A value of another kind is refused: in debug by the assert, otherwise the non-const form turns the
// value into an empty container of the asked kind and the const form answers with the shared empty one.
template <class Container> Container& Value::heldContainer(Type kind, Container* Payload::*member) {
    assert(_type == kind && "container access to a value of another kind");
    // reset does nothing when the kind matches, so the held container comes back untouched. On a
    // mismatch in release, an INTEGER 5 asked for asValueMap() becomes an empty MAP and the 5 is
    // gone.
    reset(kind);
    return *(_field.*member);
}

template <class Container>
const Container& Value::heldContainer(Type kind, Container* Payload::*member, const Container& empty) const {
    assert(_type == kind && "container access to a value of another kind");
    // The fallback is one of the shared empties that are never destroyed, so the reference stays
    // valid even though this value holds no container.
    return _type == kind ? *(_field.*member) : empty;
}

ValueVector& Value::asValueVector() {
    // The member pointer selects the union member that matches the kind, so one template serves
    // all three container kinds.
    return heldContainer(Type::VECTOR, &Payload::vectorValue);
}
const ValueVector& Value::asValueVector() const {
    return heldContainer(Type::VECTOR, &Payload::vectorValue, ValueVectorNull);
}
ValueMap& Value::asValueMap() {
    return heldContainer(Type::MAP, &Payload::mapValue);
}
const ValueMap& Value::asValueMap() const {
    return heldContainer(Type::MAP, &Payload::mapValue, ValueMapNull);
}
ValueMapIntKey& Value::asIntKeyMap() {
    return heldContainer(Type::INT_KEY_MAP, &Payload::intKeyMapValue);
}
const ValueMapIntKey& Value::asIntKeyMap() const {
    return heldContainer(Type::INT_KEY_MAP, &Payload::intKeyMapValue, ValueMapIntKeyNull);
}

std::string Value::getDescription() const {
    // The top level is written at depth 0 without indentation; the MAP example above yields
    // "\n{\n\ta: \n\t[\n\t\t0: 1\n\t]\n}\n".
    std::string out = "\n";
    appendDescription(*this, 0, out);
    return out;
}

} // namespace kovra
