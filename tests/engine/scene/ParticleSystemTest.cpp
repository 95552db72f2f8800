// Particle systems on the shared headless context: births and their random draws, emission over time,
// position types, auto-removal, the property-list loader with its texture names and embedded pictures,
// capacities, the quads, the batch node, and the one draw call of all particles.
#include "engine/scene/ParticleSystemQuad.h"

#include "engine/core/Limits.h"
#include "engine/core/RandomHelper.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/ImageWriter.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleBatchNode.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssetRoot.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kovra {
namespace {

// A quarter second is exact in binary, so the elapsed time after one step compares equal to kStep.
constexpr float kStep = 0.25f;
// The seed is shared by RandomHelper and every reference mt19937, so both yield the same sequence
// of outputs.
constexpr std::uint32_t kSeed = 20240611u;

// ---- embedded pictures: a PNG, gzip'd, in base64 ----

std::vector<unsigned char> pngOf(Color4B colour, int side = 2) {
    // side × side pixels in RGBA order, all of one colour.
    std::vector<unsigned char> pixels;
    for (int i = 0; i < side * side; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    return encodePng(pixels.data(), side, side, 4);
}

// A gzip stream of the bytes followed by `zeros` zero bytes, fed in slices so that no buffer of the
// whole input is needed.
std::vector<unsigned char> gzip(const std::vector<unsigned char>& bytes, std::size_t zeros = 0) {
    z_stream stream{};
    // Level 1 is used, and a windowBits value of 31 (15 plus 16) makes zlib write a gzip wrapper
    // instead of a zlib one.
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // One zeroed MiB is reused for every slice of padding, so the zeros need no buffer of their
    // own size.
    const std::vector<unsigned char> slice(std::size_t{1} << 20, 0);
    std::vector<unsigned char> out;
    unsigned char chunk[65536];
    // The input is deflated in 64 KiB output chunks. A chunk that comes back full may mean more
    // output is pending, so the loop runs deflate again until a chunk is left partly empty.
    const auto pump = [&](const unsigned char* in, std::size_t size, int flush) {
        stream.next_in = const_cast<unsigned char*>(in);
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof(chunk);
            deflate(&stream, flush);
            out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // The bytes go in first, then the zeros, so the inflated stream starts with them unchanged.
    pump(bytes.data(), bytes.size(), Z_NO_FLUSH);
    for (std::size_t left = zeros; left > 0;) {
        // This takes at most one slice per pass. For example, 2.5 MiB of zeros go in as slices of
        // 1, 1 and 0.5 MiB.
        const std::size_t size = std::min(left, slice.size());
        pump(slice.data(), size, Z_NO_FLUSH);
        left -= size;
    }
    // The final call carries no input and uses Z_FINISH to flush the rest of the stream and the
    // gzip trailer.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each group of up to three bytes becomes four characters.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Missing bytes of a short last group are taken as zero, so the shifts below still see
            // 24 bits.
            group = (group << 8) | (k < count ? bytes[i + k] : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // count + 1 characters carry data and the rest are '='. For example, the single byte
            // 0x4D gives group 0x4D0000, which is written as "TQ==".
            text += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 63u] : '=';
        }
    }
    return text;
}

std::string embeddedPicture(Color4B colour) {
    // The picture is a 2 × 2 PNG, gzipped and then base64-encoded, in the form a list's
    // textureImageData holds.
    return base64(gzip(pngOf(colour)));
}

// ---- systems ----

// Reports its destruction, and reads itself after each step, as the scheduler's caller would.
class ProbeSystem : public ParticleSystemQuad {
public:
    // This builds the system from a dictionary with an empty directory instead of a file. The
    // object is deleted directly on failure, because it has not yet been autoreleased.
    static ProbeSystem* create(const ValueMap& dictionary) {
        auto* system = new ProbeSystem();
        if (!system->initWithDictionary(dictionary, "")) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }
    // The destructor reports its deletion through a flag the test owns, so the test never has to
    // touch the freed object to learn of it.
    ~ProbeSystem() override {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }
    // The counter is written after the base update returns. AutoRemovalWaitsForTheEndOfEmission
    // reads it to show that the object still exists at that point in every step.
    void update(float dt) override {
        ParticleSystemQuad::update(dt);
        ++stepsAfterReturn; // a member read and written after the step, as a caller returning into it would
    }

    // This points to a flag owned by the test. Null means the deletion is not reported.
    bool* destroyed = nullptr;
    int stepsAfterReturn = 0;
};

// A gravity-model list: maxParticles particles living `life` seconds, emitted for `duration`.
ValueMap burstList(int maxParticles, double life, double duration) {
    // The emission rate the loader derives is maxParticles / particleLifespan. For example, 128
    // particles over 2 s give 64 per second, and 200 over 0.5 s give 400.
    return ValueMap{
        {"maxParticles", Value(maxParticles)}, {"particleLifespan", Value(life)},
        {"duration", Value(duration)},         {"emitterType", Value(0)},
        {"blendFuncSource", Value(1)},         {"blendFuncDestination", Value(771)},
        {"startParticleSize", Value(4.0)},     {"startColorRed", Value(1.0)},
        {"startColorAlpha", Value(1.0)},
    };
}

// A system in code: still particles of size 8 and one colour, living 10 s, emitted at `rate`.
ParticleSystemQuad* stillSystem(int total, float rate, Color4F colour) {
    // The capacity total caps the count, so a high rate births the whole capacity in one step. For
    // example, at 1000 per second a 0.25 s step allows 250 births.
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(total);
    system->setLife(10.0f);
    system->setEmissionRate(rate);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setStartSize(8.0f);
    // The end size equals the start size, so every particle keeps size 8 for its whole life.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(colour);
    system->setEndColor(colour);
    return system;
}

// r(): one engine output u taken to 2u / 2^32 - 1, as floats.
float drawFrom(std::mt19937& engine) {
    // u = 0 gives -1, and u = 2^31 gives 0. 1 - 2^-24 is the largest float below 1, and the clamp
    // keeps float rounding of u near 2^32 from reaching 1.
    return std::min(static_cast<float>(2.0 * engine() / 4294967296.0 - 1.0), 1.0f - 1.0f / 16777216.0f);
}

Vec2 centreOf(const V3F_C4B_T2F_Quad& quad) {
    // This is the midpoint of the bottom-left and top-right corners. It stays the particle's
    // position even for a rotated quad, since it lies on a diagonal.
    return Vec2((quad.bl.vertices.x + quad.tr.vertices.x) / 2, (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
}

void expectPointNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

Texture2D* textureOf(Color4B colour, int side, bool premultiplied) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < side * side; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    auto* image = new Image();
    // The caller chooses whether the raw RGBA bytes are marked as premultiplied, and the particle
    // system's blending is derived from that flag.
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8,
                                       premultiplied));
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    // The image is released once the texture is made from it. The texture is autoreleased, so the
    // pool owns it.
    image->release();
    texture->autorelease();
    return texture;
}

