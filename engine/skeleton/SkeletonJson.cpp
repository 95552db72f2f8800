// skSkeletonJson: reading bones, IK constraints, slots, skins, events and animations from JSON.
// Every name and index taken from the file is checked before the runtime can use it.
#include "engine/skeleton/SkeletonJson.h"

#include "engine/core/Limits.h"
#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/AtlasAttachmentLoader.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/Json.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "engine/skeleton/SlotData.h"
#include "engine/skeleton/Timeline.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kovra {

namespace {

// Longest error text kept; the buffer in fail has one byte more for the terminator.
constexpr std::size_t kMaxErrorLength = 255;
// Width and height, before scaling, of a region or mesh whose map gives none.
constexpr float kDefaultAttachmentSize = 32.0f;

// ---- Reading state --------------------------------------------------------------------------

// The bytes the frames may still copy beyond their own text: a deform frame copies its mesh's
// vertices whole, a draw-order frame the slot list, an event frame its event's string. Without a
// bound, thousands of frames of a few bytes each would copy one large mesh or string again and again.
struct FrameBudget {
    // Starts at the JSON text's length times limits::kMaxSkeletonFrameBytesPerByte and only goes
    // down. One budget is shared by every animation of a single read.
    std::uint64_t bytesLeft;
};

// The context every read function takes: the skeleton reader whose scale, loader and error are
// used, the data being filled (null only while a parse error is reported), and the shared frame
// budget. It is passed by const reference, yet data and budget are still changed through its
// pointers.
struct Reader {
    skSkeletonJson* json;
    skSkeletonData* data;
    FrameBudget* budget;

    float scale() const { return json->scale; }

    // Takes `frames` copies of `bytesEach` from the budget, or fails naming the timeline.
    bool payForFrames(std::uint64_t frames, std::uint64_t bytesEach, const char* key) const {
        // Example: 100 frames of a mesh with 200 floats cost 100 × 800 = 80,000 bytes. When the
        // cost is too high, nothing is taken from the budget.
        const std::uint64_t bytes = frames * bytesEach;
        if (bytes > budget->bytesLeft) {
            return fail("Frames copy more than the file holds: ", key);
        }
        budget->bytesLeft -= bytes;
        return true;
    }

