// skSkeletonJson: a small skeleton read back field by field, the error for every kind of bad name
// or index, the documented quirks of the format, and files. Attachments come from an atlas whose
// page textures are faked, so no GL is needed.
#include "engine/skeleton/SkeletonJson.h"

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/BoneData.h"
#include "engine/skeleton/BoundingBoxAttachment.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/IkConstraintData.h"
#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/RegionAttachment.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonEngineHooks.h"
#include "engine/skeleton/Skin.h"
#include "engine/skeleton/SkinnedMeshAttachment.h"
#include "engine/skeleton/SlotData.h"
#include "engine/skeleton/Timeline.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kovra {
namespace {

// Every page is a 64×64 texture token.
void createFakeTexture(skAtlasPage* page, const char*) {
    // Points the page's renderer object at the page itself, so the reader sees a non-null texture
    // without any GL call; every page reports 64 by 64.
    page->rendererObject = page;
    page->width = 64;
    page->height = 64;
}

// Nothing was allocated for the page, so disposal only clears the pointer that createFakeTexture
// set.
void disposeFakeTexture(skAtlasPage* page) {
    page->rendererObject = nullptr;
}

// One page holding four regions. "torso" is found by the region attachment's key. "cape" is
// rotated, which the mesh UV check relies on. "plain" is found by key when an attachment has
// neither name nor path. "m" is the region that the meshes and skinned meshes of the error cases
// reach through "m" as key or path.
const char* const kJsonAtlasText =
    "skeleton.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "torso\n rotate: false\n xy: 0, 0\n size: 16, 8\n orig: 16, 8\n offset: 0, 0\n index: -1\n"
    "cape\n rotate: true\n xy: 16, 0\n size: 8, 8\n orig: 8, 8\n offset: 0, 0\n index: -1\n"
    "plain\n rotate: false\n xy: 0, 16\n size: 4, 4\n orig: 4, 4\n offset: 0, 0\n index: -1\n"
    "m\n rotate: false\n xy: 0, 32\n size: 4, 4\n orig: 4, 4\n offset: 0, 0\n index: -1\n";

// Three bones, an IK constraint, two slots, one skin with each attachment kind, two events and an
// animation with every timeline kind.
const char* const kSkeletonText = R"({
 "skeleton": {"hash": "h1", "skel": "2.1.27", "width": 100, "height": 200},
 "bones": [
  {"name": "root"},
  {"name": "hip", "parent": "root", "length": 10, "x": 1, "y": 2, "rotation": 30, "scaleX": 2, "scaleY": 3},
  {"name": "head", "parent": "hip", "length": 5, "inheritScale": 0, "inheritRotation": false}
 ],
 "ik": [{"name": "aim", "bones": ["hip", "head"], "target": "root", "bendPositive": false, "mix": 0.5}],
 "slots": [
  {"name": "body", "bone": "hip", "attachment": "torso", "color": "ff000080"},
  {"name": "face", "bone": "head", "additive": true}
 ],
 "skins": {
  "default": {
   "body": {
    "torso": {"x": 1, "y": 2, "rotation": 90, "scaleX": 0.5, "width": 20, "height": 10, "color": "00ff00ff"},
    "box": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]},
    "cloth": {"type": "mesh", "path": "cape", "vertices": [0, 0, 10, 0, 10, 10], "triangles": [0, 1, 2],
              "uvs": [0, 0, 1, 0, 1, 1], "hull": 3, "edges": [0, 2, 2, 4], "color": "0000ffff"}
   },
   "face": {
    "skinned": {"type": "skinnedmesh", "name": "cape", "uvs": [0, 0, 1, 0, 1, 1],
                "vertices": [1, 0, 1, 2, 1,  2, 1, 3, 4, 0.5, 2, 5, 6, 0.5,  1, 2, 7, 8, 1],
                "triangles": [2, 1, 0], "width": 3},
    "plain": {}
   }
  }
 },
 "events": {"hit": {"int": 7, "float": 1.5, "string": "bang"}, "step": {}},
 "animations": {
  "walk": {
   "slots": {"body": {
     "color": [{"time": 0, "color": "ffffffff", "curve": "stepped"}, {"time": 1, "color": "00000000"}],
     "attachment": [{"time": 0.5, "name": "box"}, {"time": 1.5, "name": null}]}},
   "bones": {"hip": {
     "rotate": [{"time": 0, "angle": 10, "curve": [0.25, 0, 0.75, 1]}, {"time": 2, "angle": 20, "curve": [1]}],
     "translate": [{"time": 0, "x": 1, "y": 2}],
     "scale": [{"time": 0.25, "x": 2, "y": 3}]}},
   "ik": {"aim": [{"time": 0, "mix": 1, "bendPositive": false}, {"time": 1}]},
   "ffd": {"default": {"body": {"cloth": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [5, 6]}]}}},
   "drawOrder": [{"time": 0.5, "offsets": [{"slot": "face", "offset": -1}]}, {"time": 1}],
   "events": [{"time": 0.5, "name": "hit"}, {"time": 2.5, "name": "step", "int": 3, "string": "tap"}]
  }
 }
})";

// Applied by the reader to positions, lengths, sizes and vertices. The tests below show that it
// leaves rotations, bone and attachment scales, colours and the skeleton's width and height as
// written.
constexpr float kScale = 2.0f;

using DataHandle = std::unique_ptr<skSkeletonData, void (*)(skSkeletonData*)>;

// An atlas over kJsonAtlasText and a reader over it, both disposed at the end.
class SkeletonJsonTest : public ::testing::Test {
protected:
    // The fake hooks go in before the atlas is made, and the previous ones are kept. TearDown can
    // then dispose the atlas while the same hooks are still installed, and only afterwards restore
    // the earlier ones.
    void SetUp() override {
        _previousHooks = setSkeletonTextureHooks({createFakeTexture, disposeFakeTexture});
        // The length comes from strlen because the atlas text is a C string. The empty directory
        // and null renderer object are enough, since no real image is loaded.
        _atlas = skAtlas_create(kJsonAtlasText, static_cast<int>(std::strlen(kJsonAtlasText)), "", nullptr);
        ASSERT_NE(_atlas, nullptr);
        // The reader's regions come from _atlas, so _atlas must outlive _json; TearDown disposes
        // them in the reverse order.
        _json = skSkeletonJson_create(_atlas);
    }
    // Runs in reverse order of SetUp: first the reader, then the atlas, whose pages go through
    // disposeFakeTexture, and only then the earlier hooks.
    void TearDown() override {
        skSkeletonJson_dispose(_json);
        skAtlas_dispose(_atlas);
        setSkeletonTextureHooks(_previousHooks);
    }

