// The asset table: names exactly as the game spells them.
#include "tools/assetgen/AssetManifest.h"

#include <algorithm>

namespace kovra::assetgen {
namespace {

// The six single letters A to F, then every unordered pair of them, each pair written in letter
// order and the whole list sorted: 6 + 15 = 21 names. figureAnimationNames appends the weapon
// suffix to each one, so "AB" stays "AB" for Pistols and becomes "ABUzi" for a weapon named Uzi.
constexpr std::array<std::string_view, 21> kPoseNames{"A",  "AB", "AC", "AD", "AE", "AF", "B",
                                                      "BC", "BD", "BE", "BF", "C",  "CD", "CE",
                                                      "CF", "D",  "DE", "DF", "E",  "EF", "F"};
// The same six letters on their own. figureAnimationNames prefixes each with "shot", giving
// "shotA" to "shotF", and then adds the suffix.
constexpr std::array<std::string_view, 6> kPanelLetters{"A", "B", "C", "D", "E", "F"};

// "" for Pistols, else the weapon name: the suffix of pose, death and thief animation names.
std::string animationSuffix(std::string_view weapon) {
    // Pistols is the one weapon whose animation names carry no suffix. weaponOf returns an empty
    // weapon for buttons, score tags, the hourglass and unmatched files. An empty weapon is not
    // "Pistols", so it becomes an empty string here, and those files get no suffix either.
    return weapon == "Pistols" ? "" : std::string(weapon);
}

} // namespace

// Frame names for the single sprite sheet. Each entry is the full frame name with its folder part,
// such as "panel/" or "header buttons/" with its space. The function-local static is built once,
// on the first call, and C++ guarantees that construction runs once even when several threads make
// that first call together.
const std::vector<std::string_view>& spriteFrameNames() {
    static const std::vector<std::string_view> names{
        "POPUPbase.png",
        "POPUPokButton.png",
        "POPUPnoButton.png",
        "POPUPoption1Button.png",
        "POPUPoption2Button.png",
        "POPUPoverlaySegment.png",
        "POPUPoverlayLine.png",
        "iconBorder.png",
        "iconBacking.png",
        "bonusRoundIcon.png",
        "alertsIcon.png",
        "playAgainIcon.png",
        "shareiOSicon.png",
        "newTag.png",
        "buttonShotDecal.png",
        "logo.png",
        "storeCoin.png",
        "miss.png",
        "missHousing.png",
        "pauseButton.png",
        "coin.png",
        "thiefItemIcon.png",
        "thiefItemIconRare.png",
        "enemyLazor.png",
        "wirebodyLazor.png",
        "splatter1.png",
        "splatter2.png",
        "splatter3.png",
        "splatter4.png",
        "splatter5.png",
        "sharePicBorder.png",
        "multiBG.png",
        "poseStripBacking.png",
        "poseStrip.png",
        "itemEquipped.png",
        "itemSelected.png",
        "panel/corner.png",
        "panel/cornerWithBacking.png",
        "panel/straight.png",
        "panel/straightWithBacking.png",
        "panel/backing.png",
        "header buttons/HEADERsettings.png",
        "header buttons/HEADERstats.png",
        "header buttons/HEADERgetCoins.png",
        "header buttons/HEADERcustomise.png",
        "header buttons/HEADERhair.png",
        "header buttons/HEADERhats.png",
        "header buttons/HEADERtorso.png",
        "header buttons/HEADERshoes.png",
        "header buttons/HEADERglasses.png",
        "header buttons/HEADERface.png",
        "header buttons/HEADERsingle.png",
        "header buttons/HEADERmulti.png",
        "IAP/ICONIAPfacebook.png",
        "IAP/ICONIAPtwitter.png",
        "weapons/ICONWEAPONpistols.png",
        "weapons/ICONWEAPONpaintball.png",
        "weapons/ICONWEAPONshotgun.png",
        "weapons/ICONWEAPONuzi.png",
        "weapons/ICONWEAPONlazorz.png",
        "weapons/ICONWEAPONrocketLauncher.png",
        "weapons/ICONWEAPONvoteIcon.png",
        "hats/ICONHATdeault.png",
        "hats/ICONHATpd.png",
        "hats/ICONHATrobotAntenae.png",
        "hats/ICONHATdoRagBlue.png",
        "hats/ICONHATdoRagRed.png",
        "hats/ICONHATbaseballGreen.png",
        "hats/ICONHATbaseballPurple.png",
        "hats/ICONHATbunnyEars.png",
        "hats/ICONHATcrown.png",
        "hats/ICONHATdemonHorns.png",
        "hats/ICONHATtrucker.png",
        "hats/ICONHATfedoraBlue.png",
        "hats/ICONHATfedoraOrange.png",
        "hats/ICONHATfedoraPurple.png",
        "hats/ICONHATtopHat.png",
        "hats/ICONHATcowboy.png",
        "hair/ICONHAIRnone.png",
        "hair/ICONHAIRmilitaryGrey.png",
        "hair/ICONHAIRafro.png",
        "hair/ICONHAIRhighFade.png",
        "hair/ICONHAIRgreaserGreen.png",
        "hair/ICONHAIRgreaserBlonde.png",
        "hair/ICONHAIRpunkGreen.png",
        "hair/ICONHAIRpunkPink.png",
        "hair/ICONHAIRshaggyBlue.png",
        "hair/ICONHAIRshaggyPurple.png",
        "hair/ICONHAIRmulti.png",
        "hair/ICONHAIRskirtedEgg.png",
        "hair/ICONHAIRvamp.png",
        "torso/ICONTORSOnone.png",
        "torso/ICONTORSOchestplate.png",
        "torso/ICONTORSOtactical.png",
        "torso/ICONTORSObandolierFront.png",
        "torso/ICONTORSOwifebeater.png",
        "torso/ICONTORSOdogTags.png",
        "torso/ICONTORSOclock.png",
        "torso/ICONTORSOangelwings.png",
        "torso/ICONTORSOdemonWingsPurple.png",
        "torso/ICONTORSOdemonWingsRed.png",
        "torso/ICONTORSOformal.png",
        "torso/ICONTORSOsheriffFront.png",
        "torso/ICONTORSOsingletBlue.png",
        "torso/ICONTORSOsingletGrey.png",
        "torso/ICONTORSOblinger.png",
        "torso/ICONTORSOdollarNecklace.png",
        "face/ICONFACEnone.png",
        "face/ICONFACEdapper.png",
        "face/ICONFACEfangs.png",
        "face/ICONFACEfumanchuGreen.png",
        "face/ICONFACEfumanchuRed.png",
        "face/ICONFACElongBlonde.png",
        "face/ICONFACElongGreen.png",
        "face/ICONFACEmuttonBlonde.png",
        "face/ICONFACEmuttonPurple.png",
        "face/ICONFACEshortBlue.png",
        "face/ICONFACEshortOrange.png",
        "face/ICONFACEtwirlyBlonde.png",
        "face/ICONFACEtwirlyBlue.png",
        "face/ICONFACEtwirlyGrey.png",
        "face/ICONFACEwalrusBlue.png",
        "face/ICONFACEwalrusBrown.png",
        "face/ICONFACEhandlebarBlonde.png",
        "face/ICONFACEhandlebarGrey.png",
        "glasses/ICONGLASSESwirebody.png",
        "glasses/ICONGLASSESsharpshooter.png",
        "glasses/ICONGLASSESpaintball.png",
        "glasses/ICONGLASSESlazorz.png",
        "glasses/ICONGLASSESaviators.png",
        "glasses/ICONGLASSESgeek.png",
        "glasses/ICONGLASSESgooglyEyes.png",
        "glasses/ICONGLASSESreflectors.png",
        "glasses/ICONGLASSESretro.png",
        "glasses/ICONGLASSESshutterBlue.png",
        "glasses/ICONGLASSESshutterRed.png",
        "glasses/ICONGLASSESstar.png",
        "glasses/ICONGLASSESmonocle.png",
        "glasses/ICONGLASSESdemon.png",
        "glasses/ICONGLASSESsuperstar.png",
        "shoes/ICONSHOESnone.png",
        "shoes/ICONSHOESassaultBoot.png",
        "shoes/ICONSHOESflipflopGreen.png",
        "shoes/ICONSHOESflipflopOrange.png",
        "shoes/ICONSHOESproverseBlue.png",
        "shoes/ICONSHOESproverseGreen.png",
        "shoes/ICONSHOESproverseRed.png",
        "shoes/ICONSHOEStimberworldBrown.png",
        "shoes/ICONSHOEStimberworldGreen.png",
        "shoes/ICONSHOEStimberworldTan.png",
        "shoes/ICONSHOEShoopsBlack.png",
        "shoes/ICONSHOEShoopsMulti.png",
        "shoes/ICONSHOEShoopsWhite.png",
        "shoes/ICONSHOESmonsterGreen.png",
        "shoes/ICONSHOESmonsterPurple.png",
        "shoes/ICONSHOEScowboy.png",
    };
    return names;
}

// Outfit choices per category. Each category names the slot its first attachment goes into and
// then a second slot, which is "" when the category has none. Each item lists its number (counting
// up from 0 without gaps), its first-slot attachment, its second-slot attachment, its icon frame
// and its on-screen label. An empty attachment means the item puts nothing in that slot, and
// outfitAttachmentsBySlot skips it.
const std::vector<OutfitCategoryInfo>& outfitCategories() {
    // Hats, hair and face have no second slot, so every second attachment in them is empty. A
    // torso item may fill only the back (the wings), only the front, or both (bandolier, sheriff
    // vest). Every shoe item names one attachment for both feet, and item 0 uses "leftFoot" for
    // both. Glasses have no empty item 0, so every glasses choice attaches something.
    static const std::vector<OutfitCategoryInfo> categories{
        {OutfitCategory::Hats,
         "hat",
         "",
         {
             {0, "", "", "hats/ICONHATdeault.png", "NONE"},
             {1, "HATbaseballGreen", "", "hats/ICONHATbaseballGreen.png", "GREEN BASEBALL CAP"},
             {2, "HATbaseballPurple", "", "hats/ICONHATbaseballPurple.png", "PURPLE BASEBALL CAP"},
             {3, "HATbunnyEars", "", "hats/ICONHATbunnyEars.png", "BUNNY EARS"},
             {4, "HATcrown", "", "hats/ICONHATcrown.png", "CROWN"},
             {5, "HATdemonHorns", "", "hats/ICONHATdemonHorns.png", "DEMON HORNS"},
             {6, "HATdoRagBlue", "", "hats/ICONHATdoRagBlue.png", "BLUE DO-RAG"},
             {7, "HATdoRagRed", "", "hats/ICONHATdoRagRed.png", "RED DO-RAG"},
             {8, "HATfedoraBlue", "", "hats/ICONHATfedoraBlue.png", "BLUE FEDORA"},
             {9, "HATfedoraOrange", "", "hats/ICONHATfedoraOrange.png", "ORANGE FEDORA"},
             {10, "HATfedoraPurple", "", "hats/ICONHATfedoraPurple.png", "PURPLE FEDORA"},
             {11, "HATtopHat", "", "hats/ICONHATtopHat.png", "TOPHAT"},
             {12, "HATtrucker", "", "hats/ICONHATtrucker.png", "TRUCKER HAT"},
             {13, "HATpd", "", "hats/ICONHATpd.png", "P.D. HAT"},
             {14, "HATcowboy", "", "hats/ICONHATcowboy.png", "COWBOY HAT"},
             {15, "HATrobotAntenae", "", "hats/ICONHATrobotAntenae.png", "ROBOT ANTENNAE"},
         }},
        {OutfitCategory::Hair,
         "hair",
         "",
         {
             {0, "", "", "hair/ICONHAIRnone.png", "NONE"},
             {1, "HAIRafro", "", "hair/ICONHAIRafro.png", "AFRO"},
             {2, "HAIRgreaserBlonde", "", "hair/ICONHAIRgreaserBlonde.png", "BLONDE GREASER CUT"},
             {3, "HAIRgreaserGreen", "", "hair/ICONHAIRgreaserGreen.png", "GREEN GREASER CUT"},
             {4, "HAIRhighfade", "", "hair/ICONHAIRhighFade.png", "HIGH FADE"},
             {5, "HAIRmulti", "", "hair/ICONHAIRmulti.png", "MULTICOLOUR HAIR"},
             {6, "HAIRpunkGreen", "", "hair/ICONHAIRpunkGreen.png", "GREEN PUNK CUT"},
             {7, "HAIRpunkPink", "", "hair/ICONHAIRpunkPink.png", "PINK PUNK CUT"},
             {8, "HAIRshaggyBlue", "", "hair/ICONHAIRshaggyBlue.png", "SHAGGY BLUE CUT"},
             {9, "HAIRshaggyPurple", "", "hair/ICONHAIRshaggyPurple.png", "SHAGGY PURPLE CUT"},
             {10, "HAIRskirtedEgg", "", "hair/ICONHAIRskirtedEgg.png", "SKIRTED EGG"},
             {11, "HAIRvamp", "", "hair/ICONHAIRvamp.png", "VAMPIRE CUT"},
             {12, "HAIRmilitaryGrey", "", "hair/ICONHAIRmilitaryGrey.png", "GREY MILITARY CUT"},
         }},
        {OutfitCategory::Face,
         "face",
         "",
         {
             {0, "", "", "face/ICONFACEnone.png", "NONE"},
             {1, "FACEfangs", "", "face/ICONFACEfangs.png", "FANGS"},
             {2, "FACEfumanchuGreen", "", "face/ICONFACEfumanchuGreen.png", "GREEN FUMANCHU"},
             {3, "FACEfumanchuRed", "", "face/ICONFACEfumanchuRed.png", "RED FUMANCHU"},
             {4, "FACElongBlonde", "", "face/ICONFACElongBlonde.png", "LONG BLONDE BEARD"},
             {5, "FACElongGreen", "", "face/ICONFACElongGreen.png", "LONG GREEN BEARD"},
             {6, "FACEmuttonBlonde", "", "face/ICONFACEmuttonBlonde.png", "BLONDE MUTTONCHOPS"},
             {7, "FACEmuttonPurple", "", "face/ICONFACEmuttonPurple.png", "PURPLE MUTTONCHOPS"},
             {8, "FACEshortBlue", "", "face/ICONFACEshortBlue.png", "SHORT BLUE BEARD"},
             {9, "FACEshortOrange", "", "face/ICONFACEshortOrange.png", "SHORT ORANGE BEARD"},
             {10, "FACEtwirlyBlonde", "", "face/ICONFACEtwirlyBlonde.png", "TWIRLY BLONDE MOUSTACHE"},
             {11, "FACEtwirlyBlue", "", "face/ICONFACEtwirlyBlue.png", "TWIRLY BLUE MOUSTACHE"},
             {12, "FACEtwirlyGrey", "", "face/ICONFACEtwirlyGrey.png", "TWIRLY GREY MOUSTACHE"},
             {13, "FACEwalrusBlue", "", "face/ICONFACEwalrusBlue.png", "BLUE WALRUS MOUSTACHE"},
             {14, "FACEwalrusBrown", "", "face/ICONFACEwalrusBrown.png", "BROWN WALRUS MOUSTACHE"},
             {15, "FACEhandlebarBlonde", "", "face/ICONFACEhandlebarBlonde.png",
              "BLONDE HANDLEBAR MOUSTACHE"},
             {16, "FACEhandlebarGrey", "", "face/ICONFACEhandlebarGrey.png", "GREY HANDLEBAR MOUSTACHE"},
             {17, "FACEdapper", "", "face/ICONFACEdapper.png", "DAPPER MOUSTACHE"},
         }},
        {OutfitCategory::Glasses,
         "glasses",
         "",
         {
             {0, "GLASSESwirebody", "", "glasses/ICONGLASSESwirebody.png", "WIREBODY"},
             {1, "GLASSESaviators", "", "glasses/ICONGLASSESaviators.png", "AVIATORS"},
             {2, "GLASSESdemon", "", "glasses/ICONGLASSESdemon.png", "DEMON EYES"},
             {3, "GLASSESgeek", "", "glasses/ICONGLASSESgeek.png", "GEEK GLASSES"},
             {4, "GLASSESgoogly", "", "glasses/ICONGLASSESgooglyEyes.png", "GOOGLY EYES"},
             {5, "GLASSESmonocle", "", "glasses/ICONGLASSESmonocle.png", "MONOCLE"},
             {6, "GLASSESreflectors", "", "glasses/ICONGLASSESreflectors.png", "REFLECTORS"},
             {7, "GLASSESretro", "", "glasses/ICONGLASSESretro.png", "RETRO SHADES"},
             {8, "GLASSESshutterBlue", "", "glasses/ICONGLASSESshutterBlue.png", "BLUE SHUTTER SHADES"},
             {9, "GLASSESshutterRed", "", "glasses/ICONGLASSESshutterRed.png", "RED SHUTTER SHADES"},
             {10, "GLASSESstar", "", "glasses/ICONGLASSESstar.png", "STAR SHADES"},
             {11, "GLASSESsuperstar", "", "glasses/ICONGLASSESsuperstar.png", "CELEBRITY SHADES"},
             {12, "GLASSESsharpshooter", "", "glasses/ICONGLASSESsharpshooter.png", "SHARPSHOOTER SHADES"},
             {13, "GLASSESpaintball", "", "glasses/ICONGLASSESpaintball.png", "PAINTBALL GOGGLES"},
             {14, "GLASSESlazorz", "", "glasses/ICONGLASSESlazorz.png", "BIONIC GLASSES"},
         }},
        {OutfitCategory::Torso,
         "torso front",
         "torso back",
         {
             {0, "", "", "torso/ICONTORSOnone.png", "DEFAULT"},
             {1, "", "TORSOangelWings", "torso/ICONTORSOangelwings.png", "ANGEL WINGS"},
             {2, "TORSObandolierFront", "TORSObandolierBack", "torso/ICONTORSObandolierFront.png",
              "BANDOLIER"},
             {3, "TORSOclock", "", "torso/ICONTORSOclock.png", "CLOCK"},
             {4, "", "TORSOdemonWingsPurple", "torso/ICONTORSOdemonWingsPurple.png", "PURPLE DEMON WINGS"},
             {5, "", "TORSOdemonWingsRed", "torso/ICONTORSOdemonWingsRed.png", "RED DEMON WINGS"},
             {6, "TORSOdogTags", "", "torso/ICONTORSOdogTags.png", "DOGTAGS"},
             {7, "TORSOdollarNecklace", "", "torso/ICONTORSOdollarNecklace.png", "DOLLAR CHAINZ"},
             {8, "TORSOformal", "", "torso/ICONTORSOformal.png", "SUIT"},
             {9, "TORSOblinger", "", "torso/ICONTORSOblinger.png", "THE BLINGER"},
             {10, "TORSOsheriffFront", "TORSOsheriffBack", "torso/ICONTORSOsheriffFront.png", "SHERIFF VEST"},
             {11, "TORSOsingletBlue", "", "torso/ICONTORSOsingletBlue.png", "BLUE SINGLET"},
             {12, "TORSOsingletGrey", "", "torso/ICONTORSOsingletGrey.png", "GREY SINGLET"},
             {13, "TORSOchestplate", "", "torso/ICONTORSOchestplate.png", "LAZORPLATE"},
             {14, "TORSOwifebeater", "", "torso/ICONTORSOwifebeater.png", "WHITE TANKTOP"},
             {15, "TORSOtactical", "", "torso/ICONTORSOtactical.png", "TACTICAL VEST"},
         }},
        {OutfitCategory::Shoes,
         "left foot",
         "right foot",
         {
             {0, "leftFoot", "leftFoot", "shoes/ICONSHOESnone.png", "NONE"},
             {1, "SHOESflipflopGreen", "SHOESflipflopGreen", "shoes/ICONSHOESflipflopGreen.png",
              "GREEN FLIPFLOPS"},
             {2, "SHOESflipflopOrange", "SHOESflipflopOrange", "shoes/ICONSHOESflipflopOrange.png",
              "ORANGE FLIPFLOPS"},
             {3, "SHOEShoopsBlack", "SHOEShoopsBlack", "shoes/ICONSHOEShoopsBlack.png", "BLACK HOOPS"},
             {4, "SHOEShoopsMulti", "SHOEShoopsMulti", "shoes/ICONSHOEShoopsMulti.png", "MULTICOLOR HOOPS"},
             {5, "SHOEShoopsWhite", "SHOEShoopsWhite", "shoes/ICONSHOEShoopsWhite.png", "WHITE HOOPS"},
             {6, "SHOESmonsterGreen", "SHOESmonsterGreen", "shoes/ICONSHOESmonsterGreen.png",
              "GREEN MONSTER FEET"},
             {7, "SHOESmonsterPurple", "SHOESmonsterPurple", "shoes/ICONSHOESmonsterPurple.png",
              "PURPLE MONSTER FEET"},
             {8, "SHOESproverseBlue", "SHOESproverseBlue", "shoes/ICONSHOESproverseBlue.png",
              "BLUE PROVERSE"},
             {9, "SHOESproverseGreen", "SHOESproverseGreen", "shoes/ICONSHOESproverseGreen.png",
              "GREEN PROVERSE"},
             {10, "SHOESproverseRed", "SHOESproverseRed", "shoes/ICONSHOESproverseRed.png", "RED PROVERSE"},
             {11, "SHOEStimberworldBrown", "SHOEStimberworldBrown", "shoes/ICONSHOEStimberworldBrown.png",
              "BROWN TIMBERWORLD"},
             {12, "SHOEStimberworldGreen", "SHOEStimberworldGreen", "shoes/ICONSHOEStimberworldGreen.png",
              "GREEN TIMBERWORLD"},
             {13, "SHOEStimberworldTan", "SHOEStimberworldTan", "shoes/ICONSHOEStimberworldTan.png",
              "TAN TIMBERWORLD"},
             {14, "SHOEScowboy", "SHOEScowboy", "shoes/ICONSHOEScowboy.png", "COWBOY BOOTS"},
             {15, "SHOESassaultBoot", "SHOESassaultBoot", "shoes/ICONSHOESassaultBoot.png", "ASSAULT BOOTS"},
         }},
    };
    return categories;
}

// Collects each distinct non-empty attachment the outfit table can put into each slot. Slots and
// attachments are kept in the order they are first met. The result is rebuilt on each call and
// returned by value, and its string_views point into the string literals of the static table.
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> outfitAttachmentsBySlot() {
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> bySlot;
    auto addTo = [&bySlot](std::string_view slot, std::string_view attachment) {
        // Drops the empty second slot of hats, hair and face, and the empty attachments of "none"
        // items. As a result, neither a slot named "" nor an attachment named "" ever appears in
        // the result.
        if (slot.empty() || attachment.empty()) {
            return;
        }
        // A linear search is enough here: the list never holds more than eight entries, one per
        // distinct non-empty slot name in the table.
        auto found = std::find_if(bySlot.begin(), bySlot.end(),
                                  [slot](const auto& entry) { return entry.first == slot; });
        if (found == bySlot.end()) {
            bySlot.push_back({slot, {}});
            // push_back may reallocate the vector and invalidate found. The iterator is therefore
            // taken afresh as the new last element rather than reused.
            found = bySlot.end() - 1;
        }
        // An attachment that two items list for the same slot is kept only once. Shoes are where
        // one name reaches two slots: addTo runs for "left foot" and "right foot" with the same
        // name, so both feet end up with identical lists that start with "leftFoot".
        if (std::find(found->second.begin(), found->second.end(), attachment) == found->second.end()) {
            found->second.push_back(attachment);
        }
    };
    // Items are walked in table order, which sets the slot order. Torso item 0 is empty on both
    // sides, item 1 (angel wings) fills only the back, and item 2 (bandolier) is the first to fill
    // the front. So the slots come out as hat, hair, face, glasses, torso back, torso front, left
    // foot, right foot.
    for (const OutfitCategoryInfo& category : outfitCategories()) {
        for (const OutfitItem& item : category.items) {
            addTo(category.slot, item.attachment);
            addTo(category.backSlot, item.backAttachment);
        }
    }
    return bySlot;
}

// The panel names here must match the panel entries of spriteFrameNames letter for letter.
// Renaming one without the other breaks the two ways of opening them described below.
const std::vector<ImageFile>& imageFiles() {
    // The store-window pieces are also sheet frames; the files let either way of opening them work.
    static const std::vector<ImageFile> files{
        {"HelloWorld.png", false},
        {"bgTile.png", true},
        {"credits.png", true},
        {"panel/corner.png", true},
        {"panel/cornerWithBacking.png", true},
        {"panel/straight.png", true},
        {"panel/straightWithBacking.png", true},
        {"panel/backing.png", true},
    };
    return files;
}

// 32 names in all. First come "button" and "lazorzWirebody". Then each of the five weapon prefixes
// is followed by each of the six letters A to F (5 × 6 = 30), the same letters as kPanelLetters.
const std::vector<std::string_view>& particleListNames() {
    static const std::vector<std::string_view> names{
        "button",   "lazorzWirebody", "pistolsA",   "pistolsB",   "pistolsC",   "pistolsD",   "pistolsE",
        "pistolsF", "paintballA",     "paintballB", "paintballC", "paintballD", "paintballE", "paintballF",
        "shotgunA", "shotgunB",       "shotgunC",   "shotgunD",   "shotgunE",   "shotgunF",   "lazorzA",
        "lazorzB",  "lazorzC",        "lazorzD",    "lazorzE",    "lazorzF",    "uziA",       "uziB",
        "uziC",     "uziD",           "uziE",       "uziF",
    };
    return names;
}

// Sound effect names, listed without file extensions. Numbered variants such as "miss1" to "miss4"
// or "pistols1" to "pistols3" are separate entries, so each variant needs its own name here.
const std::vector<std::string_view>& soundEffectNames() {
    static const std::vector<std::string_view> names{
        "coinsAwarded",
        "clothesSelect1",
        "clothesSelect2",
        "clothesSelect3",
        "weaponSelect1",
        "weaponSelect2",
        "weaponSelect3",
        "buttonShoot",
        "buttonClick",
        "thiefCoins",
        "thiefItem",
        "itemPopup",
        "miss1",
        "miss2",
        "miss3",
        "miss4",
        "pistols1",
        "pistols2",
        "pistols3",
        "paintball1",
        "paintball2",
        "paintball3",
        "shotgun1",
        "shotgun2",
        "shotgun3",
        "lazorz1",
        "lazorz2",
        "lazorz3",
        "uzi1",
        "uzi2",
        "uzi3",
        "shotgunReload",
        "enemyFirePistol",
        "enemyFirePaintball",
        "enemyFireShotgun",
        "enemyFireLazorz",
        "enemyFireUzi",
        "enemyHitPistol1",
        "enemyHitPistol2",
        "enemyHitPistol3",
        "enemyHitPaintball1",
        "enemyHitPaintball2",
        "enemyHitPaintball3",
        "enemyHitLazorz1",
        "enemyHitLazorz2",
        "enemyHitLazorz3",
    };
    return names;
}

// Every skeleton file with its kind and a flag. The kind decides what requiredAnimations,
// requiredBones and requiredSlots demand of the file. For Figure, Gunman and Thief files, weaponOf
// reads the weapon from the end of the name, so those names must end in a weapon name followed by
// ".json". Each Button entry needs an entry with the same file name in buttonSkeletons; otherwise
// buttonAnimations finds nothing and no animations are required of that file.
const std::vector<SkeletonFile>& skeletonFiles() {
    // The figure, gunman and thief files come in groups of five, one per weapon ending: Pistols,
    // Paintball, Shotgun, Lazorz and Uzi. The groups are the wirebody figure and, for each of top,
    // side and bottom, an enemy of kind Gunman and a thief of kind Thief.
    static const std::vector<SkeletonFile> files{
        {"playButton.json", SkeletonKind::Button, true},
        {"settingsButton.json", SkeletonKind::Button, true},
        {"customiseButton.json", SkeletonKind::Button, true},
        {"singleplayerButton.json", SkeletonKind::Button, true},
        {"multiplayerButton.json", SkeletonKind::Button, true},
        {"backButton.json", SkeletonKind::Button, true},
        {"restartButton.json", SkeletonKind::Button, true},
        {"shareiOSButton.json", SkeletonKind::Button, false},
        {"earnCoinsButton.json", SkeletonKind::Button, false},
        {"buyButton.json", SkeletonKind::Button, true},
        {"equipButton.json", SkeletonKind::Button, false},
        {"unequipButton.json", SkeletonKind::Button, false},
        {"arrowRightButton.json", SkeletonKind::Button, true},
        {"arrowLeftButton.json", SkeletonKind::Button, true},
        {"hairButton.json", SkeletonKind::Button, true},
        {"glassesButton.json", SkeletonKind::Button, true},
        {"getCoinsButton.json", SkeletonKind::Button, true},
        {"hatButton.json", SkeletonKind::Button, true},
        {"shirtButton.json", SkeletonKind::Button, true},
        {"shoesButton.json", SkeletonKind::Button, true},
        {"faceButton.json", SkeletonKind::Button, true},
        {"musicOffButton.json", SkeletonKind::Button, true},
        {"musicOnButton.json", SkeletonKind::Button, true},
        {"sfxOffButton.json", SkeletonKind::Button, true},
        {"sfxOnButton.json", SkeletonKind::Button, true},
        {"alertsOnButton.json", SkeletonKind::Button, false},
        {"alertsOffButton.json", SkeletonKind::Button, false},
        {"achievementsButton.json", SkeletonKind::Button, true},
        {"statsButton.json", SkeletonKind::Button, true},
        {"leaderboardsButton.json", SkeletonKind::Button, true},
        {"creditsButton.json", SkeletonKind::Button, true},
        {"moreGamesButton.json", SkeletonKind::Button, true},
        {"scoreTag.json", SkeletonKind::ScoreTag, true},
        {"hourglass.json", SkeletonKind::Hourglass, false},
        {"wirebodyPistols.json", SkeletonKind::Figure, true},
        {"wirebodyPaintball.json", SkeletonKind::Figure, false},
        {"wirebodyShotgun.json", SkeletonKind::Figure, false},
        {"wirebodyLazorz.json", SkeletonKind::Figure, false},
        {"wirebodyUzi.json", SkeletonKind::Figure, false},
        {"topEnemyPistols.json", SkeletonKind::Gunman, false},
        {"topEnemyPaintball.json", SkeletonKind::Gunman, false},
        {"topEnemyShotgun.json", SkeletonKind::Gunman, false},
        {"topEnemyLazorz.json", SkeletonKind::Gunman, false},
        {"topEnemyUzi.json", SkeletonKind::Gunman, false},
        {"topThiefPistols.json", SkeletonKind::Thief, false},
        {"topThiefPaintball.json", SkeletonKind::Thief, false},
        {"topThiefShotgun.json", SkeletonKind::Thief, false},
        {"topThiefLazorz.json", SkeletonKind::Thief, false},
        {"topThiefUzi.json", SkeletonKind::Thief, false},
        {"sideEnemyPistols.json", SkeletonKind::Gunman, false},
        {"sideEnemyPaintball.json", SkeletonKind::Gunman, false},
        {"sideEnemyShotgun.json", SkeletonKind::Gunman, false},
        {"sideEnemyLazorz.json", SkeletonKind::Gunman, false},
        {"sideEnemyUzi.json", SkeletonKind::Gunman, false},
        {"sideThiefPistols.json", SkeletonKind::Thief, false},
        {"sideThiefPaintball.json", SkeletonKind::Thief, false},
        {"sideThiefShotgun.json", SkeletonKind::Thief, false},
        {"sideThiefLazorz.json", SkeletonKind::Thief, false},
        {"sideThiefUzi.json", SkeletonKind::Thief, false},
        {"bottomEnemyPistols.json", SkeletonKind::Gunman, false},
        {"bottomEnemyPaintball.json", SkeletonKind::Gunman, false},
        {"bottomEnemyShotgun.json", SkeletonKind::Gunman, false},
        {"bottomEnemyLazorz.json", SkeletonKind::Gunman, false},
        {"bottomEnemyUzi.json", SkeletonKind::Gunman, false},
        {"bottomThiefPistols.json", SkeletonKind::Thief, false},
        {"bottomThiefPaintball.json", SkeletonKind::Thief, false},
        {"bottomThiefShotgun.json", SkeletonKind::Thief, false},
        {"bottomThiefLazorz.json", SkeletonKind::Thief, false},
        {"bottomThiefUzi.json", SkeletonKind::Thief, false},
    };
    return files;
}

// Maps each button file to its idle animation. In every entry the idle name is the file name with
// "Button.json" cut off, so "shareiOSButton.json" gives "shareiOS". The table holds the same 32
// files, in the same order, as the Button entries of skeletonFiles.
const std::vector<ButtonInfo>& buttonSkeletons() {
    static const std::vector<ButtonInfo> buttons{
        {"playButton.json", "play"},
        {"settingsButton.json", "settings"},
        {"customiseButton.json", "customise"},
        {"singleplayerButton.json", "singleplayer"},
        {"multiplayerButton.json", "multiplayer"},
        {"backButton.json", "back"},
        {"restartButton.json", "restart"},
        {"shareiOSButton.json", "shareiOS"},
        {"earnCoinsButton.json", "earnCoins"},
        {"buyButton.json", "buy"},
        {"equipButton.json", "equip"},
        {"unequipButton.json", "unequip"},
        {"arrowRightButton.json", "arrowRight"},
        {"arrowLeftButton.json", "arrowLeft"},
        {"hairButton.json", "hair"},
        {"glassesButton.json", "glasses"},
        {"getCoinsButton.json", "getCoins"},
        {"hatButton.json", "hat"},
        {"shirtButton.json", "shirt"},
        {"shoesButton.json", "shoes"},
        {"faceButton.json", "face"},
        {"musicOffButton.json", "musicOff"},
        {"musicOnButton.json", "musicOn"},
        {"sfxOffButton.json", "sfxOff"},
        {"sfxOnButton.json", "sfxOn"},
        {"alertsOnButton.json", "alertsOn"},
        {"alertsOffButton.json", "alertsOff"},
        {"achievementsButton.json", "achievements"},
        {"statsButton.json", "stats"},
        {"leaderboardsButton.json", "leaderboards"},
        {"creditsButton.json", "credits"},
        {"moreGamesButton.json", "moreGames"},
    };
    return buttons;
}

// Reads the weapon from the end of a file name. For a weapon named "Uzi" the test is whether the
// name ends in "Uzi.json", so "sideThiefUzi.json" gives "Uzi". Weapons are tried in kWeaponNames
// order and the first match wins. Other kinds, and weapon-kind files whose names end in no weapon
// name, get an empty view.
std::string_view weaponOf(const SkeletonFile& file) {
    if (file.kind != SkeletonKind::Figure && file.kind != SkeletonKind::Gunman &&
        file.kind != SkeletonKind::Thief) {
        return {};
    }
    for (std::string_view weapon : kWeaponNames) {
        const std::string ending = std::string(weapon) + ".json";
        if (file.file.ends_with(ending)) {
            return weapon;
        }
    }
    return {};
}

namespace {

// Figure animations start with "ready" and then "ready" plus each weapon other than Pistols; these
// carry no suffix, so they are the same in every figure file. Next come the 21 poses, the six
// "shot" letters and "dishonor1" to "dishonor3", each followed by the suffix. With suffix "Uzi"
// that gives "AUzi", "shotAUzi" and "dishonor1Uzi"; with the empty Pistols suffix it gives "A",
// "shotA" and "dishonor1". The total is 31 plus one per weapon other than Pistols.
std::vector<std::string> figureAnimationNames(const std::string& suffix) {
    std::vector<std::string> names;
    names.emplace_back("ready");
    for (std::string_view weapon : kWeaponNames) {
        // The plain "ready" added above already serves Pistols, so Pistols is skipped here to
        // avoid a second "ready".
        if (weapon != "Pistols") {
            names.push_back("ready" + std::string(weapon));
        }
    }
    for (std::string_view pose : kPoseNames) {
        names.push_back(std::string(pose) + suffix);
    }
    for (std::string_view letter : kPanelLetters) {
        names.push_back("shot" + std::string(letter) + suffix);
    }
    for (int gesture = 1; gesture <= 3; ++gesture) {
        names.push_back("dishonor" + std::to_string(gesture) + suffix);
    }
    return names;
}

// Gunman animations take no weapon suffix, so every gunman file needs the same 13 names. They are
// entry, aim, fire, celebration1 to celebration4, then shotEntry1 to shotEntry3 and shotAim1 to
// shotAim3.
std::vector<std::string> gunmanAnimations() {
    std::vector<std::string> names{"entry", "aim", "fire"};
    for (int k = 1; k <= 4; ++k) {
        names.push_back("celebration" + std::to_string(k));
    }
    // The death name is the outer loop and the number the inner one. So all three shotEntry names
    // come before shotAim1.
    for (std::string_view death : {"shotEntry", "shotAim"}) {
        for (int k = 1; k <= 3; ++k) {
            names.push_back(std::string(death) + std::to_string(k));
        }
    }
    return names;
}

// Thief animations start with entry, idle and exit, none of them suffixed. Then each loot kind
// comes in a plain form and a "Flipped" form, with the suffix placed after "Flipped". For a weapon
// named Shotgun, "shotCoinShotgun" is followed by "shotCoinFlippedShotgun"; there are nine names
// in all.
std::vector<std::string> thiefAnimations(const std::string& suffix) {
    std::vector<std::string> names{"entry", "idle", "exit"};
    for (std::string_view loot : {"shotCoin", "shotItem", "shotItemRare"}) {
        names.push_back(std::string(loot) + suffix);
        names.push_back(std::string(loot) + "Flipped" + suffix);
    }
    return names;
}

// Looks the file up in buttonSkeletons and requires its idle animation, then "shot".
// playButton.json alone also requires "pulse". A file that is not in that table gets an empty
// list, so nothing is required of it.
std::vector<std::string> buttonAnimations(std::string_view file) {
    for (const ButtonInfo& button : buttonSkeletons()) {
        if (button.file != file) {
            continue;
        }
        std::vector<std::string> names{std::string(button.idleAnimation), "shot"};
        if (file == "playButton.json") {
            names.emplace_back("pulse");
        }
        return names;
    }
    return {};
}

// Bones that every Figure, Gunman and Thief skeleton must have. requiredSlots also demands "shot
// decal" as a slot for those same kinds.
constexpr std::array<std::string_view, 7> kDeathParticleBones{
    "particle", "shot decal", "particle1", "particle2", "particle3", "particle4", "particle5"};

} // namespace

// Returns the animations a skeleton must contain, chosen by its kind. The suffix is computed
// before the switch for every kind, but only the Figure and Thief branches use it. Any enum value
// outside the six cases leaves the switch and gets an empty list.
std::vector<std::string> requiredAnimations(const SkeletonFile& file) {
    const std::string suffix = animationSuffix(weaponOf(file));
    switch (file.kind) {
    case SkeletonKind::Button:
        return buttonAnimations(file.file);
    case SkeletonKind::ScoreTag:
        // Score tag and hourglass needs do not depend on the file name, so every file of those
        // kinds gets the same fixed list.
        return {"perfect", "great", "good", "ok"};
    case SkeletonKind::Hourglass:
        return {"hourglass"};
    case SkeletonKind::Figure:
        return figureAnimationNames(suffix);
    case SkeletonKind::Gunman:
        return gunmanAnimations();
    case SkeletonKind::Thief:
        return thiefAnimations(suffix);
    }
    return {};
}

// Bones start from the seven shared death-particle bones, and each weapon kind adds its own:
// Figure ends with 10, Gunman with 9 and Thief with 8. Any other kind returns an empty list, which
// drops the shared seven as well. So no bone at all is required of buttons, score tags or the
// hourglass.
std::vector<std::string_view> requiredBones(const SkeletonFile& file) {
    std::vector<std::string_view> bones(kDeathParticleBones.begin(), kDeathParticleBones.end());
    switch (file.kind) {
    case SkeletonKind::Figure:
        bones.insert(bones.end(), {"glasses", "left muzzleflash", "right muzzleflash"});
        return bones;
    case SkeletonKind::Gunman:
        bones.insert(bones.end(), {"muzzleFlash", "target"});
        return bones;
    case SkeletonKind::Thief:
        bones.emplace_back("head");
        return bones;
    default:
        return {};
    }
}

// Figure's first eight slots are exactly the slot names used in outfitCategories, so every outfit
// attachment has a slot to go into on the figure. A new category slot there must be added here
// too. Gunman and Thief need only "shot decal", buttons need "shadow", and score tags and the
// hourglass need no slots.
std::vector<std::string_view> requiredSlots(const SkeletonFile& file) {
    switch (file.kind) {
    case SkeletonKind::Figure:
        return {"hat",        "hair",      "face",       "glasses",   "torso front",
                "torso back", "left foot", "right foot", "shot decal"};
    case SkeletonKind::Gunman:
    case SkeletonKind::Thief:
        return {"shot decal"};
    case SkeletonKind::Button:
        return {"shadow"};
    default:
        return {};
    }
}

} // namespace kovra::assetgen