    // The error text is prefix then detail, cut to kMaxErrorLength characters. Returns false, so
    // that readers can end with `return reader.fail(...)`.
    bool fail(const char* prefix, const char* detail) const {
        char message[kMaxErrorLength + 1];
        // snprintf cuts the joined text to the buffer and always terminates it; a null detail is
        // written as empty.
        std::snprintf(message, sizeof message, "%s%s", prefix, detail ? detail : "");
        // The message is stored on the skeleton reader and replaces any earlier one.
        skSetString(&json->error, message);
        return false;
    }
    // A required member that is absent or of the wrong kind.
    bool failMissing(const char* key) const { return fail("Missing or invalid: ", key); }
};

Json* firstChild(const Json* container) {
    // Lets the timeline loops start from an optional member without testing it first; an absent
    // member yields no children.
    return container ? container->child : nullptr;
}

bool isWord(const char* text, const char* word) {
    // A null text never matches, so optional strings can be tested directly.
    return text && std::strcmp(text, word) == 0;
}

// The member when it is an array, else null.
Json* getArray(const Json* map, const char* key) {
    Json* item = Json_getItem(map, key);
    // A member of any other kind is treated the same as an absent one.
    return item && item->type == Json_Array ? item : nullptr;
}

float* readFloats(const Json* array, float scale) {
    // Sized from size and filled from the child chain, one value per child. Vertex values get the
    // reader's scale; texture coordinates and skinned groups are read with 1.
    float* values = skNewArray(float, array->size);
    int i = 0;
    for (const Json* value = array->child; value; value = value->next) {
        values[i++] = value->valueFloat * scale;
    }
    return values;
}

int* readInts(const Json* array) {
    int* values = skNewArray(int, array->size);
    int i = 0;
    for (const Json* value = array->child; value; value = value->next) {
        values[i++] = value->valueInt;
    }
    return values;
}

// ---- Colours --------------------------------------------------------------------------------

struct Rgba {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

bool isHexDigit(char c) {
    // The cast keeps chars above 127 out of the negative range isxdigit does not accept.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Two hexadecimal digits over 255, or -1 when either is not one.
float colorComponent(const char* pair) {
    if (!isHexDigit(pair[0]) || !isHexDigit(pair[1])) {
        return -1.0f;
    }
    // Copying the pair and terminating it stops strtol from reading past two digits. Example: "80"
    // gives 128 / 255 ≈ 0.502.
    const char digits[3] = {pair[0], pair[1], '\0'};
    return static_cast<float>(std::strtol(digits, nullptr, 16)) / 255.0f;
}

// RRGGBBAA; any other length gives -1 for all four.
Rgba parseColor(const char* text) {
    // Example: "ff000080" gives r 1, g 0, b 0 and a about 0.502. A bad digit makes only its own
    // component -1; a wrong length makes all four -1.
    if (std::strlen(text) != 8) {
        return {-1.0f, -1.0f, -1.0f, -1.0f};
    }
    return {colorComponent(text), colorComponent(text + 2), colorComponent(text + 4),
            colorComponent(text + 6)};
}

// Sets the record's colour from the map's optional "color".
template <class Record> void readOptionalColor(Record* record, const Json* map) {
    // Without a "color" member the record keeps whatever colour its create function gave it.
    const char* text = Json_getString(map, "color", nullptr);
    if (!text) {
        return;
    }
    const Rgba color = parseColor(text);
    record->r = color.r;
    record->g = color.g;
    record->b = color.b;
    record->a = color.a;
}

// ---- Bones, IK constraints, slots, events ---------------------------------------------------

// Sizes the data's list for every element of source, then reads them in order with readOne, which
// adds each record to the list as soon as it exists.
template <class Record>
bool readList(const Reader& reader, const Json* source, Record*** list,
              bool (*readOne)(const Reader&, const Json*)) {
    *list = skNewArray(Record*, source->size);
    // The array has source->size entries, and the count grows inside readOne. On failure the list
    // holds only the records made so far, and disposing the data frees exactly those.
    for (const Json* map = source->child; map; map = map->next) {
        if (!readOne(reader, map)) {
            return false;
        }
    }
    return true;
}

bool readBone(const Reader& reader, const Json* map) {
    skSkeletonData* data = reader.data;
    // The parent must already be in the list, so parents must come before children in the file. A
    // parent named later in the file fails here even though it exists.
    const char* parentName = Json_getString(map, "parent", nullptr);
    skBoneData* parent = nullptr;
    if (parentName) {
        parent = skSkeletonData_findBone(data, parentName);
        if (!parent) {
            return reader.fail("Parent bone not found: ", parentName);
        }
    }
    const char* name = Json_getString(map, "name", nullptr);
    if (!name) {
        return reader.failMissing("name");
    }
    // Listed before its optional fields are read, so every later bone can find it as a parent.
    skBoneData* bone = skBoneData_create(name, parent);
    data->bones[data->bonesCount++] = bone;
    // Length and position are scaled; rotation and the scale factors are not.
    bone->length = Json_getFloat(map, "length", 0.0f) * reader.scale();
    bone->x = Json_getFloat(map, "x", 0.0f) * reader.scale();
    bone->y = Json_getFloat(map, "y", 0.0f) * reader.scale();
    bone->rotation = Json_getFloat(map, "rotation", 0.0f);
    bone->scaleX = Json_getFloat(map, "scaleX", 1.0f);
    bone->scaleY = Json_getFloat(map, "scaleY", 1.0f);
    bone->inheritScale = Json_getInt(map, "inheritScale", 1);
    bone->inheritRotation = Json_getInt(map, "inheritRotation", 1);
    return true;
}

// Bone 0 is the root of every skeleton, so there must be at least one bone.
bool readBones(const Reader& reader, const Json* root) {
    const Json* bones = Json_getItem(root, "bones");
    // An absent list and an empty one both fail, since either would leave no bone 0.
    if (!bones || bones->size == 0) {
        return reader.failMissing("bones");
    }
    return readList(reader, bones, &reader.data->bones, readBone);
}

bool isAncestor(const skBoneData* ancestor, const skBoneData* bone) {
    // Only parents are walked, so a bone is never its own ancestor.
    for (const skBoneData* parent = bone->parent; parent; parent = parent->parent) {
        if (parent == ancestor) {
            return true;
        }
    }
    return false;
}

bool readIkBones(const Reader& reader, skIkConstraintData* constraint, const Json* map) {
    const Json* boneNames = getArray(map, "bones");
    if (!boneNames || boneNames->size == 0) {
        return reader.failMissing("bones");
    }
    // Sized for every name. bonesCount grows only as names resolve, so a failure leaves just the
    // found bones counted.
    constraint->bones = skNewArray(skBoneData*, boneNames->size);
    for (const Json* boneName = boneNames->child; boneName; boneName = boneName->next) {
        // Each name must be a bone already read.
        skBoneData* bone = skSkeletonData_findBone(reader.data, boneName->valueString);
        if (!bone) {
            return reader.fail("IK bone not found: ", boneName->valueString);
        }
        constraint->bones[constraint->bonesCount++] = bone;
    }
    // The world update walks from the last bone up through its parents to the first.
    const int last = constraint->bonesCount - 1;
    // With one bone there is no chain to check. Example: bones [upper, lower] pass only when upper
    // is on lower's parent chain, and listing them the other way round fails.
    if (last > 0 && !isAncestor(constraint->bones[0], constraint->bones[last])) {
        return reader.fail("Invalid IK bones: ", constraint->name);
    }
    return true;
}

bool readIkConstraint(const Reader& reader, const Json* map) {
    skSkeletonData* data = reader.data;
    // The name is optional. The constraint is listed before its bones are read, so a later failure
    // still disposes it with the data.
    skIkConstraintData* constraint = skIkConstraintData_create(Json_getString(map, "name", nullptr));
    data->ikConstraints[data->ikConstraintsCount++] = constraint;
    if (!readIkBones(reader, constraint, map)) {
        return false;
    }
    const char* targetName = Json_getString(map, "target", nullptr);
    // A missing target name finds nothing and fails with an empty detail.
    constraint->target = skSkeletonData_findBone(data, targetName);
    if (!constraint->target) {
        return reader.fail("Target bone not found: ", targetName);
    }
    // Any nonzero bendPositive, and the default, give 1; zero gives -1.
    constraint->bendDirection = Json_getInt(map, "bendPositive", 1) ? 1 : -1;
    constraint->mix = Json_getFloat(map, "mix", 1.0f);
    return true;
}

bool readIkConstraints(const Reader& reader, const Json* root) {
    const Json* ik = Json_getItem(root, "ik");
    // An absent section is not an error; a present one stops at its first bad entry.
    return !ik || readList(reader, ik, &reader.data->ikConstraints, readIkConstraint);
}

bool readSlot(const Reader& reader, const Json* map) {
    skSkeletonData* data = reader.data;
    const char* boneName = Json_getString(map, "bone", nullptr);
    // Bones are read first, so a slot can name any bone. A missing "bone" member finds nothing and
    // fails here.
    skBoneData* bone = skSkeletonData_findBone(data, boneName);
    if (!bone) {
        return reader.fail("Slot bone not found: ", boneName);
    }
    skSlotData* slot = skSlotData_create(Json_getString(map, "name", nullptr), bone);
    // Listed as soon as it exists, so the slot's position in the list is its setup draw order and
    // its slot index.
    data->slots[data->slotsCount++] = slot;
    readOptionalColor(slot, map);
    if (const Json* attachment = Json_getItem(map, "attachment")) {
        skSlotData_setAttachmentName(slot, attachment->valueString);
    }
    // Slots are additive only when "additive" is nonzero.
    slot->additiveBlending = Json_getInt(map, "additive", 0);
    return true;
}

bool readSlots(const Reader& reader, const Json* root) {
    const Json* slots = Json_getItem(root, "slots");
    return !slots || readList(reader, slots, &reader.data->slots, readSlot);
}

// Events never fail the read: this section only adds records.
void readEvents(const Reader& reader, const Json* root) {
    const Json* events = Json_getItem(root, "events");
    if (!events) {
        return;
    }
    skSkeletonData* data = reader.data;
    data->events = skNewArray(skEventData*, events->size);
    for (const Json* map = events->child; map; map = map->next) {
        // Each event is named by its member key in the events object.
        skEventData* event = skEventData_create(map->name);
        event->intValue = Json_getInt(map, "int", 0);
        event->floatValue = Json_getFloat(map, "float", 0.0f);
        // Without a "string" member stringValue stays unset, and event frames then have no
        // fallback text to copy or pay for.
        skSetString(&event->stringValue, Json_getString(map, "string", nullptr));
        data->events[data->eventsCount++] = event;
    }
}

// ---- Attachments ----------------------------------------------------------------------------

void readRegion(const Reader& reader, skRegionAttachment* region, const Json* map, const char* path) {
    const float scale = reader.scale();
    // readAttachment passes the name as the path when the map gives none.
    skSetString(&region->path, path);
    region->x = Json_getFloat(map, "x", 0.0f) * scale;
    region->y = Json_getFloat(map, "y", 0.0f) * scale;
    region->scaleX = Json_getFloat(map, "scaleX", 1.0f);
    region->scaleY = Json_getFloat(map, "scaleY", 1.0f);
    region->rotation = Json_getFloat(map, "rotation", 0.0f);
    region->width = Json_getFloat(map, "width", kDefaultAttachmentSize) * scale;
    region->height = Json_getFloat(map, "height", kDefaultAttachmentSize) * scale;
    readOptionalColor(region, map);
    // Called last, so the offset is computed from the final position, size, scale and rotation.
    skRegionAttachment_updateOffset(region);
}

bool readBoundingBox(const Reader& reader, skBoundingBoxAttachment* box, const Json* map) {
    const Json* vertices = getArray(map, "vertices");
    if (!vertices) {
        return reader.failMissing("vertices");
    }
    box->vertices = readFloats(vertices, reader.scale());
    // The count is of floats, not of points.
    box->verticesCount = vertices->size;
    return true;
}

// Every index must name one of vertexCount vertices: the renderer hands them to GL as they are.
bool readTriangles(const Reader& reader, const Json* map, int vertexCount, const char* key, int** triangles,
                   int* trianglesCount) {
    const Json* array = getArray(map, "triangles");
    if (!array) {
        return reader.failMissing("triangles");
    }
    *triangles = readInts(array);
    *trianglesCount = array->size;
    for (int i = 0; i < *trianglesCount; ++i) {
        // Example: with 4 vertices, indices 0 to 3 pass and 4 fails. All indices are copied before
        // any is checked.
        if ((*triangles)[i] < 0 || (*triangles)[i] >= vertexCount) {
            return reader.fail("Triangle index out of range: ", key);
        }
    }
    return true;
}

// The fields after the vertices that both mesh kinds read the same way.
template <class Mesh> void readMeshTail(const Reader& reader, Mesh* mesh, const Json* map) {
    readOptionalColor(mesh, map);
    // hull and edges are optional, giving 0 and no edges when absent.
    mesh->hullLength = Json_getInt(map, "hull", 0);
    if (const Json* edges = getArray(map, "edges")) {
        mesh->edges = readInts(edges);
        mesh->edgesCount = edges->size;
    }
    mesh->width = Json_getFloat(map, "width", kDefaultAttachmentSize) * reader.scale();
    mesh->height = Json_getFloat(map, "height", kDefaultAttachmentSize) * reader.scale();
}

bool readMesh(const Reader& reader, skMeshAttachment* mesh, const Json* map, const char* path,
              const char* key) {
    skSetString(&mesh->path, path);
    const Json* vertices = getArray(map, "vertices");
    if (!vertices) {
        return reader.failMissing("vertices");
    }
    mesh->vertices = readFloats(vertices, reader.scale());
    mesh->verticesCount = vertices->size;
    // The vertex floats are x, y pairs, so verticesCount / 2 vertices may be indexed.
    if (!readTriangles(reader, map, mesh->verticesCount / 2, key, &mesh->triangles, &mesh->trianglesCount)) {
        return false;
    }
    const Json* uvs = getArray(map, "uvs");
    if (!uvs) {
        return reader.failMissing("uvs");
    }
    mesh->regionUVs = readFloats(uvs, 1.0f);
    // Texture coordinates are computed and drawn pairwise alongside the vertices.
    if (uvs->size != mesh->verticesCount || mesh->verticesCount % 2 != 0) {
        return reader.fail("Invalid mesh vertices: ", key);
    }
    // Runs only after the uv count is known to match the vertex floats.
    skMeshAttachment_updateUVs(mesh);
    readMeshTail(reader, mesh, map);
    return true;
}

// Splits the groups (n, then n times bone, x, y, weight) into the bones and weights arrays. Each
// count must fit in what is left of the array and each bone must exist.
bool readSkinnedVertices(const Reader& reader, skSkinnedMeshAttachment* mesh, const Json* array,
                         const char* key, int* vertexCount) {
    // Read unscaled, because the same array holds counts and bone indices, which must stay whole
    // numbers.
    float* values = readFloats(array, 1.0f);
    const int valuesCount = array->size;
    int bonesCount = 0;
    int weightsCount = 0;
    *vertexCount = 0;
    // The first pass only counts, so the bones and weights arrays can be sized exactly.
    // vertexCount grows once per group.
    for (int i = 0; i < valuesCount; ++(*vertexCount)) {
        const int count = skTruncateToInt(values[i++]);
        // Each influence takes four values, so a count cannot exceed what remains divided by four.
        // Example: 9 values starting with 2 leave 8 after the count, room for exactly 2
        // influences; a count of 3 fails.
        if (count < 0 || count > (valuesCount - i) / 4) {
            skFree(values);
            return reader.fail("Invalid mesh vertices: ", key);
        }
        // One entry for the count plus one bone per influence, and three weight values per
        // influence.
        bonesCount += 1 + count;
        weightsCount += 3 * count;
        i += 4 * count;
    }
    mesh->bones = skNewArray(int, bonesCount);
    mesh->weights = skNewArray(float, weightsCount);
    for (int i = 0; i < valuesCount;) {
        const int count = skTruncateToInt(values[i++]);
        // Each group's count is stored before its bone indices, so bones can be walked group by
        // group.
        mesh->bones[mesh->bonesCount++] = count;
        for (const int end = i + count * 4; i < end; i += 4) {
            const int boneIndex = skTruncateToInt(values[i]);
            // Bone indices are only checked in this second pass; the first pass checked the
            // counts.
            if (boneIndex < 0 || boneIndex >= reader.data->bonesCount) {
                skFree(values);
                return reader.fail("Bone index out of range: ", key);
            }
            mesh->bones[mesh->bonesCount++] = boneIndex;
            // x and y are positions and get the scale; the third value is the weight and does not.
            mesh->weights[mesh->weightsCount++] = values[i + 1] * reader.scale();
            mesh->weights[mesh->weightsCount++] = values[i + 2] * reader.scale();
            mesh->weights[mesh->weightsCount++] = values[i + 3];
        }
    }
    skFree(values);
    return true;
}

bool readSkinnedMesh(const Reader& reader, skSkinnedMeshAttachment* mesh, const Json* map, const char* path,
                     const char* key) {
    skSetString(&mesh->path, path);
    const Json* uvs = getArray(map, "uvs");
    if (!uvs) {
        return reader.failMissing("uvs");
    }
    // uvs are read before the vertices because their count is checked against the number of vertex
    // groups.
    mesh->regionUVs = readFloats(uvs, 1.0f);
    mesh->uvsCount = uvs->size;
    const Json* vertices = getArray(map, "vertices");
    if (!vertices) {
        return reader.failMissing("vertices");
    }
    int vertexCount = 0;
    if (!readSkinnedVertices(reader, mesh, vertices, key, &vertexCount)) {
        return false;
    }
    // One texture coordinate pair per vertex group.
    if (mesh->uvsCount != vertexCount * 2) {
        // Example: 3 vertex groups need 6 uv floats.
        return reader.fail("Invalid mesh vertices: ", key);
    }
    // Triangle indices are checked against vertex groups, not against the raw float count.
    if (!readTriangles(reader, map, vertexCount, key, &mesh->triangles, &mesh->trianglesCount)) {
        return false;
    }
    skSkinnedMeshAttachment_updateUVs(mesh);
    readMeshTail(reader, mesh, map);
    return true;
}

bool fillAttachment(const Reader& reader, skAttachment* attachment, const Json* map, const char* path,
                    const char* key) {
    // The type is the kind the loader made, and it decides which reader fills it.
    switch (attachment->type) {
    case SK_ATTACHMENT_REGION:
        readRegion(reader, reinterpret_cast<skRegionAttachment*>(attachment), map, path);
        return true;
    case SK_ATTACHMENT_BOUNDING_BOX:
        return readBoundingBox(reader, reinterpret_cast<skBoundingBoxAttachment*>(attachment), map);
    case SK_ATTACHMENT_MESH:
        return readMesh(reader, reinterpret_cast<skMeshAttachment*>(attachment), map, path, key);
    case SK_ATTACHMENT_SKINNED_MESH:
        return readSkinnedMesh(reader, reinterpret_cast<skSkinnedMeshAttachment*>(attachment), map, path,
                               key);
    }
    // For any other kind there is nothing more to read.
    return true;
}

// -1 for a word that names no kind.
int attachmentType(const char* word) {
    // A word's position is cast to skAttachmentType, so this order must match that enum's order.
    static const char* const kWords[] = {"region", "boundingbox", "mesh", "skinnedmesh"};
    for (int i = 0; i < 4; ++i) {
        if (isWord(word, kWords[i])) {
            return i;
        }
    }
    return -1;
}

// One attachment of a skin, keyed by map's name, for slotIndex.
bool readAttachment(const Reader& reader, skSkin* skin, int slotIndex, const Json* map) {
    const char* key = map->name;
    // The name defaults to the map key and the path to the name; a missing "type" reads as
    // "region".
    const char* name = Json_getString(map, "name", key);
    const char* path = Json_getString(map, "path", name);
    const char* typeWord = Json_getString(map, "type", "region");
    const int type = attachmentType(typeWord);
    if (type < 0) {
        return reader.fail("Unknown attachment type: ", typeWord);
    }
    skAttachmentLoader* loader = reader.json->attachmentLoader;
    skAttachment* attachment =
        skAttachmentLoader_newAttachment(loader, skin, static_cast<skAttachmentType>(type), name, path);
    if (!attachment) {
        // A null attachment with no error1 is skipped and reading goes on. With error1 set, the
        // loader's two texts become the error and the skin fails.
        return loader->error1 ? reader.fail(loader->error1, loader->error2) : true;
    }
    // The loader may make a kind other than the one asked for; fill what it made.
    if (!fillAttachment(reader, attachment, map, path, key)) {
        // The attachment is not yet in the skin, so it is disposed here rather than with the skin.
        skAttachment_dispose(attachment);
        return false;
    }
    // Stored under the map key, the name deform timelines later look it up by.
    skSkin_addAttachment(skin, slotIndex, key, attachment);
    return true;
}

bool readSkin(const Reader& reader, const Json* skinMap) {
    skSkeletonData* data = reader.data;
    skSkin* skin = skSkin_create(skinMap->name);
    // Listed before its attachments are read, so a failure inside the skin still disposes it with
    // the data.
    data->skins[data->skinsCount++] = skin;
    // The skin named "default" is remembered as defaultSkin and also stays in the list.
    if (isWord(skinMap->name, "default")) {
        data->defaultSkin = skin;
    }
    for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
        // A slot name that no slot has gives -1: its attachments are kept but never found.
        const int slotIndex = skSkeletonData_findSlotIndex(data, slotMap->name);
        for (const Json* map = slotMap->child; map; map = map->next) {
            if (!readAttachment(reader, skin, slotIndex, map)) {
                return false;
            }
        }
    }
    return true;
}

bool readSkins(const Reader& reader, const Json* root) {
    const Json* skins = Json_getItem(root, "skins");
    return !skins || readList(reader, skins, &reader.data->skins, readSkin);
}

// ---- Animations -----------------------------------------------------------------------------

float frameTime(const Json* frame) {
    return Json_getFloat(frame, "time", 0.0f);
}

template <class Kind> skTimeline* baseOf(Kind* timeline) {
    return reinterpret_cast<skTimeline*>(timeline);
}

// "stepped" or an array of four numbers shape the segment from frame i to i + 1; anything else
// leaves it linear. A curve on the last frame shapes nothing and is not read.
bool readCurve(const Reader& reader, skCurveTimeline* timeline, int frameIndex, const Json* frame) {
    const Json* curve = Json_getItem(frame, "curve");
    // Example: 3 frames have 2 segments, so a curve on frame 2 is not read.
    if (!curve || frameIndex >= timeline->segmentsCount) {
        return true;
    }
    if (curve->type == Json_String && isWord(curve->valueString, "stepped")) {
        skCurveTimeline_setStepped(timeline, frameIndex);
        return true;
    }
    // Strings other than "stepped", numbers and objects leave the segment linear.
    if (curve->type != Json_Array) {
        return true;
    }
    if (curve->size < 4) {
        // An array shorter than four fails the timeline; elements past the fourth are ignored.
        return reader.failMissing("curve");
    }
    // A size of at least four guarantees these four children exist.
    const Json* cx1 = curve->child;
    const Json* cy1 = cx1->next;
    const Json* cx2 = cy1->next;
    skCurveTimeline_setCurve(timeline, frameIndex, cx1->valueFloat, cy1->valueFloat, cx2->valueFloat,
                             cx2->next->valueFloat);
    return true;
}

// Reads each frame with readFrame (frame, index), then appends the timeline, whose last frame may
// lengthen the animation. A failed frame disposes the timeline.
template <class ReadFrame>
bool readFrames(skAnimation* animation, skTimeline* timeline, const Json* timelineMap, ReadFrame readFrame) {
    int frameIndex = 0;
    const Json* lastFrame = nullptr;
    // frameIndex counts children, and each timeline is created with the map's size, so every frame
    // has a place.
    for (const Json* frame = timelineMap->child; frame; frame = frame->next, ++frameIndex) {
        if (!readFrame(frame, frameIndex)) {
            // The timeline has not been added yet, so after this the animation simply lacks it.
            skTimeline_dispose(timeline);
            return false;
        }
        lastFrame = frame;
    }
    if (lastFrame) {
        // The last listed frame's time is used as it stands; frames are not sorted here.
        animation->duration = std::max(animation->duration, frameTime(lastFrame));
    }
    skAnimation_addTimeline(animation, timeline);
    return true;
}

// Counts every timeline the animation will hold, so that its list is sized once.
int countTimelines(const Json* map) {
    int count = 0;
    // firstChild makes an absent section count nothing.
    for (const Json* owner = firstChild(Json_getItem(map, "bones")); owner; owner = owner->next) {
        count += owner->size;
    }
    for (const Json* owner = firstChild(Json_getItem(map, "slots")); owner; owner = owner->next) {
        count += owner->size;
    }
    if (const Json* ik = Json_getItem(map, "ik")) {
        count += ik->size;
    }
    for (const Json* skin = firstChild(Json_getItem(map, "ffd")); skin; skin = skin->next) {
        for (const Json* slot = skin->child; slot; slot = slot->next) {
            count += slot->size;
        }
    }
    // Events and draw order are one timeline each, however many frames they have.
    count += Json_getItem(map, "events") ? 1 : 0;
    count += Json_getItem(map, "draworder") ? 1 : 0;
    return count;
}

bool readSlotTimeline(const Reader& reader, skAnimation* animation, const Json* timelineMap, int slotIndex) {
    if (isWord(timelineMap->name, "color")) {
        // Each timeline is created with one frame per child of its map.
        skColorTimeline* timeline = skColorTimeline_create(timelineMap->size);
        timeline->slotIndex = slotIndex;
        return readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
            const char* text = Json_getString(frame, "color", nullptr);
            if (!text) {
                return reader.failMissing("color");
            }
            const Rgba c = parseColor(text);
            skColorTimeline_setFrame(timeline, i, frameTime(frame), c.r, c.g, c.b, c.a);
            return readCurve(reader, &timeline->super, i, frame);
        });
    }
    if (isWord(timelineMap->name, "attachment")) {
        skAttachmentTimeline* timeline = skAttachmentTimeline_create(timelineMap->size);
        timeline->slotIndex = slotIndex;
        return readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
            const Json* name = Json_getItem(frame, "name");
            // Any kind of "name" member passes this test, and its valueString is stored as the
            // frame's attachment name.
            if (!name) {
                return reader.failMissing("name");
            }
            skAttachmentTimeline_setFrame(timeline, i, frameTime(frame), name->valueString);
            return true;
        });
    }
    // Any other timeline name under a slot fails the whole animation.
    return reader.fail("Invalid timeline type for a slot: ", timelineMap->name);
}