// A director over the shared surface and an asset root of the test's own, where lists and pictures
// are written.
class ParticleTest : public test::SceneFixture {
protected:
    void SetUp() override {
        // The fixture's own SetUp runs first, so the director exists before assets are written and
        // the generator is seeded.
        test::SceneFixture::SetUp();
        // Each test gets its own asset root, so lists and pictures written by one test never
        // appear in another.
        _assets.emplace("kovra-particles");
        ASSERT_FALSE(_assets->path().empty());
        ASSERT_NE(FileUtils::getInstance(), nullptr);
        // Every test starts from the same random sequence that the reference engines reproduce.
        RandomHelper::seedForTesting(kSeed);
    }

    void TearDown() override {
        test::SceneFixture::TearDown();
        // The asset root is removed only after the fixture has torn down the director.
        _assets.reset();
    }

    std::string write(const std::string& relative, const std::string& contents) const {
        _assets->write(relative, contents);
        // The full path is returned because the loader's log lines name the list by it.
        return _assets->fullPath(relative);
    }

    std::string writeList(const std::string& relative, const ValueMap& list) const {
        // The ValueMap is serialised as property-list text and written to disk.
        return write(relative, writePropertyList(list));
    }

    void writePng(const std::string& relative, Color4B colour) const {
        const std::vector<unsigned char> png = pngOf(colour);
        write(relative, std::string(png.begin(), png.end()));
    }

    // The root is the prefix of the texture cache keys for pictures loaded from lists.
    std::string root() const { return _assets->path(); }

    Scene* sceneWith(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        return scene;
    }

private:
    // The asset root is held as an optional so that it can be built after the fixture's SetUp and
    // destroyed in TearDown.
    std::optional<test::TempAssetRoot> _assets;
};

// ---- births ----

// Every random term lands in the field its place in the draw order says, and one step later the
// particle has moved by the gravity model's formulas.
TEST_F(ParticleTest, FirstParticleAfterOneStepFollowsTheDrawOrder) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setPositionType(ParticleSystem::PositionType::EmitterAnchored);
    // A 0.25 s step at 5 per second accumulates 1.25, which is enough for exactly one birth.
    system->setEmissionRate(5.0f); // one birth in a step of 0.25 s
    system->setLife(2.0f);
    system->setLifeVar(1.0f);
    system->setPosVar(Vec2(10.0f, 20.0f));
    system->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
    system->setStartColorVar(Color4F(0.25f, 0.0f, 0.0f, 0.0f));
    system->setStartSize(8.0f);
    system->setStartSizeVar(2.0f);
    system->setEndSize(4.0f);
    system->setStartSpinVar(90.0f);
    system->setAngle(90.0f);
    system->setAngleVar(45.0f);
    system->setSpeed(100.0f);
    system->setSpeedVar(10.0f);
    system->setGravity(Vec2(0.0f, -100.0f));

    std::mt19937 reference(kSeed);
    // r[0] is left unused, so r[k] is the k-th draw of the birth and matches the draw order.
    float r[20] = {};
    for (int i = 1; i <= 19; ++i) {
        r[i] = drawFrom(reference);
    }
    system->update(kStep);
    ASSERT_EQ(system->getParticleCount(), 1);
    const sParticle& p = system->getParticles()[0];

    // The first draw sets the life. The particle's remaining life after the step is that life less
    // one step.
    const float life = 2.0f + 1.0f * r[1];
    EXPECT_NEAR(p.timeToLive, life - kStep, 1e-5f);
    // Draws 2 and 3 offset the birth point by the position variance around the emitter's origin.
    const Vec2 born(10.0f * r[2], 20.0f * r[3]);
    const float startRed = 0.5f + 0.25f * r[4];
    // The colour moves linearly toward the end colour, which is 0 here, at (end - start) / life
    // per second. For example, startRed 0.6 over a life of 2.5 gives 0.6 - 0.24 × 0.25 = 0.54.
    EXPECT_NEAR(p.color.r, startRed - startRed / life * kStep, 1e-5f);
    EXPECT_NEAR(p.color.a, 1.0f - 1.0f / life * kStep, 1e-5f);
    // Draws 5 to 11 are the other seven colour terms. Draw 12 scales the start size variance, and
    // draw 13 is the end size variance.
    const float startSize = 8.0f + 2.0f * r[12];
    EXPECT_NEAR(p.size, startSize + (4.0f - startSize) / life * kStep, 1e-4f);
    // Draw 15 is the end spin. With an end spin of 0, the rotation falls linearly toward 0.
    const float startSpin = 90.0f * r[14];
    EXPECT_NEAR(p.rotation, startSpin - startSpin / life * kStep, 1e-3f);
    const float angle = (90.0f + 45.0f * r[16]) * 0.017453292f;
    // Draw 16 is the angle, converted from degrees to radians. Draw 17 is the speed, and draws 18
    // and 19 are the model's two accelerations.
    const float speed = 100.0f + 10.0f * r[17];
    // Gravity is added to the velocity for the step before the position moves. At 90° and a speed
    // of 100, the velocity becomes (0, 75).
    const Vec2 direction(std::cos(angle) * speed, std::sin(angle) * speed - 100.0f * kStep);
    expectPointNear(p.direction, direction);
    // The position moves by the already-updated velocity times the step. At a velocity of (0, 75),
    // y grows by 18.75.
    expectPointNear(p.position, Vec2(born.x + direction.x * kStep, born.y + direction.y * kStep));
    // The quad is centred on the particle, which is drawn where it is.
    expectPointNear(centreOf(system->getQuads()[0]), p.position);
}

