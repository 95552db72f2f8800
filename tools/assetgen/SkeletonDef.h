// A skeleton file as the generator builds it (bones, slots, the default skin's region attachments
// and animations) and its JSON text as the skeleton reader takes it. Everything keeps the order it
// was added in, so equal defs give equal text.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::assetgen {

struct BoneDef {
    std::string name{};
    std::string parent{}; // empty for the root
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f; // degrees, counter-clockwise (skeleton space has y up)
    float length = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct SlotDef {
    std::string name{};
    std::string bone{};
    std::string attachment{};       // set-up attachment; empty for none
    std::string color = "ffffffff"; // RRGGBBAA
    bool additive = false;
};

// A region attachment of the default skin. The region is looked up in the atlas by path (the name
// when empty); width and height are skeleton units, the image is stretched to them.
struct RegionDef {
    std::string name{};
    std::string path{};
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::string color{}; // RRGGBBAA; empty for white
};

// How a key eases into the next one.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0.0f;
    float cy1 = 0.0f;
    float cx2 = 1.0f;
    float cy2 = 1.0f;

    static constexpr Curve linear() { return {}; }
    static constexpr Curve stepped() { return {Kind::Stepped}; }
    static constexpr Curve bezier(float cx1, float cy1, float cx2, float cy2) {
        return {Kind::Bezier, cx1, cy1, cx2, cy2};
    }
    // Common eases.
    static constexpr Curve easeOut() { return bezier(0.25f, 1.0f, 0.5f, 1.0f); }
    static constexpr Curve easeIn() { return bezier(0.5f, 0.0f, 0.75f, 0.0f); }
    static constexpr Curve easeInOut() { return bezier(0.42f, 0.0f, 0.58f, 1.0f); }
};

// The curves the generated animations ease with.
inline constexpr Curve kLinear = Curve::linear();
inline constexpr Curve kSmooth = Curve::easeInOut();
inline constexpr Curve kOut = Curve::easeOut();

// Values are relative to the set-up pose: angles add to the bone's rotation, translations to its
// position, scales multiply its scale (1 keeps the set-up size).
struct RotateKey {
    float time = 0.0f;
    float angle = 0.0f;
    Curve curve{};
};
struct TranslateKey {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    Curve curve{};
};
struct ScaleKey {
    float time = 0.0f;
    float x = 1.0f;
    float y = 1.0f;
    Curve curve{};
};
struct AttachmentKey {
    float time = 0.0f;
    std::optional<std::string> name{}; // none hides the slot
};
struct ColorKey {
    float time = 0.0f;
    std::string color{}; // RRGGBBAA
    Curve curve{};
};

struct BoneTimelines {
    std::vector<RotateKey> rotate;
    std::vector<TranslateKey> translate;
    std::vector<ScaleKey> scale;
};

struct SlotTimelines {
    std::vector<AttachmentKey> attachment;
    std::vector<ColorKey> color;
};

class AnimationDef {
public:
    explicit AnimationDef(std::string name) : _name(std::move(name)) {}

    const std::string& name() const { return _name; }
    // The timelines of a bone or slot, made on first use.
    BoneTimelines& bone(const std::string& boneName);
    SlotTimelines& slot(const std::string& slotName);

    const std::vector<std::pair<std::string, BoneTimelines>>& bones() const { return _bones; }
    const std::vector<std::pair<std::string, SlotTimelines>>& slots() const { return _slots; }
    // The time of the last key of any timeline.
    float duration() const;

private:
    std::string _name;
    std::vector<std::pair<std::string, BoneTimelines>> _bones;
    std::vector<std::pair<std::string, SlotTimelines>> _slots;
};

class SkeletonDef {
public:
    // Bones must be added parents first; the first is the root.
    BoneDef& addBone(BoneDef bone);
    SlotDef& addSlot(SlotDef slot);
    // A region attachment of the default skin for the named slot.
    RegionDef& addRegion(const std::string& slotName, RegionDef region);
    // A new animation; the name must be new.
    AnimationDef& addAnimation(const std::string& name);

    const BoneDef* findBone(const std::string& name) const;
    const SlotDef* findSlot(const std::string& name) const;
    const AnimationDef* findAnimation(const std::string& name) const;
    const std::vector<BoneDef>& bones() const { return _bones; }
    const std::vector<SlotDef>& slots() const { return _slots; }
    const std::vector<std::pair<std::string, std::vector<RegionDef>>>& skin() const { return _skin; }
    const std::vector<AnimationDef>& animations() const { return _animations; }
    // Every atlas region the skin refers to, once each, in order.
    std::vector<std::string> regionPaths() const;

    // The JSON text; width and height go into the "skeleton" header.
    std::string toJson(float width, float height) const;

private:
    std::vector<BoneDef> _bones;
    std::vector<SlotDef> _slots;
    std::vector<std::pair<std::string, std::vector<RegionDef>>> _skin;
    std::vector<AnimationDef> _animations;
};

} // namespace kovra::assetgen