// Rotate, translate and scale frames; only translations are scaled.
bool readBoneTimeline(const Reader& reader, skAnimation* animation, const Json* timelineMap, int boneIndex) {
    const bool rotate = isWord(timelineMap->name, "rotate");
    const bool translate = isWord(timelineMap->name, "translate");
    if (!rotate && !translate && !isWord(timelineMap->name, "scale")) {
        return reader.fail("Invalid timeline type for a bone: ", timelineMap->name);
    }
    // Scale timelines are filled with the translate setter, taking x and y per frame.
    skBoneTimeline* timeline = rotate      ? skRotateTimeline_create(timelineMap->size)
                               : translate ? skTranslateTimeline_create(timelineMap->size)
                                           : skScaleTimeline_create(timelineMap->size);
    timeline->boneIndex = boneIndex;
    // Only translate frames are multiplied; scale frames keep their raw factors.
    const float scale = translate ? reader.scale() : 1.0f;
    return readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
        if (rotate) {
            skRotateTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "angle", 0.0f));
        } else {
            skTranslateTimeline_setFrame(timeline, i, frameTime(frame),
                                         Json_getFloat(frame, "x", 0.0f) * scale,
                                         Json_getFloat(frame, "y", 0.0f) * scale);
        }
        return readCurve(reader, &timeline->super, i, frame);
    });
}