struct DrawCountCase {
    const char* name;
    std::function<void(ParticleSystem*)> configure;
    // This is the number of engine outputs one birth consumes.
    int draws;
};

// 19 draws per birth: life, 2 position, 8 colour, 2 size, 2 spin, angle and 3 of the model; one fewer
// when the size stays constant, none fewer when the radius does.
TEST_F(ParticleTest, EachBirthMakesItsDraws) {
    const std::vector<DrawCountCase> cases = {
        {"gravity", [](ParticleSystem*) {}, 19},
        {"gravity, constant size",
         [](ParticleSystem* system) { system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE); },
         18},
        {"radius", [](ParticleSystem* system) { system->setEmitterMode(ParticleSystem::Mode::RADIUS); }, 19},
        {"radius, constant radius",
         [](ParticleSystem* system) {
             system->setEmitterMode(ParticleSystem::Mode::RADIUS);
             system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
         },
         19},
    };
    for (const DrawCountCase& row : cases) {
        SCOPED_TRACE(row.name);
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        system->setLife(1.0f);
        system->setEmissionRate(5.0f);
        row.configure(system);
        // The generator is reseeded for each row, because earlier rows have consumed outputs.
        RandomHelper::seedForTesting(kSeed);
        system->update(kStep);
        ASSERT_EQ(system->getParticleCount(), 1);
        std::mt19937 reference(kSeed);
        reference.discard(static_cast<unsigned long long>(row.draws));
        // The next output after the birth must be the reference's output after `draws` discards.
        // For example, in the gravity row the 20th output must match, so exactly 19 were used.
        EXPECT_EQ(RandomHelper::getEngine()(), reference());
    }
}

// ---- emission and life cycle ----

struct EmissionCase {
    const char* name;
    double duration;
    // This holds the particle count after each 0.25 s step.
    std::vector<int> counts; // after each step of 0.25 s
    // This holds isActive after each step. It turns false once the emission duration has passed.
    std::vector<bool> active;
};

// 128 particles over a life of 2 s emit 64 per second, one every 1/64 s (exact in binary): 15 in the
// first step (the counter must exceed the interval), 16 in each later one. Each particle dies in the
// eighth step after its birth.
TEST_F(ParticleTest, CountsOverTime) {
    // In the half-second row, 47 remain from step 3 to step 7. The 15 born in step 1 die in step
    // 8, leaving 32, and the next 16 die in step 9. In the row that runs for ever, 16 births and
    // 16 deaths balance at 112, below the capacity of 128.
    const std::vector<EmissionCase> cases = {
        {"half a second",
         0.5,
         {15, 31, 47, 47, 47, 47, 47, 32, 16, 0, 0},
         {true, true, false, false, false, false, false, false, false, false, false}},
        {"for ever",
         ParticleSystem::DURATION_INFINITY,
         {15, 31, 47, 63, 79, 95, 111, 112, 112, 112, 112},
         {true, true, true, true, true, true, true, true, true, true, true}},
    };
    for (const EmissionCase& row : cases) {
        SCOPED_TRACE(row.name);
        // This uses the dictionary path with no file, so the loader's own derivation of the rate
        // is checked.
        ProbeSystem* system = ProbeSystem::create(burstList(128, 2.0, row.duration));
        ASSERT_NE(system, nullptr);
        EXPECT_FLOAT_EQ(system->getEmissionRate(), 64.0f);
        for (std::size_t step = 0; step < row.counts.size(); ++step) {
            SCOPED_TRACE(step + 1);
            system->update(kStep);
            EXPECT_EQ(system->getParticleCount(), row.counts[step]);
            EXPECT_EQ(system->isActive(), row.active[step]);
        }
    }
}

// Without a lifespan the rate is infinite: the first step births every particle (each dead at once).
TEST_F(ParticleTest, MissingLifespanEmitsEverythingInTheFirstStep) {
    ValueMap list = burstList(40, 2.0, 1.0);
    // Without a lifespan the rate is 40 / 0, which is infinite.
    list.erase("particleLifespan");
    ProbeSystem* system = ProbeSystem::create(list);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(std::isinf(system->getEmissionRate()));
    RandomHelper::seedForTesting(kSeed);
    system->update(kStep);
    std::mt19937 reference(kSeed);
    // 40 births at 19 draws each consume 760 outputs in the one step.
    reference.discard(40 * 19);
    EXPECT_EQ(RandomHelper::getEngine()(), reference());
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleTest, ResetRetiresTheLivingAndRestartsEmission) {
    // At 1000 per second the 4 particles all appear in one step.
    ParticleSystemQuad* system = stillSystem(4, 1000.0f, Color4F::WHITE);
    system->update(kStep);
    ASSERT_EQ(system->getParticleCount(), 4);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    system->setEmissionRate(1.0f); // no birth in the next step: the stop emptied the counter
    // resetSystem sets the elapsed time to 0 and makes the system active again. The following step
    // retires the four that were alive.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getElapsed(), 0.0f);
    system->update(kStep);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getElapsed(), kStep);
}

