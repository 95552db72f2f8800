// Json: the small JSON parser the skeleton reader carries — a tree of nodes with case-insensitive
// member lookup.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

// Values of Json::type.
enum JsonType : int {
    Json_False = 0,
    Json_True = 1,
    Json_NULL = 2,
    Json_Number = 3,
    Json_String = 4,
    Json_Array = 5,
    Json_Object = 6,
};

// Deepest nesting of arrays and objects the parser accepts; equal to the engine's
// limits::kMaxNestingDepth (checked where the engine hooks are installed).
constexpr int SK_JSON_MAX_DEPTH = 256;

// One value. The tree owns every node and string; elements of an array or members of an object
// are a list through next, starting at the container's child.
struct Json {
    Json* next;
    Json* child;
    int type; // a JsonType
    int size; // elements of an array, members of an object
    char* valueString;
    int valueInt;     // a number truncated toward zero (saturated); 1 for true
    float valueFloat; // a number's value
    char* name;       // the key, for a member of an object
};

// Parses a NUL-terminated text; text after the first value is ignored. Null on failure (or for a
// null text), with Json_getError pointing at the byte where parsing failed. Never reads past the
// terminator, and refuses containers nested deeper than SK_JSON_MAX_DEPTH.
Json* Json_create(const char* text);
// Frees the node, its children and every following sibling.
void Json_dispose(Json* node);
// Where the last Json_create failed, or null after a success. One value for the whole process.
const char* Json_getError();

// The first member whose name equals name ignoring ASCII letter case; a null name matches only a
// member without one. Null when none.
Json* Json_getItem(const Json* object, const char* name);
// The member's string (null when it is not a string), or defaultValue when there is no member.
const char* Json_getString(const Json* object, const char* name, const char* defaultValue);
// The member's number (0 when it is not a number), or defaultValue when there is no member.
float Json_getFloat(const Json* object, const char* name, float defaultValue);
// The member's integer (1 for true, 0 for other non-numbers), or defaultValue when there is none.
int Json_getInt(const Json* object, const char* name, int defaultValue);

} // namespace kovra