bool readSlotTimelines(const Reader& reader, skAnimation* animation, const Json* map) {
    for (const Json* slotMap = firstChild(Json_getItem(map, "slots")); slotMap; slotMap = slotMap->next) {
        const int slotIndex = skSkeletonData_findSlotIndex(reader.data, slotMap->name);
        // Unlike skins, an animation fails on an unknown slot name.
        if (slotIndex < 0) {
            return reader.fail("Slot not found: ", slotMap->name);
        }
        for (const Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
            if (!readSlotTimeline(reader, animation, timelineMap, slotIndex)) {
                return false;
            }
        }
    }
    return true;
}

bool readBoneTimelines(const Reader& reader, skAnimation* animation, const Json* map) {
    for (const Json* boneMap = firstChild(Json_getItem(map, "bones")); boneMap; boneMap = boneMap->next) {
        const int boneIndex = skSkeletonData_findBoneIndex(reader.data, boneMap->name);
        if (boneIndex < 0) {
            return reader.fail("Bone not found: ", boneMap->name);
        }
        for (const Json* timelineMap = boneMap->child; timelineMap; timelineMap = timelineMap->next) {
            if (!readBoneTimeline(reader, animation, timelineMap, boneIndex)) {
                return false;
            }
        }
    }
    return true;
}