// One particle a quarter second, each dying in the step of its birth: the system is empty while it
// still emits, and leaves only once the second of emission is over. It is not deleted before its own
// update has returned into it.
TEST_F(ParticleTest, AutoRemovalWaitsForTheEndOfEmission) {
    // With a life of 0.25 s and 1 particle, the rate is 4 per second: one birth per step, each
    // dying within that step. The duration of 1.0 lasts four steps.
    ProbeSystem* system = ProbeSystem::create(burstList(1, 0.25, 1.0));
    ASSERT_NE(system, nullptr);
    bool destroyed = false;
    system->destroyed = &destroyed;
    // Removal is checked through the destroyed flag only, never through the pointer once it may be
    // freed.
    system->setAutoRemoveOnFinish(true);
    runAndDraw(sceneWith(system));
    const std::vector<bool> inScene = {true, true, true, true, false};
    for (std::size_t step = 0; step < inScene.size(); ++step) {
        SCOPED_TRACE(step + 1);
        frame();
        EXPECT_EQ(destroyed, !inScene[step]);
        // While the system is alive it holds no particle, yet it stays in the scene because
        // emission is still going.
        if (!destroyed) {
            EXPECT_EQ(system->getParticleCount(), 0);
            EXPECT_EQ(system->stepsAfterReturn, static_cast<int>(step) + 1);
        }
    }
}

struct PositionTypeCase {
    const char* name;
    ParticleSystem::PositionType type;
    Vec2 drawnInNode; // the quad's centre after the parent and the emitter moved
};

// A still particle born at the emitter at (100, 100); then the parent moves up 30 and the emitter
// right 50.
TEST_F(ParticleTest, PositionTypesDecideWhatMovesAParticle) {
    const std::vector<PositionTypeCase> cases = {
        {"world: stays where it was born on screen", ParticleSystem::PositionType::WorldAnchored,
         Vec2(-50, -30)},
        {"parent: moves with the parent", ParticleSystem::PositionType::ParentAnchored, Vec2(-50, 0)},
        {"emitter: moves with the emitter", ParticleSystem::PositionType::EmitterAnchored, Vec2(0, 0)},
    };
    for (const PositionTypeCase& row : cases) {
        SCOPED_TRACE(row.name);
        Node* parent = Node::create();
        ParticleSystemQuad* system = stillSystem(1, 100.0f, Color4F::WHITE);
        // The capacity is 1 and the rate is 100, so the second update only moves the one particle
        // and never births another.
        system->setPositionType(row.type);
        system->setPosition(100, 100);
        parent->addChild(system);
        system->update(kStep);
        // The second update is needed because the quads are rebuilt from the new parent and
        // emitter positions only when the system steps.
        parent->setPosition(0, 30);
        system->setPosition(150, 100);
        system->update(kStep);
        ASSERT_EQ(system->getParticleCount(), 1);
        expectPointNear(centreOf(system->getQuads()[0]), row.drawnInNode);
    }
}

// ---- the property-list loader ----