    // A failed read gives a null handle, and the message stays in _json->error until the next
    // read. A successful read hands ownership to the handle, which disposes the data at scope end.
    DataHandle read(const std::string& text) {
        return DataHandle(skSkeletonJson_readSkeletonData(_json, text.c_str()), skSkeletonData_dispose);
    }
    // Maps a null error to "(none)", so it can be streamed after an ASSERT and compared as a
    // std::string.
    std::string error() const { return _json->error ? _json->error : "(none)"; }

    SkeletonTextureHooks _previousHooks{};
    skAtlas* _atlas = nullptr;
    skSkeletonJson* _json = nullptr;
};

// ---- The whole skeleton ---------------------------------------------------------------------

template <class Kind> Kind* attachmentAs(const skSkeletonData* data, const char* slot, const char* key) {
    // An unknown slot name gives index -1, which EscapedNamesAndSkins shows is where the reader
    // files attachments of unknown slots.
    const int slotIndex = skSkeletonData_findSlotIndex(data, slot);
    skAttachment* attachment = skSkin_getAttachment(data->defaultSkin, slotIndex, key);
    // The cast relies on the attachment kinds starting with their super attachment. Callers check
    // super.type before reading any other field.
    return reinterpret_cast<Kind*>(attachment);
}

// No type check is made, so the caller must know which kind sits at index; ReadsEveryTimelineKind
// checks the whole list of types first.
template <class Kind> Kind* timelineAs(const skAnimation* animation, int index) {
    return reinterpret_cast<Kind*>(animation->timelines[index]);
}

// Copies raw runtime arrays into vectors, so a whole array compares with one EXPECT_EQ and prints
// in full on failure.
std::vector<float> floats(const float* values, int count) {
    return std::vector<float>(values, values + count);
}
std::vector<int> ints(const int* values, int count) {
    return std::vector<int>(values, values + count);
}

