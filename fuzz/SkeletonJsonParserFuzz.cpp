// Fuzzes the skeleton runtime's JSON parser: any bytes parse or fail without reading past the
// terminator, and every tree it builds is consistent (each container's size is its element count,
// only object members have names).
#include "engine/skeleton/Json.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(const kovra::Json* node, bool inObject) {
    for (; node; node = node->next) {
        if ((node->name != nullptr) != inObject ||
            (node->type == kovra::Json_String) != (node->valueString != nullptr)) {
            std::abort();
        }
        int count = 0;
        for (const kovra::Json* child = node->child; child; child = child->next) {
            ++count;
        }
        if (count != node->size) {
            std::abort();
        }
        check(node->child, node->type == kovra::Json_Object);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A block of exactly the input and its terminator, so that any over-read is reported.
    auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    kovra::Json* root = kovra::Json_create(text.get());
    if (!root) {
        const char* error = kovra::Json_getError();
        if (!error || error < text.get() || error > text.get() + std::strlen(text.get())) {
            std::abort();
        }
        return 0;
    }
    check(root, false);
    for (const kovra::Json* member = root->child; member; member = member->next) {
        if (member->name && kovra::Json_getItem(root, member->name) == nullptr) {
            std::abort();
        }
    }
    kovra::Json_dispose(root);
    return 0;
}