// Each timeline is bound to the constraint of its name, which must exist.
bool readIkTimelines(const Reader& reader, skAnimation* animation, const Json* map) {
    for (const Json* timelineMap = firstChild(Json_getItem(map, "ik")); timelineMap;
         timelineMap = timelineMap->next) {
        // The constraint must have been read in the "ik" section.
        const int constraintIndex = skSkeletonData_findIkConstraintIndex(reader.data, timelineMap->name);
        if (constraintIndex < 0) {
            return reader.fail("IK constraint not found: ", timelineMap->name);
        }
        skIkConstraintTimeline* timeline = skIkConstraintTimeline_create(timelineMap->size);
        timeline->ikConstraintIndex = constraintIndex;
        const bool read = readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
            // Nonzero or absent bendPositive gives 1 and zero gives -1. Mix defaults to 0 here,
            // unlike the constraint's default of 1.
            const int bendDirection = Json_getInt(frame, "bendPositive", 1) ? 1 : -1;
            skIkConstraintTimeline_setFrame(timeline, i, frameTime(frame), Json_getFloat(frame, "mix", 0.0f),
                                            bendDirection);
            return readCurve(reader, &timeline->super, i, frame);
        });
        if (!read) {
            return false;
        }
    }
    return true;
}

// Floats a deform frame of the attachment holds: two per influence of a skinned mesh, one per
// vertex float of a mesh, none for the other kinds.
int deformVertexCount(const skAttachment* attachment) {
    // Example: a skinned mesh with 6 weight values has 2 influences and 4 deform floats.
    if (attachment->type == SK_ATTACHMENT_SKINNED_MESH) {
        return reinterpret_cast<const skSkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;
    }
    if (attachment->type == SK_ATTACHMENT_MESH) {
        return reinterpret_cast<const skMeshAttachment*>(attachment)->verticesCount;
    }
    return 0;
}