TEST_F(SkeletonJsonTest, ReadsBonesConstraintsSlotsAndEvents) {
    // Set before the read because scaling happens while reading; each scaled value below is
    // expected at twice the number in kSkeletonText.
    _json->scale = kScale;
    DataHandle data = read(kSkeletonText);
    ASSERT_NE(data, nullptr) << error();
    // A successful read leaves no error behind, not even one from an earlier read.
    EXPECT_EQ(_json->error, nullptr);
    EXPECT_STREQ(data->hash, "h1");
    EXPECT_STREQ(data->version, "2.1.27");
    EXPECT_FLOAT_EQ(data->width, 100.0f); // the skeleton's size is not scaled
    EXPECT_FLOAT_EQ(data->height, 200.0f);

    ASSERT_EQ(data->bonesCount, 3);
    const skBoneData* root = data->bones[0];
    const skBoneData* hip = data->bones[1];
    const skBoneData* head = data->bones[2];
    EXPECT_STREQ(root->name, "root");
    EXPECT_EQ(root->parent, nullptr);
    // Root gives no scale or inherit flags, so it gets the defaults: scale 1 and inheritScale 1.
    EXPECT_FLOAT_EQ(root->scaleX, 1.0f);
    EXPECT_EQ(root->inheritScale, 1);
    EXPECT_EQ(hip->parent, root);
    EXPECT_FLOAT_EQ(hip->length, 10.0f * kScale);
    EXPECT_FLOAT_EQ(hip->x, 1.0f * kScale);
    EXPECT_FLOAT_EQ(hip->y, 2.0f * kScale);
    // Rotation and the bone's scaleX and scaleY are taken as written, unlike x, y and length.
    EXPECT_FLOAT_EQ(hip->rotation, 30.0f);
    EXPECT_FLOAT_EQ(hip->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(hip->scaleY, 3.0f);
    EXPECT_EQ(head->parent, hip);
    EXPECT_EQ(head->inheritScale, 0);
    // inheritScale is written as the number 0 and inheritRotation as false; both read as 0.
    EXPECT_EQ(head->inheritRotation, 0);

    ASSERT_EQ(data->ikConstraintsCount, 1);
    const skIkConstraintData* aim = data->ikConstraints[0];
    EXPECT_STREQ(aim->name, "aim");
    ASSERT_EQ(aim->bonesCount, 2);
    EXPECT_EQ(aim->bones[0], hip);
    EXPECT_EQ(aim->bones[1], head);
    EXPECT_EQ(aim->target, root);
    // "bendPositive": false becomes a bend direction of -1; true or absent would give 1.
    EXPECT_EQ(aim->bendDirection, -1);
    EXPECT_FLOAT_EQ(aim->mix, 0.5f);

    ASSERT_EQ(data->slotsCount, 2);
    const skSlotData* body = data->slots[0];
    EXPECT_STREQ(body->name, "body");
    EXPECT_EQ(body->boneData, hip);
    EXPECT_STREQ(body->attachmentName, "torso");
    EXPECT_FLOAT_EQ(body->r, 1.0f);
    EXPECT_FLOAT_EQ(body->g, 0.0f);
    // The colour "ff000080" gives r 0xff/255 = 1, g 0 and a 0x80/255 = 128/255.
    EXPECT_FLOAT_EQ(body->a, 128.0f / 255.0f);
    EXPECT_EQ(body->additiveBlending, 0);
    const skSlotData* face = data->slots[1];
    // Face gives neither attachment nor colour, so it has no attachment name and is white.
    EXPECT_EQ(face->attachmentName, nullptr);
    EXPECT_FLOAT_EQ(face->r, 1.0f);
    EXPECT_EQ(face->additiveBlending, 1);

    ASSERT_EQ(data->eventsCount, 2);
    // Looked up by name, so the test does not depend on the order the reader stores events in.
    const skEventData* hit = skSkeletonData_findEvent(data.get(), "hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->intValue, 7);
    EXPECT_FLOAT_EQ(hit->floatValue, 1.5f);
    EXPECT_STREQ(hit->stringValue, "bang");
    const skEventData* step = skSkeletonData_findEvent(data.get(), "step");
    ASSERT_NE(step, nullptr);
    // An event with an empty object defaults to int 0 and no string.
    EXPECT_EQ(step->intValue, 0);
    EXPECT_EQ(step->stringValue, nullptr);
}

TEST_F(SkeletonJsonTest, ReadsEachAttachmentKind) {
    _json->scale = kScale;
    DataHandle data = read(kSkeletonText);
    ASSERT_NE(data, nullptr) << error();
    ASSERT_EQ(data->skinsCount, 1);
    // The only skin, named "default", is both listed and made the default skin.
    EXPECT_EQ(data->defaultSkin, data->skins[0]);
    EXPECT_STREQ(data->defaultSkin->name, "default");

    const auto* torso = attachmentAs<skRegionAttachment>(data.get(), "body", "torso");
    ASSERT_NE(torso, nullptr);
    ASSERT_EQ(torso->super.type, SK_ATTACHMENT_REGION);
    EXPECT_STREQ(torso->path, "torso");
    // With no "path", the region is found under the key "torso", and the attachment's renderer
    // object is that atlas region.
    EXPECT_EQ(torso->rendererObject, skAtlas_findRegion(_atlas, "torso"));
    EXPECT_FLOAT_EQ(torso->x, 1.0f * kScale);
    EXPECT_FLOAT_EQ(torso->rotation, 90.0f);
    EXPECT_FLOAT_EQ(torso->scaleX, 0.5f);
    EXPECT_FLOAT_EQ(torso->width, 20.0f * kScale);
    EXPECT_FLOAT_EQ(torso->height, 10.0f * kScale);
    // The attachment's own colour "00ff00ff" gives r 0 and g 1, independent of the slot's colour.
    EXPECT_FLOAT_EQ(torso->r, 0.0f);
    EXPECT_FLOAT_EQ(torso->g, 1.0f);
    // The corners are computed: corner 1 is (-w/2·sx, -h/2) turned by 90 degrees, plus (x, y).
    EXPECT_NEAR(torso->offset[SK_VERTEX_X1], 10.0f + 2.0f, 1e-4f);
    // Width 40 and height 20 after scaling, with scaleX 0.5, give corner (-10, -10). Turned 90
    // degrees that is (10, -10), and the scaled offset (2, 4) moves it to (12, -6).
    EXPECT_NEAR(torso->offset[SK_VERTEX_Y1], -10.0f + 4.0f, 1e-4f);

    const auto* box = attachmentAs<skBoundingBoxAttachment>(data.get(), "body", "box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->super.type, SK_ATTACHMENT_BOUNDING_BOX);
    // Bounding box vertices are scaled: [0, 0, 1, 0, 1, 1] becomes [0, 0, 2, 0, 2, 2].
    EXPECT_EQ(floats(box->vertices, box->verticesCount), (std::vector<float>{0, 0, 2, 0, 2, 2}));

    const auto* cloth = attachmentAs<skMeshAttachment>(data.get(), "body", "cloth");
    ASSERT_NE(cloth, nullptr);
    ASSERT_EQ(cloth->super.type, SK_ATTACHMENT_MESH);
    EXPECT_STREQ(cloth->super.name, "cloth");
    EXPECT_STREQ(cloth->path, "cape");
    EXPECT_EQ(cloth->rendererObject, skAtlas_findRegion(_atlas, "cape"));
    EXPECT_EQ(floats(cloth->vertices, cloth->verticesCount), (std::vector<float>{0, 0, 20, 0, 20, 20}));
    EXPECT_EQ(ints(cloth->triangles, cloth->trianglesCount), (std::vector<int>{0, 1, 2}));
    // The UVs from the file are kept unscaled as regionUVs; the atlas-mapped UVs are computed
    // separately into uvs.
    EXPECT_EQ(floats(cloth->regionUVs, 6), (std::vector<float>{0, 0, 1, 0, 1, 1}));
    ASSERT_NE(cloth->uvs, nullptr);
    // The cape region is rotated: (a, b) maps to (u + b·width, v + height − a·height).
    EXPECT_FLOAT_EQ(cloth->uvs[2], cloth->regionU);
    // Vertex 1 has (a, b) = (1, 0). It maps to (u + 0·width, v + height − 1·height) = (u, v), the
    // region's own corner.
    EXPECT_FLOAT_EQ(cloth->uvs[3], cloth->regionV);
    // "hull" 3 is stored as hullLength, and the edges are kept as written without scaling.
    EXPECT_EQ(cloth->hullLength, 3);
    EXPECT_EQ(ints(cloth->edges, cloth->edgesCount), (std::vector<int>{0, 2, 2, 4}));
    // The mesh colour "0000ffff" gives b 1 and r 0.
    EXPECT_FLOAT_EQ(cloth->b, 1.0f);
    EXPECT_FLOAT_EQ(cloth->r, 0.0f);
    // The mesh gives no width, so it gets the default of 32 units, times the scale.
    EXPECT_FLOAT_EQ(cloth->width, 32.0f * kScale);

    // Skinned: name from "name", stored under its key; groups split into bones and weights.
    const auto* skinned = attachmentAs<skSkinnedMeshAttachment>(data.get(), "face", "skinned");
    ASSERT_NE(skinned, nullptr);
    ASSERT_EQ(skinned->super.type, SK_ATTACHMENT_SKINNED_MESH);
    // The attachment's name is "cape" from "name", and with no "path" the path falls back to that
    // name, while the skin stores it under the key "skinned".
    EXPECT_STREQ(skinned->super.name, "cape");
    EXPECT_STREQ(skinned->path, "cape");
    // Three vertex groups. [1 | 0, 1, 2, 1] is one bone (0) at (1, 2) with weight 1. [2 | 1, 3, 4,
    // 0.5 | 2, 5, 6, 0.5] is two bones. [1 | 2, 7, 8, 1] is one bone. Counts and bone indices go
    // to bones, and scaled x, y with the unscaled weight go to weights.
    EXPECT_EQ(ints(skinned->bones, skinned->bonesCount), (std::vector<int>{1, 0, 2, 1, 2, 1, 2}));
    EXPECT_EQ(floats(skinned->weights, skinned->weightsCount),
              (std::vector<float>{2, 4, 1, 6, 8, 0.5f, 10, 12, 0.5f, 14, 16, 1}));
    EXPECT_EQ(ints(skinned->triangles, skinned->trianglesCount), (std::vector<int>{2, 1, 0}));
    // Three vertices give six UV values, matching the three vertex groups.
    EXPECT_EQ(skinned->uvsCount, 6);
    ASSERT_NE(skinned->uvs, nullptr);
    // Width 3 is given and scaled. Height is not given, so it takes the 32-unit default times the
    // scale.
    EXPECT_FLOAT_EQ(skinned->width, 3.0f * kScale);
    EXPECT_FLOAT_EQ(skinned->height, 32.0f * kScale);

    // Without "name", "path" or a size: the key, then the name; 32 by 32 units times the scale.
    const auto* plain = attachmentAs<skRegionAttachment>(data.get(), "face", "plain");
    ASSERT_NE(plain, nullptr);
    // Both the name and the path fall back to the key "plain", which is also the atlas region it
    // finds.
    EXPECT_STREQ(plain->super.name, "plain");
    EXPECT_STREQ(plain->path, "plain");
    EXPECT_FLOAT_EQ(plain->width, 32.0f * kScale);
    EXPECT_FLOAT_EQ(plain->height, 32.0f * kScale);
}

TEST_F(SkeletonJsonTest, ReadsEveryTimelineKind) {
    _json->scale = kScale;
    DataHandle data = read(kSkeletonText);
    ASSERT_NE(data, nullptr) << error();
    ASSERT_EQ(data->animationsCount, 1);
    const skAnimation* walk = data->animations[0];
    EXPECT_STREQ(walk->name, "walk");
    // The duration is the latest time of any frame in any timeline: the "step" event at 2.5 s.
    EXPECT_FLOAT_EQ(walk->duration, 2.5f);
    // One timeline per kind used in "walk": colour, attachment, rotate, translate, scale, IK,
    // deform, draw order and events.
    ASSERT_EQ(walk->timelinesCount, 9);
    std::vector<int> types;
    for (int i = 0; i < walk->timelinesCount; ++i) {
        types.push_back(walk->timelines[i]->type);
    }
    // Slots, bones, IK, deform, draw order, events.
    EXPECT_EQ(types, (std::vector<int>{SK_TIMELINE_COLOR, SK_TIMELINE_ATTACHMENT, SK_TIMELINE_ROTATE,
                                       SK_TIMELINE_TRANSLATE, SK_TIMELINE_SCALE, SK_TIMELINE_IKCONSTRAINT,
                                       SK_TIMELINE_FFD, SK_TIMELINE_DRAWORDER, SK_TIMELINE_EVENT}));

    const auto* color = timelineAs<skColorTimeline>(walk, 0);
    EXPECT_EQ(color->slotIndex, 0);
    // Five floats per colour frame (time, r, g, b, a): (0, 1, 1, 1, 1) from "ffffffff" and (1, 0,
    // 0, 0, 0) from "00000000".
    EXPECT_EQ(floats(color->frames, color->framesCount), (std::vector<float>{0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    // "curve": "stepped" on frame 0 is stored as the curve type of the first segment.
    EXPECT_EQ(color->super.curves[0], static_cast<float>(SK_CURVE_STEPPED));

    const auto* attachment = timelineAs<skAttachmentTimeline>(walk, 1);
    // The frames hold only the times; the names sit in a parallel array, and "name": null stays a
    // null entry.
    EXPECT_EQ(floats(attachment->frames, attachment->framesCount), (std::vector<float>{0.5f, 1.5f}));
    EXPECT_STREQ(attachment->attachmentNames[0], "box");
    EXPECT_EQ(attachment->attachmentNames[1], nullptr);

    const auto* rotate = timelineAs<skRotateTimeline>(walk, 2);
    // Index 1 is hip, the bone the timeline is keyed under.
    EXPECT_EQ(rotate->boneIndex, 1);
    // Pairs of time and angle; angles are not scaled.
    EXPECT_EQ(floats(rotate->frames, rotate->framesCount), (std::vector<float>{0, 10, 2, 20}));
    // Four numbers on frame 0 make a bezier curve for the segment from frame 0 to frame 1.
    EXPECT_EQ(rotate->super.curves[0],
              static_cast<float>(SK_CURVE_BEZIER)); // the short curve on the last frame is ignored
    const auto* translate = timelineAs<skTranslateTimeline>(walk, 3);
    // A single frame (time 0, x 1, y 2) with x and y scaled to 2 and 4. The scale timeline below
    // keeps its 2 and 3 unscaled.
    EXPECT_EQ(floats(translate->frames, translate->framesCount), (std::vector<float>{0, 2, 4}));
    const auto* scale = timelineAs<skScaleTimeline>(walk, 4);
    EXPECT_EQ(floats(scale->frames, scale->framesCount), (std::vector<float>{0.25f, 2, 3}));

    const auto* ik = timelineAs<skIkConstraintTimeline>(walk, 5);
    EXPECT_EQ(ik->ikConstraintIndex, 0);
    // Triples of time, mix and bend direction. Frame 0 gives (0, 1, -1). The frame with only a
    // time stores mix 0 and bend direction 1.
    EXPECT_EQ(floats(ik->frames, ik->framesCount), (std::vector<float>{0, 1, -1, 1, 0, 1}));

    // Deform: the setup vertices without "vertices"; setup + (0, 0, p, q, 0, 0) with offset 2.
    const auto* deform = timelineAs<skFFDTimeline>(walk, 6);
    EXPECT_EQ(deform->slotIndex, 0);
    // The timeline points at the very attachment the default skin holds for slot body under
    // "cloth".
    EXPECT_EQ(deform->attachment, &attachmentAs<skMeshAttachment>(data.get(), "body", "cloth")->super);
    // Every frame holds a full copy of the mesh's six floats, not only the changed ones.
    ASSERT_EQ(deform->frameVerticesCount, 6);
    EXPECT_EQ(floats(deform->frameVertices[0], 6), (std::vector<float>{0, 0, 20, 0, 20, 20}));
    // Offset 2 places the scaled values (10, 12) at indices 2 and 3. Added to the setup (20, 0)
    // they give (30, 12), and the other vertices stay at their setup values.
    EXPECT_EQ(floats(deform->frameVertices[1], 6), (std::vector<float>{0, 0, 30, 12, 20, 20}));

    const auto* drawOrder = timelineAs<skDrawOrderTimeline>(walk, 7);
    ASSERT_EQ(drawOrder->slotsCount, 2);
    // Face (index 1) moved up by one lands in front of body, giving order [1, 0].
    EXPECT_EQ(ints(drawOrder->drawOrders[0], 2), (std::vector<int>{1, 0}));
    // A frame without offsets stores no array, so that frame uses the setup order.
    EXPECT_EQ(drawOrder->drawOrders[1], nullptr);

    // Values a frame leaves out come from the event's data.
    const auto* events = timelineAs<skEventTimeline>(walk, 8);
    // One frame per event entry, in file order.
    ASSERT_EQ(events->framesCount, 2);
    EXPECT_EQ(events->events[0]->data, skSkeletonData_findEvent(data.get(), "hit"));
    EXPECT_EQ(events->events[0]->intValue, 7);
    EXPECT_FLOAT_EQ(events->events[0]->floatValue, 1.5f);
    // Frame 0 gives only a time and a name, so int 7, float 1.5 and "bang" all come from hit's
    // data.
    EXPECT_STREQ(events->events[0]->stringValue, "bang");
    // Frame 1 overrides int and string; its float, not shown here, would come from step's data.
    EXPECT_EQ(events->events[1]->intValue, 3);
    EXPECT_STREQ(events->events[1]->stringValue, "tap");
}

// ---- Errors ---------------------------------------------------------------------------------

// A skeleton made of sections, any of which a case replaces.
std::string skeletonWith(const std::map<std::string, std::string>& replaced) {
    // The default sections make a valid skeleton. Bones are root and arm. Slots are a and b on
    // root and c on arm (indices 0, 1, 2). Slot a has mesh m from region "m". There is one event,
    // e.
    std::map<std::string, std::string> sections = {
        {"bones", R"([{"name": "root"}, {"name": "arm", "parent": "root"}])"},
        {"slots",
         R"([{"name": "a", "bone": "root"}, {"name": "b", "bone": "root"}, {"name": "c", "bone": "arm"}])"},
        {"skins", R"({"default": {"a": {"m": {"type": "mesh", "vertices": [0, 0, 1, 0, 1, 1],
                      "triangles": [0, 1, 2], "uvs": [0, 0, 1, 0, 1, 1]}}}})"},
        {"events", R"({"e": {}})"},
    };
    // A replaced key overwrites its section, and a new key such as "ik" or "animations" is added.
    for (const auto& [key, value] : replaced) {
        sections[key] = value;
    }
    std::string text = "{";
    // The map yields keys alphabetically, so "animations" is written before "bones" and "skins"
    // before "slots", whatever order the sections were given in.
    for (const auto& [key, value] : sections) {
        // A comma goes before every key except the first; only the first key sees text holding
        // just "{".
        text += (text.size() > 1 ? ",\"" : "\"") + key + "\": " + value;
    }
    return text + "}";
}

// Wraps one attachment as "m" under slot a of the default skin.
std::string skinWith(const std::string& attachment) {
    return R"({"default": {"a": {"m": )" + attachment + "}}}";
}

std::string meshSkeleton(const std::string& vertices, const std::string& triangles, const std::string& uvs) {
    return skeletonWith({{"skins", skinWith(R"({"type": "mesh", "vertices": )" + vertices +
                                            R"(, "triangles": )" + triangles + R"(, "uvs": )" + uvs + "}")}});
}

// Three vertices, by their texture coordinates.
std::string skinnedSkeleton(const std::string& vertices, const std::string& triangles) {
    // The UVs fix three vertices. Each vertex group is a bone count followed by bone, x, y and
    // weight for each bone, and the bones available are 0 and 1.
    return skeletonWith({{"skins", skinWith(R"({"type": "skinnedmesh", "path": "m", "uvs": [0, 0, 1, 0, 1, 1],
                                              "vertices": )" +
                                            vertices + R"(, "triangles": )" + triangles + "}")}});
}

// Errors outside the animations end the reading with null.
TEST_F(SkeletonJsonTest, DefinitionErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // Worked cases. [0, 1, 3] names vertex 3 of a three-vertex mesh. UVs [0, 0, 1, 0] cover two
    // vertices, not three. The second skinned group names bone 2 of two bones. A count of 9 in the
    // last group reads past the array's end. One skinned vertex does not match three UV pairs.
    // Parent "b" is only declared after "a".
    const Case cases[] = {
        {"broken JSON", R"({"bones": [})", "Invalid skeleton JSON: }"},
        {"no bones", skeletonWith({{"bones", "[]"}}), "Missing or invalid: bones"},
        {"bones missing", "{}", "Missing or invalid: bones"},
        {"bone without a name", skeletonWith({{"bones", R"([{"x": 1}])"}}), "Missing or invalid: name"},
        {"parent that comes later",
         skeletonWith({{"bones", R"([{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b"}])"}}),
         "Parent bone not found: b"},
        {"IK bone", skeletonWith({{"ik", R"([{"name": "k", "bones": ["arm", "nope"], "target": "root"}])"}}),
         "IK bone not found: nope"},
        {"IK target", skeletonWith({{"ik", R"([{"name": "k", "bones": ["arm"], "target": "nope"}])"}}),
         "Target bone not found: nope"},
        {"IK without bones", skeletonWith({{"ik", R"([{"name": "k", "target": "root"}])"}}),
         "Missing or invalid: bones"},
        {"IK bones not a chain",
         skeletonWith({{"ik", R"([{"name": "k", "bones": ["arm", "root"], "target": "root"}])"}}),
         "Invalid IK bones: k"},
        {"slot bone", skeletonWith({{"slots", R"([{"name": "a", "bone": "nope"}])"}}),
         "Slot bone not found: nope"},
        {"attachment type", skeletonWith({{"skins", skinWith(R"({"type": "sprite"})")}}),
         "Unknown attachment type: sprite"},
        {"region not in the atlas", skeletonWith({{"skins", skinWith(R"({"path": "missing"})")}}),
         "Region not found: missing"},
        {"bounding box without vertices", skeletonWith({{"skins", skinWith(R"({"type": "boundingbox"})")}}),
         "Missing or invalid: vertices"},
        {"mesh without triangles",
         skeletonWith({{"skins", skinWith(R"({"type": "mesh", "vertices": [0, 0], "uvs": [0, 0]})")}}),
         "Missing or invalid: triangles"},
        {"mesh triangle index", meshSkeleton("[0, 0, 1, 0, 1, 1]", "[0, 1, 3]", "[0, 0, 1, 0, 1, 1]"),
         "Triangle index out of range: m"},
        {"mesh negative triangle index",
         meshSkeleton("[0, 0, 1, 0, 1, 1]", "[0, 1, -1]", "[0, 0, 1, 0, 1, 1]"),
         "Triangle index out of range: m"},
        {"mesh uvs shorter than vertices", meshSkeleton("[0, 0, 1, 0, 1, 1]", "[0, 1, 2]", "[0, 0, 1, 0]"),
         "Invalid mesh vertices: m"},
        {"mesh with an odd vertex count", meshSkeleton("[0, 0, 1]", "[0]", "[0, 0, 1]"),
         "Invalid mesh vertices: m"},
        {"skinned mesh bone index",
         skinnedSkeleton("[1, 0, 0, 0, 1,  1, 2, 0, 0, 1,  1, 1, 0, 0, 1]", "[0, 1, 2]"),
         "Bone index out of range: m"},
        {"skinned mesh count past the end",
         skinnedSkeleton("[1, 0, 0, 0, 1,  1, 1, 0, 0, 1,  9, 0, 0, 0, 1]", "[0, 1, 2]"),
         "Invalid mesh vertices: m"},
        {"skinned mesh negative count", skinnedSkeleton("[-1, 0, 0, 0, 1]", "[]"),
         "Invalid mesh vertices: m"},
        {"skinned mesh vertices and uvs differ", skinnedSkeleton("[1, 0, 0, 0, 1]", "[0]"),
         "Invalid mesh vertices: m"},
        {"skinned mesh triangle index",
         skinnedSkeleton("[1, 0, 0, 0, 1,  1, 1, 0, 0, 1,  1, 0, 0, 0, 1]", "[0, 1, 3]"),
         "Triangle index out of range: m"},
    };
    // Each case must fail as a whole, return null and leave exactly the expected message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), nullptr);
        EXPECT_EQ(error(), c.error);
    }
}

