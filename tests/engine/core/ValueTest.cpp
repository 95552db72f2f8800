// Value: conversions, assignment (including from a value nested inside the target) and the dump.
#include "engine/core/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace kovra {
namespace {

// Builds a value of the given kind with that kind's default content through reset. It serves kinds
// such as BYTE and INT_KEY_MAP that no constructor here produces.
Value ofKind(Value::Type type) {
    Value value;
    value.reset(type);
    return value;
}

// Equal, with NaN equal to NaN.
template <class F> void expectSameNumber(F actual, F expected) {
    // NaN never compares equal to itself, so EXPECT_EQ alone would fail every NaN row. The
    // expected value picks the check.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual));
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST(Value, Conversions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Expected result of every accessor for one value. asFloat is checked against asDouble
    // narrowed to float.
    struct Case {
        const char* name;
        Value value;
        int asInt;
        double asDouble;
        bool asBool;
        std::string asString;
    };
    // Floats print with 7 decimals and doubles with 16. -2.7f truncates toward zero to -2, and
    // 1e20 clamps to INT_MAX. A string yields its leading number: "12abc" is 12, and "  3.5e2" is
    // 3 as an int but 350 as a double. A string is true unless it is exactly "false" or "0", so
    // "False" and "" are true. Containers give 0, false and "".
    const Case cases[] = {
        {"none", Value(), 0, 0.0, false, ""},
        {"byte", ofKind(Value::Type::BYTE), 0, 0.0, false, std::string(1, '\0')},
        {"integer", Value(-42), -42, -42.0, true, "-42"},
        {"integer zero", Value(0), 0, 0.0, false, "0"},
        {"float -2.7", Value(-2.7f), -2, double(-2.7f), true, "-2.7000000"},
        {"float 1.5", Value(1.5f), 1, 1.5, true, "1.5000000"},
        {"float NaN", Value(nan), 0, double(nan), true, "nan"},
        {"double 2.0", Value(2.0), 2, 2.0, true, "2.0000000000000000"},
        {"double 1e20", Value(1e20), INT_MAX, 1e20, true, "100000000000000000000.0000000000000000"},
        {"double -1e20", Value(-1e20), INT_MIN, -1e20, true, "-100000000000000000000.0000000000000000"},
        {"true", Value(true), 1, 1.0, true, "true"},
        {"false", Value(false), 0, 0.0, false, "false"},
        {"string 12abc", Value("12abc"), 12, 12.0, true, "12abc"},
        {"string abc", Value("abc"), 0, 0.0, true, "abc"},
        {"empty string", Value(""), 0, 0.0, true, ""},
        {"string False", Value("False"), 0, 0.0, true, "False"},
        {"string false", Value("false"), 0, 0.0, false, "false"},
        {"string 0", Value("0"), 0, 0.0, false, "0"},
        {"string with exponent", Value(std::string("  3.5e2")), 3, 350.0, true, "  3.5e2"},
        {"string beyond int", Value("99999999999"), INT_MAX, 99999999999.0, true, "99999999999"},
        {"string below int", Value("-99999999999"), INT_MIN, -99999999999.0, true, "-99999999999"},
        {"vector", Value(ValueVector{Value(1)}), 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(1)}}), 0, 0.0, false, ""},
        {"int-key map", ofKind(Value::Type::INT_KEY_MAP), 0, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        expectSameNumber(c.value.asDouble(), c.asDouble);
        // Narrowing the expected double keeps the NaN row comparable through expectSameNumber.
        expectSameNumber(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, ConstructorsSetTheKind) {
    // A named null pointer selects the const char* constructor with a null argument.
    const char* none = nullptr;
    struct Case {
        const char* name;
        Value value;
        Value::Type type;
    };
    const Case cases[] = {
        {"default", Value(), Value::Type::NONE},
        {"int", Value(1), Value::Type::INTEGER},
        {"float", Value(1.0f), Value::Type::FLOAT},
        {"double", Value(1.0), Value::Type::DOUBLE},
        {"bool", Value(true), Value::Type::BOOLEAN},
        {"null C string", Value(none), Value::Type::STRING},
        {"std::string", Value(std::string("s")), Value::Type::STRING},
        {"vector", Value(ValueVector()), Value::Type::VECTOR},
        {"map", Value(ValueMap()), Value::Type::MAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getType(), c.type);
    }
    // A null C string gives an empty STRING, not NONE.
    EXPECT_EQ(Value(none).asString(), "");
}

TEST(Value, SharedNullsAreEmpty) {
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(ValueMapIntKeyNull.empty());
}

TEST(Value, CopyIsDeep) {
    // The vector is nested inside a map, so the copy must reach the second level.
    Value original(ValueMap{{"list", Value(ValueVector{Value("a")})}});
    Value copy(original);
    // Only the copy's nested vector grows. The original staying at one element proves that nested
    // containers were duplicated, not shared.
    copy.asValueMap()["list"].asValueVector().push_back(Value("b"));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 2u);
}

TEST(Value, CopyAssignmentBetweenKinds) {
    Value target("old text");
    const Value source(ValueMap{{"k", Value(1)}});
    // The target changes kind from STRING to MAP.
    target = source;
    ASSERT_EQ(target.getType(), Value::Type::MAP);
    EXPECT_EQ(target, source);
    // Changing the target afterwards must not reach the source.
    target.asValueMap()["k"] = Value(2);
    EXPECT_EQ(source.asValueMap().at("k").asInt(), 1);
}

// Same kind: the container the target holds is kept and refilled.
TEST(Value, CopyAssignmentOfTheSameKindKeepsTheContainer) {
    Value vector(ValueVector{Value(1)});
    // The address of the held vector is compared after the assignment.
    const ValueVector* held = &vector.asValueVector();
    const Value longer(ValueVector{Value(2), Value(3)});
    vector = longer;
    // The address is unchanged even though the source has more elements, so the contents were
    // replaced in place.
    EXPECT_EQ(&vector.asValueVector(), held);
    EXPECT_EQ(vector, longer);

    Value map(ValueMap{{"a", Value(1)}});
    const ValueMap* heldMap = &map.asValueMap();
    const Value other(ValueMap{{"b", Value(2)}});
    map = other;
    EXPECT_EQ(&map.asValueMap(), heldMap);
    EXPECT_EQ(map, other);

    Value text("first");
    const Value second("second");
    text = second;
    EXPECT_EQ(text.asString(), "second");
}

TEST(Value, MoveLeavesTheSourceNone) {
    Value source(ValueVector{Value("x")});
    // Move construction takes the contents and leaves the source NONE.
    Value constructed(std::move(source));
    EXPECT_EQ(source.getType(), Value::Type::NONE);
    EXPECT_EQ(constructed.asValueVector().size(), 1u);

    Value assigned("to be freed");
    // Moving a vector into a STRING target switches its kind and leaves the moved-from value NONE.
    assigned = std::move(constructed);
    EXPECT_EQ(constructed.getType(), Value::Type::NONE);
    EXPECT_EQ(assigned.asValueVector()[0].asString(), "x");
}

TEST(Value, SelfAssignmentChangesNothing) {
    Value value(ValueMap{{"a", Value("b")}});
    Value& alias = value;
    // alias refers to value itself, so these lines are copy and move self-assignment.
    value = alias;
    EXPECT_EQ(value.asValueMap().at("a").asString(), "b");
    value = std::move(alias);
    EXPECT_EQ(value.asValueMap().at("a").asString(), "b");
}

// The source lives inside the target, so the target's content must not be freed before the source
// has been copied or taken.
TEST(Value, AssignmentFromAValueNestedInTheTarget) {
    struct Case {
        const char* name;
        Value outer;
        // Reaches the nested value inside a given outer value, so the same path can be applied to
        // each copy.
        std::function<Value&(Value&)> inner;
    };
    const auto frames = [](Value& v) -> Value& {
        // operator[] would insert a NONE entry if "frames" were missing. Every row that uses it
        // has that key.
        return v.asValueMap()["frames"];
    };
    const auto first = [](Value& v) -> Value& {
        return v.asValueVector()[0];
    };
    Case cases[] = {
        {"map inside a map", Value(ValueMap{{"frames", Value(ValueMap{{"a", Value(1)}})}}), frames},
        {"string inside a map", Value(ValueMap{{"frames", Value("walk")}}), frames},
        {"vector inside a vector", Value(ValueVector{Value(ValueVector{Value(1), Value(2)})}), first},
        {"string inside a vector", Value(ValueVector{Value("run")}), first},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the nested value out before any assignment, so it stays valid as the reference
        // for both checks.
        Value expected = c.inner(c.outer);
        // Each assignment works on its own copy of outer, so the copy and move checks start from
        // the same content.
        Value copied = c.outer;
        // The right side is a reference into copied itself, which the assignment replaces.
        copied = c.inner(copied);
        EXPECT_EQ(copied, expected);
        Value moved = c.outer;
        // Same path, but moving out of the nested value.
        moved = std::move(c.inner(moved));
        EXPECT_EQ(moved, expected);
    }
}

TEST(Value, ResetAndClear) {
    Value value(ValueVector{Value(1)});
    const ValueVector* held = &value.asValueVector();
    // Resetting to the kind already held keeps both the container and its element.
    value.reset(Value::Type::VECTOR);
    EXPECT_EQ(&value.asValueVector(), held);
    EXPECT_EQ(value.asValueVector().size(), 1u);

    // A different kind gets that kind's default, 0 for INTEGER.
    value.reset(Value::Type::INTEGER);
    EXPECT_EQ(value.getType(), Value::Type::INTEGER);
    EXPECT_EQ(value.asInt(), 0);

    value.reset(Value::Type::MAP);
    EXPECT_TRUE(value.asValueMap().empty());
    value.clear();
    EXPECT_EQ(value.getType(), Value::Type::NONE);
}

TEST(Value, Equality) {
    EXPECT_EQ(Value(1), Value(1));
    EXPECT_NE(Value(1), Value(2));
    // Kinds take part in equality, so INTEGER 1 differs from FLOAT 1.0.
    EXPECT_NE(Value(1), Value(1.0f));
    EXPECT_EQ(Value("a"), Value(std::string("a")));
    EXPECT_EQ(Value(ValueVector{Value(1)}), Value(ValueVector{Value(1)}));
    // Map values are compared with their kind, so 1 and true differ.
    EXPECT_NE(Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(true)}}));
    EXPECT_EQ(Value(), Value::Null);
}