// Fills vertices (count floats) for one deform frame: zeros, the given values from "offset" on,
// then the setup vertices of a mesh added; the setup vertices alone when the frame gives none.
// The given values must fit within count after the offset.
bool readDeformFrame(const Reader& reader, const Json* frame, const skAttachment* attachment, int count,
                     float* vertices, const char* key) {
    const skMeshAttachment* mesh = attachment->type == SK_ATTACHMENT_MESH
                                       ? reinterpret_cast<const skMeshAttachment*>(attachment)
                                       : nullptr;
    // Cleared for every frame, because one buffer is shared by all frames of a timeline.
    std::fill(vertices, vertices + count, 0.0f);
    const Json* values = Json_getItem(frame, "vertices");
    if (values) {
        const int offset = Json_getInt(frame, "offset", 0);
        // Example: with count 8, offset 6 fits two values but not three. Offset 8 is allowed only
        // with no values.
        if (offset < 0 || offset > count || values->size > count - offset) {
            return reader.fail("Deform vertices out of range: ", key);
        }
        int i = offset;
        for (const Json* value = values->child; value; value = value->next) {
            vertices[i++] = value->valueFloat * reader.scale();
        }
    }
    if (mesh) {
        for (int i = 0; i < count; ++i) {
            // Mesh frames end up as full positions, setup plus offsets; skinned frames stay
            // offsets alone.
            vertices[i] += mesh->vertices[i];
        }
    }
    return true;
}

