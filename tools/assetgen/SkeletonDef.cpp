// Building skeleton defs and writing them as skeleton JSON.
#include "tools/assetgen/SkeletonDef.h"

#include <algorithm>
#include <cstdio>

namespace kovra::assetgen {
namespace {

// This is a linear search by name that appends an empty entry when nothing matches. The order of
// first use is kept, so the output order follows the calls. The returned reference points into the
// vector, and a later push_back may move the entries.
template <typename Timelines>
Timelines& findOrAdd(std::vector<std::pair<std::string, Timelines>>& entries, const std::string& name) {
    for (auto& entry : entries) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    entries.push_back({name, Timelines{}});
    return entries.back().second;
}

// ---- JSON text ---------------------------------------------------------------------------------

std::string number(float value) {
    // Returning here keeps 0 and -0 from going through the trimming below.
    if (value == 0.0f) {
        return "0"; // also for -0
    }
    char text[48];
    // %.4f always writes a decimal point. Trimming trailing zeros therefore never eats the digits
    // of a whole number: "10.0000" becomes "10." and then "10".
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
    std::string out(text);
    // For example, 1.5 gives "1.5000", which trims to "1.5". A tiny negative such as -0.00001
    // prints as "-0.0000", which trims to "-0" and is mapped to "0" by the return below.
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') {
        out.pop_back();
    }
    return out == "-0" ? "0" : out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    // Only the quote and the backslash are escaped. Every other character is copied as it is.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// One JSON object written member by member, keeping the order of the calls.
class Object {
public:
    Object& raw(const std::string& key, const std::string& value) {
        // The comma separator is added before every member except the first, so `str()` gives "{
        // a, b }" with nothing trailing.
        _text += (_text.empty() ? "" : ", ") + quoted(key) + ": " + value;
        return *this;
    }
    Object& text(const std::string& key, const std::string& value) { return raw(key, quoted(value)); }
    Object& num(const std::string& key, float value) { return raw(key, number(value)); }
    // Left out when equal to the reader's default.
    Object& num(const std::string& key, float value, float fallback) {
        return value == fallback ? *this : num(key, value);
    }
    std::string str() const { return "{ " + _text + " }"; }

private:
    std::string _text;
};

// Each item goes on its own line, indented two spaces deeper than the closing bracket, with commas
// between items but not after the last. An empty list stays on one line as "[]".
std::string array(const std::vector<std::string>& items, const std::string& indent) {
    if (items.empty()) {
        return "[]";
    }
    std::string out = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    }
    return out + indent + "]";
}

// This is the object counterpart of `array`: one quoted key and value per line, and "{}" when
// there are no members. Member order is the order of the vector.
std::string block(const std::vector<std::pair<std::string, std::string>>& members,
                  const std::string& indent) {
    if (members.empty()) {
        return "{}";
    }
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        out += indent + "  " + quoted(members[i].first) + ": " + members[i].second +
               (i + 1 < members.size() ? ",\n" : "\n");
    }
    return out + indent + "}";
}

// Linear adds nothing, because it is what the reader assumes when "curve" is missing. Bezier
// writes the four control values as an array. The return after the switch leaves the key unchanged
// for any other value of kind.
Object& withCurve(Object& key, const Curve& curve) {
    switch (curve.kind) {
    case Curve::Kind::Linear:
        return key;
    case Curve::Kind::Stepped:
        return key.text("curve", "stepped");
    case Curve::Kind::Bezier:
        return key.raw("curve", "[" + number(curve.cx1) + ", " + number(curve.cy1) + ", " +
                                    number(curve.cx2) + ", " + number(curve.cy2) + "]");
    }
    return key;
}

std::string boneText(const BoneDef& bone) {
    Object object;
    object.text("name", bone.name);
    // The parent is left out for the root, which has an empty parent.
    if (!bone.parent.empty()) {
        object.text("parent", bone.parent);
    }
    // Each transform value is written only when it differs from its default: 0 for length,
    // position and rotation, 1 for the scales.
    object.num("length", bone.length, 0.0f)
        .num("x", bone.x, 0.0f)
        .num("y", bone.y, 0.0f)
        .num("rotation", bone.rotation, 0.0f)
        .num("scaleX", bone.scaleX, 1.0f)
        .num("scaleY", bone.scaleY, 1.0f);
    return object.str();
}