TEST(Value, Description) {
    // The int-key map comes from ofKind and is then filled, since no constructor here makes one.
    Value intKeys = ofKind(Value::Type::INT_KEY_MAP);
    intKeys.asIntKeyMap()[7] = Value("seven");
    struct Case {
        const char* name;
        Value value;
        const char* text;
    };
    // The dump starts with a newline and prints a scalar as its asString text. Each container's
    // bracket goes on its own line, and entries sit one tab deeper as "index: " or "key: ". A
    // nested container starts on the line after its key, with its brackets at the entry's depth.
    const Case cases[] = {
        {"scalar", Value(3), "\n3\n"},
        {"nested vector", Value(ValueVector{Value(1), Value(ValueVector{Value(true), Value("x")})}),
         "\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: true\n\t\t1: x\n\t]\n]\n"},
        {"one-key map", Value(ValueMap{{"k", Value(2.5f)}}), "\n{\n\tk: 2.5000000\n}\n"},
        {"map in a map", Value(ValueMap{{"m", Value(ValueMap{{"a", Value(1)}})}}),
         "\n{\n\tm: \n\t{\n\t\ta: 1\n\t}\n}\n"},
        {"int-key map", intKeys, "\n{\n\t7: seven\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.text);
    }
}

} // namespace
} // namespace kovra