// An error inside an animation drops that animation; the others are kept and the data returned.
TEST_F(SkeletonJsonTest, AnimationErrors) {
    struct Case {
        const char* name;
        std::string animation;
        std::string error;
    };
    // The draw order cases run over slots a, b and c at 0, 1 and 2. c + 1 = 3 is past the end, and
    // a − 1 = -1 is before the start. Offsets must come in slot order, so a after c fails. A slot
    // may not appear twice. In the last case a + 1 = 1 and b + 0 = 1 claim the same place, so b
    // fails.
    const Case cases[] = {
        {"slot", R"({"slots": {"nope": {"color": []}}})", "Slot not found: nope"},
        {"slot timeline type", R"({"slots": {"a": {"flash": []}}})",
         "Invalid timeline type for a slot: flash"},
        {"colour frame without colour", R"({"slots": {"a": {"color": [{"time": 0}]}}})",
         "Missing or invalid: color"},
        {"attachment frame without name", R"({"slots": {"a": {"attachment": [{"time": 0}]}}})",
         "Missing or invalid: name"},
        {"bone names are exact", R"({"bones": {"Root": {"rotate": []}}})", "Bone not found: Root"},
        {"bone timeline type", R"({"bones": {"root": {"shear": []}}})",
         "Invalid timeline type for a bone: shear"},
        {"short curve", R"({"bones": {"root": {"rotate": [{"curve": [0.5, 0]}, {"time": 1}]}}})",
         "Missing or invalid: curve"},
        {"IK constraint", R"({"ik": {"nope": [{"time": 0}]}})", "IK constraint not found: nope"},
        {"deform skin", R"({"ffd": {"nope": {}}})", "Skin not found: nope"},
        {"deform attachment", R"({"ffd": {"default": {"a": {"nope": [{}]}}}})", "Attachment not found: nope"},
        {"deform slot", R"({"ffd": {"default": {"nope": {"m": [{}]}}}})", "Attachment not found: m"},
        {"deform past the vertices",
         R"({"ffd": {"default": {"a": {"m": [{"offset": 4, "vertices": [1, 2, 3]}]}}}})",
         "Deform vertices out of range: m"},
        {"deform negative offset", R"({"ffd": {"default": {"a": {"m": [{"offset": -1, "vertices": [1]}]}}}})",
         "Deform vertices out of range: m"},
        {"deform huge offset", R"({"ffd": {"default": {"a": {"m": [{"offset": 3e9, "vertices": [1]}]}}}})",
         "Deform vertices out of range: m"},
        {"draw order slot", R"({"drawOrder": [{"offsets": [{"slot": "nope"}]}]})", "Slot not found: nope"},
        {"draw order past the end", R"({"drawOrder": [{"offsets": [{"slot": "c", "offset": 1}]}]})",
         "Invalid draw order offset: c"},
        {"draw order before the start", R"({"drawOrder": [{"offsets": [{"slot": "a", "offset": -1}]}]})",
         "Invalid draw order offset: a"},
        {"draw order huge offset", R"({"drawOrder": [{"offsets": [{"slot": "c", "offset": 3e9}]}]})",
         "Invalid draw order offset: c"},
        {"draw order slots out of order",
         R"({"drawOrder": [{"offsets": [{"slot": "c", "offset": -2}, {"slot": "a", "offset": 1}]}]})",
         "Invalid draw order offset: a"},
        {"draw order slot twice",
         R"({"drawOrder": [{"offsets": [{"slot": "b", "offset": 0}, {"slot": "b", "offset": 1}]}]})",
         "Invalid draw order offset: b"},
        {"draw order two slots to one place",
         R"({"drawOrder": [{"offsets": [{"slot": "a", "offset": 1}, {"slot": "b", "offset": 0}]}]})",
         "Invalid draw order offset: b"},
        {"event", R"({"events": [{"time": 0, "name": "nope"}]})", "Event not found: nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "before" uses the default section's event e, so it is valid on its own; "after" is empty
        // and valid.
        const std::string animations =
            R"({"before": {"events": [{"name": "e"}]}, "bad": )" + c.animation + R"(, "after": {}})";
        DataHandle data = read(skeletonWith({{"animations", animations}}));
        // An animation error does not fail the read: the data comes back, with the message still
        // set.
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(error(), c.error);
        // Only the bad animation is dropped, and the order of the two kept around it is preserved.
        ASSERT_EQ(data->animationsCount, 2);
        EXPECT_STREQ(data->animations[0]->name, "before");
        EXPECT_STREQ(data->animations[1]->name, "after");
    }
}

// A deform frame copies its mesh's vertices whole, so thousands of frames of three bytes each would
// copy a mesh of 6,144 floats hundreds of megabytes' worth: the frames may copy no more than the file
// pays for, past which the animation is dropped. A hundred such frames still read.
TEST_F(SkeletonJsonTest, FramesCopyNoMoreThanTheFileCanPayFor) {
    // 6,144 zeros make 3,072 vertices of two floats, used both as vertices and as UVs.
    std::string zeros = "0";
    for (int i = 1; i < 6144; ++i) {
        zeros += ",0";
    }
    const std::string skeleton =
        skeletonWith({{"skins", skinWith(R"({"type": "mesh", "vertices": [)" + zeros +
                                         R"(], "triangles": [0, 1, 2], "uvs": [)" + zeros + "]}")}});
    // Each extra frame adds three bytes, ",{}". None of them gives "vertices", so each copies the
    // whole setup mesh.
    const auto withDeformFrames = [&](int frames) {
        std::string list = "{}";
        for (int i = 1; i < frames; ++i) {
            list += ",{}";
        }
        // Cuts the closing brace off the skeleton text and appends an "animations" section with
        // one deform timeline on mesh m.
        return skeleton.substr(0, skeleton.size() - 1) +
               R"(, "animations": {"bend": {"ffd": {"default": {"a": {"m": [)" + list + "]}}}}}}";
    };
    // 100 frames copy 614,400 floats, which is still accepted.
    DataHandle few = read(withDeformFrames(100));
    ASSERT_NE(few, nullptr);
    ASSERT_EQ(few->animationsCount, 1);
    EXPECT_EQ(timelineAs<skFFDTimeline>(few->animations[0], 0)->framesCount, 100);

    // 9,000 frames would copy 55,296,000 floats, about 221 MB at four bytes each, from text a few
    // tens of kilobytes long.
    DataHandle many = read(withDeformFrames(9000));
    // As with any animation error, the data is still returned, now without the dropped animation.
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->animationsCount, 0);
    EXPECT_EQ(error(), "Frames copy more than the file holds: m");
}