std::string slotText(const SlotDef& slot) {
    Object object;
    object.text("name", slot.name).text("bone", slot.bone);
    // White with full alpha, the default, is left out, so a slot only carries "color" when it is
    // tinted.
    if (slot.color != "ffffffff") {
        object.text("color", slot.color);
    }
    if (!slot.attachment.empty()) {
        object.text("attachment", slot.attachment);
    }
    if (slot.additive) {
        object.raw("additive", "true");
    }
    return object.str();
}

std::string regionText(const RegionDef& region) {
    Object object;
    // The path is written only when it names a different atlas region than the attachment's own
    // name.
    if (!region.path.empty() && region.path != region.name) {
        object.text("path", region.path);
    }
    // width and height have no fallback and are always written, since the image is stretched to
    // them.
    object.num("x", region.x, 0.0f)
        .num("y", region.y, 0.0f)
        .num("scaleX", region.scaleX, 1.0f)
        .num("scaleY", region.scaleY, 1.0f)
        .num("rotation", region.rotation, 0.0f)
        .num("width", region.width)
        .num("height", region.height);
    if (!region.color.empty()) {
        object.text("color", region.color);
    }
    return object.str();
}

// The members are rotate, translate and scale, in that order, and a timeline with no keys is left
// out entirely. The key arrays are indented one level deeper than this block.
std::string boneTimelinesText(const BoneTimelines& timelines, const std::string& indent) {
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<std::string> keys;
    for (const RotateKey& key : timelines.rotate) {
        Object object;
        keys.push_back(withCurve(object.num("time", key.time).num("angle", key.angle), key.curve).str());
    }
    if (!keys.empty()) {
        members.push_back({"rotate", array(keys, indent + "  ")});
    }
    keys.clear();
    for (const TranslateKey& key : timelines.translate) {
        Object object;
        keys.push_back(
            withCurve(object.num("time", key.time).num("x", key.x).num("y", key.y), key.curve).str());
    }
    if (!keys.empty()) {
        members.push_back({"translate", array(keys, indent + "  ")});
    }
    keys.clear();
    for (const ScaleKey& key : timelines.scale) {
        Object object; // both axes always: a missing one reads 0 and collapses the bone
        keys.push_back(
            withCurve(object.num("time", key.time).num("x", key.x).num("y", key.y), key.curve).str());
    }
    if (!keys.empty()) {
        members.push_back({"scale", array(keys, indent + "  ")});
    }
    return block(members, indent);
}

std::string slotTimelinesText(const SlotTimelines& timelines, const std::string& indent) {
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<std::string> keys;
    for (const AttachmentKey& key : timelines.attachment) {
        Object object;
        object.num("time", key.time);
        // An empty optional becomes JSON null, a key that hides the slot. Otherwise the name is
        // quoted.
        object.raw("name", key.name ? quoted(*key.name) : "null");
        keys.push_back(object.str());
    }
    if (!keys.empty()) {
        members.push_back({"attachment", array(keys, indent + "  ")});
    }
    keys.clear();
    for (const ColorKey& key : timelines.color) {
        Object object;
        keys.push_back(withCurve(object.num("time", key.time).text("color", key.color), key.curve).str());
    }
    if (!keys.empty()) {
        members.push_back({"color", array(keys, indent + "  ")});
    }
    return block(members, indent);
}

// Bones and slots keep the order in which their timelines were first asked for. Each timeline
// block is indented four more spaces than this animation so it nests under the "bones" or "slots"
// block.
std::string animationText(const AnimationDef& animation, const std::string& indent) {
    std::vector<std::pair<std::string, std::string>> members;
    std::vector<std::pair<std::string, std::string>> bones;
    for (const auto& [name, timelines] : animation.bones()) {
        bones.push_back({name, boneTimelinesText(timelines, indent + "    ")});
    }
    if (!bones.empty()) {
        members.push_back({"bones", block(bones, indent + "  ")});
    }
    std::vector<std::pair<std::string, std::string>> slots;
    for (const auto& [name, timelines] : animation.slots()) {
        slots.push_back({name, slotTimelinesText(timelines, indent + "    ")});
    }
    if (!slots.empty()) {
        members.push_back({"slots", block(slots, indent + "  ")});
    }
    return block(members, indent);
}

} // namespace

// Asking for the same bone twice returns the same timelines, so keys can be added in several
// passes.
BoneTimelines& AnimationDef::bone(const std::string& boneName) {
    return findOrAdd(_bones, boneName);
}