TEST_F(ParticleTest, GravityListSetsEveryField) {
    const ValueMap list = {
        {"maxParticles", Value(200)},
        {"configName", Value("sparks")},
        {"angle", Value(90.0)},
        {"angleVariance", Value(10.0)},
        {"duration", Value(1.5)},
        {"blendFuncSource", Value(770.75)}, // a real in lists with a configuration name
        {"blendFuncDestination", Value(1)},
        {"startColorRed", Value(0.1)},
        {"startColorGreen", Value(0.2)},
        {"startColorBlue", Value(0.3)},
        {"startColorAlpha", Value(0.4)},
        {"startColorVarianceRed", Value(0.01)},
        {"startColorVarianceGreen", Value(0.02)},
        {"startColorVarianceBlue", Value(0.03)},
        {"startColorVarianceAlpha", Value(0.04)},
        {"finishColorRed", Value(0.5)},
        {"finishColorGreen", Value(0.6)},
        {"finishColorBlue", Value(0.7)},
        {"finishColorAlpha", Value(0.8)},
        {"finishColorVarianceRed", Value(0.05)},
        {"finishColorVarianceGreen", Value(0.06)},
        {"finishColorVarianceBlue", Value(0.07)},
        {"finishColorVarianceAlpha", Value(0.08)},
        {"startParticleSize", Value(12.0)},
        {"startParticleSizeVariance", Value(3.0)},
        {"finishParticleSize", Value(-1.0)},
        {"finishParticleSizeVariance", Value(1.0)},
        {"sourcePositionx", Value(160.0)},
        {"sourcePositiony", Value(240.0)},
        {"sourcePositionVariancex", Value(5.0)},
        {"sourcePositionVariancey", Value(6.0)},
        {"rotationStart", Value(15.0)},
        {"rotationStartVariance", Value(16.0)},
        {"rotationEnd", Value(17.0)},
        {"rotationEndVariance", Value(18.0)},
        {"emitterType", Value(0)},
        {"gravityx", Value(1.0)},
        {"gravityy", Value(-98.0)},
        {"speed", Value(60.0)},
        {"speedVariance", Value(7.0)},
        {"radialAcceleration", Value(-3.0)},
        {"radialAccelVariance", Value(0.5)},
        {"tangentialAcceleration", Value(4.0)},
        {"tangentialAccelVariance", Value(0.25)},
        {"rotationIsDir", Value(true)},
        {"particleLifespan", Value(0.5)},
        {"particleLifespanVariance", Value(0.125)},
        {"yCoordFlipped", Value(-1)},
    };
    ProbeSystem* system = ProbeSystem::create(list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 200);
    EXPECT_EQ(system->getConfigName(), "sparks");
    EXPECT_FLOAT_EQ(system->getAngle(), 90.0f);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 10.0f);
    EXPECT_FLOAT_EQ(system->getDuration(), 1.5f);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{770, 1}));
    EXPECT_EQ(system->getStartColor(), Color4F(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(system->getStartColorVar(), Color4F(0.01f, 0.02f, 0.03f, 0.04f));
    EXPECT_EQ(system->getEndColor(), Color4F(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(system->getEndColorVar(), Color4F(0.05f, 0.06f, 0.07f, 0.08f));
    EXPECT_FLOAT_EQ(system->getStartSize(), 12.0f);
    EXPECT_FLOAT_EQ(system->getStartSizeVar(), 3.0f);
    EXPECT_FLOAT_EQ(system->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    EXPECT_FLOAT_EQ(system->getEndSizeVar(), 1.0f);
    // The list's source position becomes the node's position, and the source position itself stays
    // zero.
    EXPECT_EQ(system->getPosition(), Vec2(160, 240));
    EXPECT_EQ(system->getSourcePosition(), Vec2::ZERO);
    EXPECT_EQ(system->getPosVar(), Vec2(5, 6));
    EXPECT_FLOAT_EQ(system->getStartSpin(), 15.0f);
    EXPECT_FLOAT_EQ(system->getStartSpinVar(), 16.0f);
    EXPECT_FLOAT_EQ(system->getEndSpin(), 17.0f);
    EXPECT_FLOAT_EQ(system->getEndSpinVar(), 18.0f);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getGravity(), Vec2(1, -98));
    EXPECT_FLOAT_EQ(system->getSpeed(), 60.0f);
    EXPECT_FLOAT_EQ(system->getSpeedVar(), 7.0f);
    EXPECT_FLOAT_EQ(system->getRadialAccel(), -3.0f);
    EXPECT_FLOAT_EQ(system->getRadialAccelVar(), 0.5f);
    EXPECT_FLOAT_EQ(system->getTangentialAccel(), 4.0f);
    EXPECT_FLOAT_EQ(system->getTangentialAccelVar(), 0.25f);
    EXPECT_TRUE(system->getRotationIsDir());
    EXPECT_FLOAT_EQ(system->getLife(), 0.5f);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.125f);
    // The rate is 200 particles over a life of 0.5 s, which gives 400 per second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 400.0f);
    EXPECT_EQ(system->getYCoordFlipped(), -1);
    // A list with neither a file name nor embedded picture data leaves the system without a
    // texture.
    EXPECT_EQ(system->getTexture(), nullptr);
}

struct RadiusCase {
    const char* name;
    const char* configName;
    float startRadius; // "maxRadius" 80.75: a real without a configuration name, an integer with one
    float rotatePerSecond;
};

TEST_F(ParticleTest, RadiusListSetsItsFields) {
    // Like maxRadius, rotatePerSecond 45.5 is read as a real without a configuration name and
    // truncated to 45 with one.
    const std::vector<RadiusCase> cases = {
        {"without a configuration name", "", 80.75f, 45.5f},
        {"with one", "vortex", 80.0f, 45.0f},
    };
    for (const RadiusCase& row : cases) {
        SCOPED_TRACE(row.name);
        ValueMap list = burstList(10, 1.0, 1.0);
        list["configName"] = Value(row.configName);
        list["emitterType"] = Value(1);
        list["maxRadius"] = Value(80.75);
        list["maxRadiusVariance"] = Value(2.0);
        // A minRadius of -1 is expected back as START_RADIUS_EQUAL_TO_END_RADIUS. No end radius
        // variance is given, so it stays 0.
        list["minRadius"] = Value(-1.0);
        list["rotatePerSecond"] = Value(45.5);
        list["rotatePerSecondVariance"] = Value(3.0);
        ProbeSystem* system = ProbeSystem::create(list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        EXPECT_FLOAT_EQ(system->getStartRadius(), row.startRadius);
        EXPECT_FLOAT_EQ(system->getStartRadiusVar(), 2.0f);
        EXPECT_FLOAT_EQ(system->getEndRadius(), ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
        EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 0.0f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecond(), row.rotatePerSecond);
        EXPECT_FLOAT_EQ(system->getRotatePerSecondVar(), 3.0f);
        // The list has no yCoordFlipped, so the value is expected as 1.
        EXPECT_EQ(system->getYCoordFlipped(), 1);
    }
}

TEST_F(ParticleTest, UnknownEmitterTypeFailsTheLoad) {
    ValueMap list = burstList(10, 1.0, 1.0);
    // Only 0 (gravity) and 1 (radius) are accepted, as the other tests show, so 2 fails the load.
    list["emitterType"] = Value(2);
    test::LogCapture capture;
    EXPECT_EQ(ProbeSystem::create(list), nullptr);
    EXPECT_EQ(capture.count("unknown emitter type 2"), 1);
}

struct ClampCase {
    int maxParticles;
    int total;
};

// Counts outside 1..16383 would allocate without bound, wrap the 16-bit indices or overflow the
// renderer's batch: they are clamped, with a log line naming the list.
TEST_F(ParticleTest, ParticleCountsFromAFileAreClamped) {
    const std::vector<ClampCase> cases = {
        {-5, 1},
        {0, 1},
        {1, 1},
        {100, 100},
        {limits::kMaxParticles, limits::kMaxParticles},
        {limits::kMaxParticles + 1, limits::kMaxParticles},
        {std::numeric_limits<int>::max(), limits::kMaxParticles},
    };
    for (const ClampCase& row : cases) {
        SCOPED_TRACE(row.maxParticles);
        // The path is kept so the clamp log line can be checked to name this list.
        const std::string path = writeList("clamp.plist", burstList(row.maxParticles, 1.0, 1.0));
        test::LogCapture capture;
        ParticleSystemQuad* system = ParticleSystemQuad::create("clamp.plist");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), row.total);
        // The allocation follows the clamped count, not the count in the file.
        EXPECT_EQ(system->getAllocatedParticles(), row.total);
        EXPECT_EQ(system->getQuads().size(), static_cast<std::size_t>(row.total));
        // Only a row whose count changed writes the log line. For example, 100 stays 100 and logs
        // nothing, while 0 becomes 1 and logs once.
        EXPECT_EQ(capture.count("clamped to"), row.maxParticles == row.total ? 0 : 1);
        EXPECT_EQ(capture.count(path), row.maxParticles == row.total ? 0 : 1);
    }
}

TEST_F(ParticleTest, MissingListLogsAndGivesNull) {
    test::LogCapture capture;
    EXPECT_EQ(ParticleSystemQuad::create("nowhere.plist"), nullptr);
    EXPECT_EQ(capture.count("nowhere.plist"), 1);
}

struct TextureNameCase {
    const char* list;        // where the list is, as the caller names it
    const char* textureName; // "textureFileName" in it
    const char* expected;    // the picture loaded
};

TEST_F(ParticleTest, TextureNamesAreTakenFromTheListsFolder) {
    // Three folders hold pictures of three colours, so each row's expected picture is a distinct
    // texture.
    writePng("fx/burst.png", Color4B::RED);
    writePng("other/burst.png", Color4B::GREEN);
    writePng("burst.png", Color4B::BLUE);
    const std::vector<TextureNameCase> cases = {
        {"fx/burst.plist", "burst.png", "fx/burst.png"},
        {"fx/burst.plist", "other/burst.png", "fx/burst.png"},
        {"fx/burst.plist", "fx/burst.png", "fx/burst.png"},
        {"burst.plist", "other/burst.png", "other/burst.png"},
        {"burst.plist", "burst.png", "burst.png"},
    };
    for (const TextureNameCase& row : cases) {
        SCOPED_TRACE(std::string(row.list) + " naming " + row.textureName);
        ValueMap list = burstList(10, 1.0, 1.0);
        list["textureFileName"] = Value(row.textureName);
        writeList(row.list, list);
        // The same list path is rewritten for several rows, so the file utilities' cached entries
        // are purged before each load.
        FileUtils::getInstance()->purgeCachedEntries();
        ParticleSystemQuad* system = ParticleSystemQuad::create(row.list);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        // The texture cache is keyed by the full path under the asset root, so this shows which
        // picture was loaded.
        EXPECT_EQ(system->getTexture(), director->getTextureCache()->getTextureForKey(root() + row.expected));
    }
}

// Two lists whose pictures are embedded under the same (empty) name get a texture each; the same
// list loaded again shares its texture.
TEST_F(ParticleTest, EmbeddedPicturesAreCachedPerList) {
    ValueMap red = burstList(10, 1.0, 1.0);
    red["textureImageData"] = Value(embeddedPicture(Color4B::RED));
    ValueMap blue = burstList(10, 1.0, 1.0);
    blue["textureImageData"] = Value(embeddedPicture(Color4B::BLUE));
    writeList("red.plist", red);
    writeList("blue.plist", blue);

    ParticleSystemQuad* first = ParticleSystemQuad::create("red.plist");
    ParticleSystemQuad* second = ParticleSystemQuad::create("blue.plist");
    // Loading the red list again must reuse the texture made for it, not decode the picture once
    // more.
    ParticleSystemQuad* again = ParticleSystemQuad::create("red.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_NE(first->getTexture(), second->getTexture());
    EXPECT_EQ(first->getTexture(), again->getTexture());
    // An embedded picture gives a premultiplied texture, and the system then folds opacity into
    // its RGB.
    EXPECT_TRUE(first->getTexture()->hasPremultipliedAlpha());
    EXPECT_TRUE(first->isOpacityModifyRGB());
}

// A texture file that is missing falls back to the embedded picture.
TEST_F(ParticleTest, MissingTextureFileFallsBackToTheEmbeddedPicture) {
    ValueMap list = burstList(10, 1.0, 1.0);
    list["textureFileName"] = Value("missing.png");
    list["textureImageData"] = Value(embeddedPicture(Color4B::GREEN));
    writeList("fallback.plist", list);
    ParticleSystemQuad* system = ParticleSystemQuad::create("fallback.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->getTexture(), nullptr);
}

struct BrokenPictureCase {
    const char* name;
    std::function<std::string()> text;
    const char* logged;
};

// A picture that does not decode fails the load with a line naming the list; one that inflates past
// the limit is refused, although a valid PNG leads it.
TEST_F(ParticleTest, BrokenEmbeddedPicturesFailTheLoad) {
    const std::vector<BrokenPictureCase> cases = {
        {"not base64", [] { return std::string("%%%%"); }, "is not base64"},
        {"not a stream",
         [] {
             // These six bytes decode from base64 but are not a gzip stream.
             return base64({1, 2, 3, 4, 5, 6});
         },
         "does not inflate"},
        {"not a picture",
         [] {
             // This inflates correctly, but the four bytes are no image.
             return base64(gzip({'n', 'o', 'p', 'e'}));
         },
         "is not a picture"},
        {"beyond the inflate limit",
         [] { return base64(gzip(pngOf(Color4B::RED), limits::kMaxInflatedSize)); }, "does not inflate"},
    };
    for (const BrokenPictureCase& row : cases) {
        SCOPED_TRACE(row.name);
        ValueMap list = burstList(10, 1.0, 1.0);
        list["textureImageData"] = Value(row.text());
        const std::string path = writeList("broken.plist", list);
        test::LogCapture capture;
        EXPECT_EQ(ParticleSystemQuad::create("broken.plist"), nullptr);
        // Each failure writes exactly one line of the form "of <list path> <reason>".
        EXPECT_EQ(capture.count(std::string("of ") + path + " " + row.logged), 1);
    }
}

// ---- texture and blending ----

struct BlendCase {
    const char* name;
    bool premultiplied;
    BlendFunc before;
    BlendFunc after;
    bool opacityModifyRGB;
};

TEST_F(ParticleTest, TheTexturesAlphaDecidesTheBlending) {
    const std::vector<BlendCase> cases = {
        {"premultiplied, default blending", true, BlendFunc::ALPHA_PREMULTIPLIED,
         BlendFunc::ALPHA_PREMULTIPLIED, true},
        {"straight, default blending", false, BlendFunc::ALPHA_PREMULTIPLIED,
         BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
        {"premultiplied, additive", true, BlendFunc::ADDITIVE, BlendFunc::ADDITIVE, false},
    };
    for (const BlendCase& row : cases) {
        SCOPED_TRACE(row.name);
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        system->setBlendFunc(row.before);
        system->setTexture(textureOf(Color4B::WHITE, 2, row.premultiplied));
        EXPECT_EQ(system->getBlendFunc(), row.after);
        EXPECT_EQ(system->isOpacityModifyRGB(), row.opacityModifyRGB);
    }
}

TEST_F(ParticleTest, AdditiveBlendingSwitchesBackByTheTexture) {
    for (const bool premultiplied : {true, false}) {
        SCOPED_TRACE(premultiplied);
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        system->setTexture(textureOf(Color4B::WHITE, 2, premultiplied));
        system->setBlendAdditive(true);
        EXPECT_TRUE(system->isBlendAdditive());
        // Turning additive blending off picks the blend function from the texture's alpha, not
        // from whatever was set before.
        system->setBlendAdditive(false);
        EXPECT_FALSE(system->isBlendAdditive());
        EXPECT_EQ(system->getBlendFunc(),
                  premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
}

// ---- quads ----

struct CornerCase {
    float rotation;
    Vec2 bl, br, tl, tr;
};

TEST_F(ParticleTest, QuadCornersFollowSizeAndRotation) {
    const std::vector<CornerCase> cases = {
        {0.0f, Vec2(95, 45), Vec2(105, 45), Vec2(95, 55), Vec2(105, 55)},
        {90.0f, Vec2(95, 55), Vec2(95, 45), Vec2(105, 55), Vec2(105, 45)},
    };
    for (const CornerCase& row : cases) {
        SCOPED_TRACE(row.rotation);
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        sParticle particle;
        particle.size = 10.0f;
        particle.rotation = row.rotation;
        system->updateQuadWithParticle(&particle, Vec2(100, 50));
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        expectPointNear(Vec2(quad.bl.vertices.x, quad.bl.vertices.y), row.bl);
        expectPointNear(Vec2(quad.br.vertices.x, quad.br.vertices.y), row.br);
        expectPointNear(Vec2(quad.tl.vertices.x, quad.tl.vertices.y), row.tl);
        expectPointNear(Vec2(quad.tr.vertices.x, quad.tr.vertices.y), row.tr);
    }
}

struct QuadColourCase {
    const char* name;
    Color4F colour;
    bool opacityModifyRGB;
    Color4B bytes;
};

// Components are clamped to 0..1 before they become bytes: a colour pushed out of range never wraps.
TEST_F(ParticleTest, QuadColoursAreClampedBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<QuadColourCase> cases = {
        {"premultiplied by alpha", Color4F(1, 0.5f, 0, 0.5f), true, Color4B(127, 63, 0, 127)},
        {"straight", Color4F(1, 0.5f, 0, 0.5f), false, Color4B(255, 127, 0, 127)},
        {"out of range", Color4F(2, -1, 0.5f, 1.5f), false, Color4B(255, 0, 127, 255)},
        {"out of range, premultiplied", Color4F(2, -1, 0.5f, 1.5f), true, Color4B(255, 0, 127, 255)},
        {"not a number", Color4F(nan, 1, 1, nan), false, Color4B(0, 255, 255, 0)},
    };
    for (const QuadColourCase& row : cases) {
        SCOPED_TRACE(row.name);
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
        system->setOpacityModifyRGB(row.opacityModifyRGB);
        sParticle particle;
        particle.color = row.colour;
        system->updateQuadWithParticle(&particle, Vec2::ZERO);
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
        for (const V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
            EXPECT_EQ(corner->colors, row.bytes);
        }
    }
}

struct TexCoordCase {
    const char* name;
    float contentScale;
    std::optional<Rect> rect; // in points; the whole texture without one
    float left, right, top, bottom;
};

// A 4 × 4 pixel texture; the first texture row lies at the top of each quad.
TEST_F(ParticleTest, TextureCoordinatesComeFromTheRectangleInPixels) {
    const std::vector<TexCoordCase> cases = {
        {"whole texture", 1.0f, std::nullopt, 0.0f, 1.0f, 0.0f, 1.0f},
        {"a point at content scale 2", 2.0f, Rect(1, 0, 1, 1), 0.5f, 1.0f, 0.0f, 0.5f},
    };
    for (const TexCoordCase& row : cases) {
        SCOPED_TRACE(row.name);
        director->setContentScaleFactor(row.contentScale);
        // There are three particles but none is alive, and the coordinates are still expected on
        // every allocated quad.
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(3);
        Texture2D* texture = textureOf(Color4B::WHITE, 4, true);
        if (row.rect) {
            system->setTextureWithRect(texture, *row.rect);
        } else {
            system->setTexture(texture);
        }
        for (const V3F_C4B_T2F_Quad& quad : system->getQuads()) {
            EXPECT_EQ(quad.bl.texCoords, Tex2F(row.left, row.bottom));
            EXPECT_EQ(quad.br.texCoords, Tex2F(row.right, row.bottom));
            EXPECT_EQ(quad.tl.texCoords, Tex2F(row.left, row.top));
            EXPECT_EQ(quad.tr.texCoords, Tex2F(row.right, row.top));
        }
        // The scale is restored in each row, so later rows and tests start at 1.
        director->setContentScaleFactor(1.0f);
    }
}

TEST_F(ParticleTest, TotalParticlesShrinkInPlaceAndGrowAfresh) {
    ParticleSystemQuad* system = stillSystem(10, 1000.0f, Color4F::WHITE);
    system->update(kStep);
    ASSERT_EQ(system->getParticleCount(), 10);

    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 5);
    // Shrinking keeps the ten allocated slots and quads. Only the total goes down.
    EXPECT_EQ(system->getAllocatedParticles(), 10);
    EXPECT_EQ(system->getQuads().size(), 10u);
    // The rate follows the total over the life: 5 / 10 s = 0.5 per second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 0.5f);
    system->update(kStep); // the reset retires the ten; at half a particle a second none is born
    EXPECT_EQ(system->getParticleCount(), 0);

    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20);
    // Growing past the allocation allocates anew, and the rate becomes 20 / 10 = 2.
    EXPECT_EQ(system->getAllocatedParticles(), 20);
    EXPECT_EQ(system->getQuads().size(), 20u);
    EXPECT_EQ(system->getParticles().size(), 20u);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 2.0f);

    // Setting the total goes through the same clamp as loading from a file.
    system->setTotalParticles(limits::kMaxParticles + 1000);
    EXPECT_EQ(system->getTotalParticles(), limits::kMaxParticles);
    EXPECT_EQ(system->getQuads().size(), static_cast<std::size_t>(limits::kMaxParticles));
}

// ---- the batch node ----

TEST_F(ParticleTest, BatchNodeHoldsTheQuadsWhileJoined) {
    Texture2D* texture = textureOf(Color4B::WHITE, 2, true);
    // The batch's atlas holds 8 quads.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(texture, 8);
    ASSERT_NE(batch, nullptr);
    TextureAtlas* atlas = batch->getTextureAtlas();

    ParticleSystemQuad* tooMany = ParticleSystemQuad::createWithTotalParticles(8);
    // At atlas index 2, eight particles need slots 2 to 9, which is beyond the 8 quads. The join
    // is therefore refused and logged.
    tooMany->setAtlasIndex(2);
    test::LogCapture capture;
    tooMany->setBatchNode(batch);
    EXPECT_EQ(tooMany->getBatchNode(), nullptr);
    EXPECT_EQ(capture.count("no room"), 1);

    ParticleSystemQuad* system = stillSystem(4, 1000.0f, Color4F::WHITE);
    system->setTexture(textureOf(Color4B::WHITE, 2, true));
    // Four particles at index 2 occupy slots 2 to 5 and fit.
    system->setAtlasIndex(2);
    system->setBatchNode(batch);
    ASSERT_EQ(system->getBatchNode(), batch);
    // While joined, the system keeps no quads of its own and writes into the batch's atlas.
    EXPECT_TRUE(system->getQuads().empty());
    EXPECT_EQ(atlas->getQuads()[2].tr.texCoords, Tex2F(1, 0));

    system->setPosition(30, 40);
    system->update(kStep);
    ASSERT_EQ(system->getParticleCount(), 4);
    expectPointNear(centreOf(atlas->getQuads()[2]), Vec2(30, 40)); // the node's position is added in a batch
    system->stopSystem();
    // After the stop, the reset and a rate of 0, the next step retires all four and births none.
    system->resetSystem();
    system->setEmissionRate(0.0f);
    system->update(kStep);
    EXPECT_EQ(system->getParticleCount(), 0);
    expectPointNear(centreOf(atlas->getQuads()[2]), Vec2::ZERO); // the dead particles' quads are disabled

    system->setBatchNode(nullptr);
    EXPECT_EQ(system->getQuads().size(), 4u);
    // The system set another texture before joining, yet it ends with the batch's texture, which
    // it adopted when it joined.
    EXPECT_EQ(system->getTexture(), texture);
}

// ---- drawing ----

// Fifty opaque red particles of size 8 at the middle of the surface: one quad command, merged into a
// single draw call of six indices per particle, over a white texture.
TEST_F(ParticleTest, AllParticlesDrawInOneCall) {
    // At 10000 per second the whole capacity of 50 is born in the first step.
    ParticleSystemQuad* system = stillSystem(50, 10000.0f, Color4F::RED);
    system->setTexture(textureOf(Color4B::WHITE, 2, true));
    system->setPosition(128, 128);
    runAndDraw(sceneWith(system));
    frame();
    ASSERT_EQ(system->getParticleCount(), 50);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // Each quad takes six indices, so 50 particles give 300 vertices drawn.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 50 * 6);
    EXPECT_EQ(test::readPixel(128, 128), Color4B(255, 0, 0, 255));
    // This point is 12 pixels above the centre, beyond the particles' half-size of 4, so it shows
    // the background.
    EXPECT_EQ(test::readPixel(128, 140), Color4B(0, 0, 0, 255));
}

TEST_F(ParticleTest, NoLiveParticleNoCommand) {
    // A rate of 0 never births a particle, so the renderer gets no command and draws no batch.
    ParticleSystemQuad* system = stillSystem(5, 0.0f, Color4F::RED);
    runAndDraw(sceneWith(system));
    frame();
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(ParticleTest, DescriptionNamesTagAndCapacity) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(7);
    system->setTag(3);
    // The description shows the tag and the capacity, not the live count.
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 3, Total Particles = 7>");
}

} // namespace
} // namespace kovra