TEST_F(SkeletonJsonTest, LongErrorDetailIsCut) {
    // A 400-character bone name makes the message longer than the error can hold.
    const std::string name(400, 'x');
    EXPECT_EQ(read(skeletonWith({{"slots", R"([{"name": "a", "bone": ")" + name + "\"}]"}})), nullptr);
    const std::string expected = "Slot bone not found: " + name;
    // Only the first 255 characters of the message are kept.
    EXPECT_EQ(error(), expected.substr(0, 255));
}

// ---- The format's quirks --------------------------------------------------------------------

TEST_F(SkeletonJsonTest, ColourRule) {
    // One slot colour per case, with -1 marking channels that the tests expect the reader to
    // reject.
    struct Case {
        const char* color;
        float r, g, b, a;
    };
    // Digits are read in either case ("FFfF0000"). A string that is not exactly eight characters
    // gives -1 in all four channels. A pair that is not hex gives -1 for that channel alone: "zz"
    // sets only r to -1, and " 1" sets only b to -1 while "ff" still gives a 1.
    const Case cases[] = {
        {"ff000080", 1.0f, 0.0f, 0.0f, 128.0f / 255.0f},
        {"FFfF0000", 1.0f, 1.0f, 0.0f, 0.0f},
        {"fff", -1.0f, -1.0f, -1.0f, -1.0f},
        {"ff0000801", -1.0f, -1.0f, -1.0f, -1.0f},
        {"zz000000", -1.0f, 0.0f, 0.0f, 0.0f},
        {"00f00000", 0.0f, 240.0f / 255.0f, 0.0f, 0.0f},
        {"0000 1ff", 0.0f, 0.0f, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        // Slots are replaced by the single slot a on root, and skins by an empty object.
        DataHandle data = read(skeletonWith(
            {{"slots", std::string(R"([{"name": "a", "bone": "root", "color": ")") + c.color + "\"}]"},
             {"skins", "{}"}}));
        ASSERT_NE(data, nullptr) << error();
        const skSlotData* slot = data->slots[0];
        EXPECT_FLOAT_EQ(slot->r, c.r);
        EXPECT_FLOAT_EQ(slot->g, c.g);
        EXPECT_FLOAT_EQ(slot->b, c.b);
        EXPECT_FLOAT_EQ(slot->a, c.a);
    }
}

// Over slots a, b, c: offsets move slots and the rest keep their relative order.
TEST_F(SkeletonJsonTest, DrawOrderOffsets) {
    struct Case {
        const char* key;
        const char* offsets;
        std::vector<int> order;
    };
    // Tracing the cases. b − 1 moves b to the front: [1, 0, 2]. a + 2 moves a to the end: [1, 2,
    // 0]. a + 1 and c − 2 put c first and a second, and b fills the gap: [2, 0, 1]. A slot without
    // an offset, or no offsets at all, keeps the setup order. The key is matched without regard to
    // case.
    const Case cases[] = {
        {"drawOrder", R"([{"slot": "b", "offset": -1}])", {1, 0, 2}},
        {"DRAWORDER", R"([{"slot": "a", "offset": 2}])", {1, 2, 0}},
        {"draworder", R"([{"slot": "a", "offset": 1}, {"slot": "c", "offset": -2}])", {2, 0, 1}},
        {"drawOrder", R"([{"slot": "b"}])", {0, 1, 2}},
        {"drawOrder", "[]", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsets);
        const std::string animations =
            std::string(R"({"shuffle": {")") + c.key + R"(": [{"time": 1, "offsets": )" + c.offsets + "}]}}";
        DataHandle data = read(skeletonWith({{"animations", animations}}));
        ASSERT_NE(data, nullptr) << error();
        ASSERT_EQ(data->animationsCount, 1) << error();
        const skAnimation* animation = data->animations[0];
        ASSERT_EQ(animation->timelinesCount, 1);
        const auto* timeline = timelineAs<skDrawOrderTimeline>(animation, 0);
        // Unlike a frame without "offsets", an empty offsets list still stores a full array for
        // the frame.
        EXPECT_EQ(ints(timeline->drawOrders[0], 3), c.order);
        // The one frame at time 1 sets the duration.
        EXPECT_FLOAT_EQ(animation->duration, 1.0f);
    }
}

TEST_F(SkeletonJsonTest, EscapedNamesAndSkins) {
    DataHandle data =
        read(skeletonWith({{"bones", R"([{"name": "caf\u00e9"}, {"name": "\ud83d\ude00"}])"},
                           {"slots", R"([{"name": "a", "bone": "caf\u00e9"}])"},
                           {"skins", R"({"red": {}, "default": {"nope": {"m": {"path": "m"}}}})"}}));
    ASSERT_NE(data, nullptr) << error();
    // The escaped names are stored as UTF-8 bytes, so lookup uses the UTF-8 form.
    EXPECT_EQ(skSkeletonData_findBoneIndex(data.get(), "caf\xC3\xA9"), 0);
    EXPECT_EQ(skSkeletonData_findBoneIndex(data.get(), "\xF0\x9F\x98\x80"), 1);
    // Every skin is listed; "default" is also the default skin. An unknown slot keeps its
    // attachments under index -1.
    ASSERT_EQ(data->skinsCount, 2);
    // "red" comes first in the text and is listed first; "default" is listed second and also set
    // as the default skin.
    EXPECT_EQ(data->defaultSkin, data->skins[1]);
    // Slot "nope" does not exist, yet the read succeeds and m is kept under index -1.
    EXPECT_NE(skSkin_getAttachment(data->defaultSkin, -1, "m"), nullptr);
}

// A loader that returns nothing without an error skips the entry.
TEST_F(SkeletonJsonTest, LoaderWithoutErrorSkipsTheEntry) {
    // The first entry answers every attachment request with null and sets no error. The second
    // reuses the base deinit.
    static const skAttachmentLoaderTable table = {[](skAttachmentLoader*, skSkin*, skAttachmentType,
                                                     const char*,
                                                     const char*) -> skAttachment* { return nullptr; },
                                                  skAttachmentLoader_deinit};
    auto* loader = skNew(skAttachmentLoader);
    // The loader must be initialised with its table before the reader may use it.
    skAttachmentLoader_init(loader, &table);
    // This reader has no atlas; every attachment goes through the null-returning loader.
    skSkeletonJson* json = skSkeletonJson_createWithLoader(loader);
    DataHandle data(skSkeletonJson_readSkeletonData(json, skeletonWith({}).c_str()), skSkeletonData_dispose);
    ASSERT_NE(data, nullptr);
    // A null attachment with no error set is not an error for the reader.
    EXPECT_EQ(json->error, nullptr);
    // Each attachment was skipped, so the default skin has no entries.
    EXPECT_EQ(data->defaultSkin->entries, nullptr);
    skSkeletonJson_dispose(json); // the loader is not owned
    // Disposed only after the reader is gone, since the reader does not dispose it.
    skAttachmentLoader_dispose(loader);
}

// The previous error goes with the next reading.
TEST_F(SkeletonJsonTest, ReaderIsReusable) {
    // "{}" has no bones, so this read fails and sets the error.
    EXPECT_EQ(read("{}"), nullptr);
    EXPECT_NE(_json->error, nullptr);
    EXPECT_NE(read(skeletonWith({})), nullptr);
    // The next read clears the error before it starts, so success leaves it null.
    EXPECT_EQ(_json->error, nullptr);
}

TEST_F(SkeletonJsonTest, Files) {
    // mkdtemp needs the trailing XXXXXX and rewrites them in place, which is why a mutable string
    // is passed through data().
    std::string folder = (std::filesystem::temp_directory_path() / "kovra-skeleton-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/hero.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(path) << skeletonWith({});
    DataHandle data(skSkeletonJson_readSkeletonDataFile(_json, path.c_str()), skSkeletonData_dispose);
    EXPECT_NE(data, nullptr) << error();

    const std::string empty = folder + "/empty.json";
    // Creates a zero-length file, which must fail just as a missing one does.
    std::ofstream(empty).flush();
    for (const std::string& unreadable : {folder + "/absent.json", empty}) {
        SCOPED_TRACE(unreadable);
        test::LogCapture capture;
        EXPECT_EQ(skSkeletonJson_readSkeletonDataFile(_json, unreadable.c_str()), nullptr);
        // Either failure sets the same message, naming the path.
        EXPECT_EQ(error(), "Unable to read skeleton file: " + unreadable);
        // The captured log must also report the path exactly once.
        EXPECT_EQ(capture.count(unreadable), 1);
    }
    // Reached only after mkdtemp succeeded, since the ASSERT above returns early otherwise.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kovra