SlotTimelines& AnimationDef::slot(const std::string& slotName) {
    return findOrAdd(_slots, slotName);
}

// A key past every other key sets the length. With no keys at all the result is 0.
float AnimationDef::duration() const {
    float last = 0.0f;
    const auto reach = [&last](const auto& keys) {
        for (const auto& key : keys) {
            last = std::max(last, key.time);
        }
    };
    for (const auto& [name, timelines] : _bones) {
        reach(timelines.rotate);
        reach(timelines.translate);
        reach(timelines.scale);
    }
    for (const auto& [name, timelines] : _slots) {
        reach(timelines.attachment);
        reach(timelines.color);
    }
    return last;
}

// The returned reference stays valid only until the next addBone call, because push_back may move
// the vector's elements.
BoneDef& SkeletonDef::addBone(BoneDef bone) {
    _bones.push_back(std::move(bone));
    return _bones.back();
}

SlotDef& SkeletonDef::addSlot(SlotDef slot) {
    _slots.push_back(std::move(slot));
    return _slots.back();
}

// Several regions may share one slot. They are grouped under the slot's first use, in the order
// they were added.
RegionDef& SkeletonDef::addRegion(const std::string& slotName, RegionDef region) {
    std::vector<RegionDef>& regions = findOrAdd(_skin, slotName);
    regions.push_back(std::move(region));
    return regions.back();
}

AnimationDef& SkeletonDef::addAnimation(const std::string& name) {
    _animations.emplace_back(name);
    return _animations.back();
}

const BoneDef* SkeletonDef::findBone(const std::string& name) const {
    const auto found =
        std::find_if(_bones.begin(), _bones.end(), [&name](const BoneDef& b) { return b.name == name; });
    return found == _bones.end() ? nullptr : &*found;
}

const SlotDef* SkeletonDef::findSlot(const std::string& name) const {
    const auto found =
        std::find_if(_slots.begin(), _slots.end(), [&name](const SlotDef& s) { return s.name == name; });
    return found == _slots.end() ? nullptr : &*found;
}

const AnimationDef* SkeletonDef::findAnimation(const std::string& name) const {
    const auto found = std::find_if(_animations.begin(), _animations.end(),
                                    [&name](const AnimationDef& a) { return a.name() == name; });
    return found == _animations.end() ? nullptr : &*found;
}

// Deduplication is a linear search of the list so far, which keeps the first-appearance order. A
// region with an empty path counts under its name, matching how the reader resolves it.
std::vector<std::string> SkeletonDef::regionPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : _skin) {
        for (const RegionDef& region : entry.second) {
            const std::string& path = region.path.empty() ? region.name : region.path;
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
                paths.push_back(path);
            }
        }
    }
    return paths;
}

// The root members are written in a fixed order: skeleton header, bones, slots, the single
// "default" skin, then animations. The bones and slots arrays are always present, even when empty.
// The fixed indents nest each level two spaces deeper.
std::string SkeletonDef::toJson(float width, float height) const {
    std::vector<std::pair<std::string, std::string>> root;
    root.push_back({"skeleton", Object()
                                    .text("hash", "generated")
                                    .text("skel", "2.1")
                                    .num("width", width)
                                    .num("height", height)
                                    .str()});
    std::vector<std::string> bones;
    for (const BoneDef& bone : _bones) {
        bones.push_back(boneText(bone));
    }
    root.push_back({"bones", array(bones, "  ")});
    std::vector<std::string> slots;
    for (const SlotDef& slot : _slots) {
        slots.push_back(slotText(slot));
    }
    root.push_back({"slots", array(slots, "  ")});
    std::vector<std::pair<std::string, std::string>> skinSlots;
    for (const auto& [slotName, regions] : _skin) {
        std::vector<std::pair<std::string, std::string>> attachments;
        for (const RegionDef& region : regions) {
            attachments.push_back({region.name, regionText(region)});
        }
        skinSlots.push_back({slotName, block(attachments, "      ")});
    }
    root.push_back({"skins", block({{"default", block(skinSlots, "    ")}}, "  ")});
    std::vector<std::pair<std::string, std::string>> animations;
    for (const AnimationDef& animation : _animations) {
        animations.push_back({animation.name(), animationText(animation, "    ")});
    }
    root.push_back({"animations", block(animations, "  ")});
    return block(root, "") + "\n";
}

} // namespace kovra::assetgen