bool readDeformTimeline(const Reader& reader, skAnimation* animation, const Json* timelineMap, skSkin* skin,
                        int slotIndex) {
    // The attachment is found by the key it was stored under when the skin was read.
    skAttachment* attachment = skSkin_getAttachment(skin, slotIndex, timelineMap->name);
    if (!attachment) {
        return reader.fail("Attachment not found: ", timelineMap->name);
    }
    const int count = deformVertexCount(attachment);
    // Paid before anything is allocated, so going over budget leaves nothing to free. Regions and
    // bounding boxes give count 0 and cost nothing.
    if (!reader.payForFrames(static_cast<std::uint64_t>(timelineMap->size), sizeof(float) * count,
                             timelineMap->name)) {
        return false;
    }
    skFFDTimeline* timeline = skFFDTimeline_create(timelineMap->size, count);
    timeline->slotIndex = slotIndex;
    timeline->attachment = attachment;
    // One scratch buffer is refilled for each frame and freed once the frames are read, whether or
    // not they all succeeded.
    float* vertices = skNewArray(float, count);
    const bool read = readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
        if (!readDeformFrame(reader, frame, attachment, count, vertices, timelineMap->name)) {
            return false;
        }
        skFFDTimeline_setFrame(timeline, i, frameTime(frame), vertices);
        return readCurve(reader, &timeline->super, i, frame);
    });
    skFree(vertices);
    return read;
}

bool readDeformTimelines(const Reader& reader, skAnimation* animation, const Json* map) {
    for (const Json* skinMap = firstChild(Json_getItem(map, "ffd")); skinMap; skinMap = skinMap->next) {
        skSkin* skin = skSkeletonData_findSkin(reader.data, skinMap->name);
        if (!skin) {
            return reader.fail("Skin not found: ", skinMap->name);
        }
        for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
            // An unknown slot name is not rejected here; its -1 goes to the attachment lookup.
            const int slotIndex = skSkeletonData_findSlotIndex(reader.data, slotMap->name);
            for (const Json* timelineMap = slotMap->child; timelineMap; timelineMap = timelineMap->next) {
                if (!readDeformTimeline(reader, animation, timelineMap, skin, slotIndex)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Turns the offsets of one frame into drawOrder[i] = the slot drawn i-th. The entries must name
// slots in increasing order and move each to a distinct position inside the slot list.
bool readDrawOrder(const Reader& reader, const Json* offsets, int* drawOrder, int* unchanged) {
    const int slotsCount = reader.data->slotsCount;
    // -1 marks a position no entry has claimed yet.
    std::fill(drawOrder, drawOrder + slotsCount, -1);
    int unchangedCount = 0;
    int setupIndex = 0;
    for (const Json* entry = offsets->child; entry; entry = entry->next) {
        const char* slotName = Json_getString(entry, "slot", nullptr);
        const int slotIndex = skSkeletonData_findSlotIndex(reader.data, slotName);
        if (slotIndex < 0) {
            return reader.fail("Slot not found: ", slotName);
        }
        // Entries must name slots in increasing setup order; going back fails.
        if (slotIndex < setupIndex) {
            return reader.fail("Invalid draw order offset: ", slotName);
        }
        // Slots skipped between entries keep their relative setup order and are queued as
        // unchanged.
        while (setupIndex != slotIndex) {
            unchanged[unchangedCount++] = setupIndex++;
        }
        // Computed in long long, so a large offset cannot overflow int before the range test.
        const long long target = static_cast<long long>(setupIndex) + Json_getInt(entry, "offset", 0);
        if (target < 0 || target >= slotsCount || drawOrder[target] != -1) {
            return reader.fail("Invalid draw order offset: ", slotName);
        }
        drawOrder[target] = setupIndex++;
    }
    while (setupIndex < slotsCount) {
        unchanged[unchangedCount++] = setupIndex++;
    }
    // As many positions are left as slots unchanged, since the targets are distinct.
    for (int i = slotsCount - 1; i >= 0; --i) {
        // Example: with 4 slots and one entry moving slot 1 by +2, drawOrder is [-1, -1, -1, 1]
        // and unchanged is [0, 2, 3]. Filling from the end gives [0, 2, 3, 1].
        if (drawOrder[i] == -1) {
            drawOrder[i] = unchanged[--unchangedCount];
        }
    }
    return true;
}

bool readDrawOrderTimeline(const Reader& reader, skAnimation* animation, const Json* map) {
    const Json* timelineMap = Json_getItem(map, "draworder");
    if (!timelineMap) {
        return true;
    }
    const int slotsCount = reader.data->slotsCount;
    // Each frame may copy one int per slot. Example: 50 frames over 20 slots cost 50 × 80 = 4,000
    // bytes.
    if (!reader.payForFrames(static_cast<std::uint64_t>(timelineMap->size), sizeof(int) * slotsCount,
                             "draworder")) {
        return false;
    }
    skDrawOrderTimeline* timeline = skDrawOrderTimeline_create(timelineMap->size, slotsCount);
    // Both buffers are reused for every frame and freed after the timeline is read.
    int* drawOrder = skNewArray(int, slotsCount);
    int* unchanged = skNewArray(int, slotsCount);
    const bool read = readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
        const Json* offsets = Json_getItem(frame, "offsets");
        if (offsets && !readDrawOrder(reader, offsets, drawOrder, unchanged)) {
            return false;
        }
        // A frame without offsets passes null instead of the buffer.
        skDrawOrderTimeline_setFrame(timeline, i, frameTime(frame), offsets ? drawOrder : nullptr);
        return true;
    });
    skFree(unchanged);
    skFree(drawOrder);
    return read;
}

// Values not given by a frame come from the event's data.
bool readEventTimeline(const Reader& reader, skAnimation* animation, const Json* map) {
    const Json* timelineMap = Json_getItem(map, "events");
    if (!timelineMap) {
        return true;
    }
    skEventTimeline* timeline = skEventTimeline_create(timelineMap->size);
    return readFrames(animation, baseOf(timeline), timelineMap, [&](const Json* frame, int i) {
        const char* name = Json_getString(frame, "name", nullptr);
        skEventData* eventData = skSkeletonData_findEvent(reader.data, name);
        if (!eventData) {
            return reader.fail("Event not found: ", name);
        }
        const char* text = Json_getString(frame, "string", nullptr);
        // Only the fallback to the event's own string copies text that is not in the frame. A
        // string given by the frame is part of the file's bytes and is not charged.
        if (!text && eventData->stringValue &&
            !reader.payForFrames(1, std::strlen(eventData->stringValue), name)) {
            return false;
        }
        // A new event is made for each frame and handed to the timeline.
        skEvent* event = skEvent_create(eventData);
        event->intValue = Json_getInt(frame, "int", eventData->intValue);
        event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
        skSetString(&event->stringValue, text ? text : eventData->stringValue);
        skEventTimeline_setFrame(timeline, i, frameTime(frame), event);
        return true;
    });
}

// Null, with the error set, when any timeline fails.
skAnimation* readAnimation(const Reader& reader, const Json* map) {
    // The list is sized once for every timeline the map holds; failed ones are disposed and never
    // added.
    skAnimation* animation = skAnimation_create(map->name, countTimelines(map));
    // Timelines are appended in this order: slots, bones, IK, deform, draw order, events. The
    // first failure skips the rest.
    const bool read =
        readSlotTimelines(reader, animation, map) && readBoneTimelines(reader, animation, map) &&
        readIkTimelines(reader, animation, map) && readDeformTimelines(reader, animation, map) &&
        readDrawOrderTimeline(reader, animation, map) && readEventTimeline(reader, animation, map);
    if (!read) {
        skAnimation_dispose(animation);
        return nullptr;
    }
    return animation;
}

// A failed animation is left out; the others are still read.
void readAnimations(const Reader& reader, const Json* root) {
    const Json* animations = Json_getItem(root, "animations");
    if (!animations) {
        return;
    }
    skSkeletonData* data = reader.data;
    // Sized for every animation, but the count grows only for those read in full. A failed
    // animation's error stays on the reader even though the data is still returned.
    data->animations = skNewArray(skAnimation*, animations->size);
    for (const Json* map = animations->child; map; map = map->next) {
        if (skAnimation* animation = readAnimation(reader, map)) {
            data->animations[data->animationsCount++] = animation;
        }
    }
}

// ---- Whole file -----------------------------------------------------------------------------

void readSkeletonSection(skSkeletonData* data, const Json* root) {
    const Json* skeleton = Json_getItem(root, "skeleton");
    if (!skeleton) {
        return;
    }
    // Both texts are optional; when absent they are set to null.
    skSetString(&data->hash, Json_getString(skeleton, "hash", nullptr));
    skSetString(&data->version, Json_getString(skeleton, "skel", nullptr));
    // Width and height are stored unscaled.
    data->width = Json_getFloat(skeleton, "width", 0.0f);
    data->height = Json_getFloat(skeleton, "height", 0.0f);
}

// The sections whose errors end the reading, in file order.
bool readDefinition(const Reader& reader, const Json* root) {
    // Each section looks up only what earlier ones read. IK and slots use bones, and skins use
    // slots; animations, read later, use all of these and events.
    readSkeletonSection(reader.data, root);
    if (!readBones(reader, root) || !readIkConstraints(reader, root) || !readSlots(reader, root) ||
        !readSkins(reader, root)) {
        return false;
    }
    readEvents(reader, root);
    return true;
}

} // namespace

// ---- Reader ---------------------------------------------------------------------------------

skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader) {
    auto* self = skNew(skSkeletonJson);
    // A scale of 1 keeps file units as they are.
    self->scale = 1.0f;
    self->attachmentLoader = attachmentLoader;
    return self;
}

skSkeletonJson* skSkeletonJson_create(skAtlas* atlas) {
    // This reader makes its own atlas loader and marks it owned, so dispose frees it.
    // createWithLoader leaves a given loader to its caller.
    skSkeletonJson* self = skSkeletonJson_createWithLoader(&skAtlasAttachmentLoader_create(atlas)->super);
    self->ownsLoader = 1;
    return self;
}

void skSkeletonJson_dispose(skSkeletonJson* self) {
    if (!self) {
        return;
    }
    if (self->ownsLoader) {
        // A loader given to createWithLoader is left for its owner to dispose.
        skAttachmentLoader_dispose(self->attachmentLoader);
    }
    skFree(self->error);
    skFree(self);
}

skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json) {
    // Clears the error of any earlier read, so a successful read leaves none.
    skSetString(&self->error, nullptr);
    // The budget grows with the text's length, so a larger file may copy proportionally more in
    // frames.
    FrameBudget budget{std::strlen(json) * limits::kMaxSkeletonFrameBytesPerByte};
    // No data exists yet; this reader only reports a parse error.
    const Reader reader{self, nullptr, &budget};
    Json* root = Json_create(json);
    if (!root) {
        reader.fail("Invalid skeleton JSON: ", Json_getError());
        return nullptr;
    }
    skSkeletonData* data = skSkeletonData_create();
    const Reader dataReader{self, data, &budget};
    if (!readDefinition(dataReader, root)) {
        // Disposes whatever records were read before the failure.
        skSkeletonData_dispose(data);
        Json_dispose(root);
        return nullptr;
    }
    // Animation failures leave out only the failed animation; the data is still returned.
    readAnimations(dataReader, root);
    // The tree is freed only after every section has been read from it.
    Json_dispose(root);
    return data;
}

skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path) {
    int length = 0;
    char* json = skUtil_readFile(path, &length);
    if (!json) {
        // No frames are read here; the zero budget only gives the Reader something to point at.
        FrameBudget none{0};
        Reader{self, nullptr, &none}.fail("Unable to read skeleton file: ", path);
        return nullptr;
    }
    skSkeletonData* data = skSkeletonJson_readSkeletonData(self, json);
    // The text is freed once the read is done, whether it succeeded or failed.
    skFree(json);
    return data;
}

} // namespace kovra
