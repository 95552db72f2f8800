// Frame times of particle systems on the headless EGL surface: 32 gravity-mode systems of 200
// particles each, updated and drawn by the director's frame. Prints one line; --tiny runs a small
// scene for a few frames.
#include "bench/HeadlessSurface.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/platform/GLFunctions.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/linux/Allocator.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kovra {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTextureSide = 8;
// 16667 µs is one frame at 60 Hz.
constexpr auto kFrameStep = std::chrono::microseconds(16667);

struct Settings {
    int systems;
    int particlesPerSystem;
    // Warm-up frames run in full but are neither timed nor counted.
    int warmUpFrames;
    int timedFrames;
};

// An 8 × 8 white disc with a soft edge, premultiplied.
Texture2D* makeTexture() {
    std::vector<unsigned char> texels;
    // For side 8, middle is 3.5. A corner texel gets distance √2 ≈ 1.41, so alpha 0. Texel (3,3)
    // gets about 0.20, so alpha 203.
    const float middle = (kTextureSide - 1) / 2.0f;
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const float distance = std::hypot(x - middle, y - middle) / middle;
            const auto alpha = static_cast<unsigned char>(255.0f * std::clamp(1.0f - distance, 0.0f, 1.0f));
            // All four channels equal alpha, which makes white premultiplied by its own coverage.
            texels.insert(texels.end(), {alpha, alpha, alpha, alpha});
        }
    }
    auto* texture = new Texture2D();
    // The data size is 8 × 8 × 4 = 256 bytes.
    texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                          Texture2D::PixelFormat::RGBA8888, kTextureSide, kTextureSide,
                          Size(kTextureSide, kTextureSide));
    texture->autorelease();
    return texture;
}

// A fountain that fills to its capacity within a few frames and keeps it full: particles live 1 to 2
// seconds and are replaced as they die.
ParticleSystemQuad* makeFountain(int particles, Texture2D* texture, const Vec2& at) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(particles);
    system->setTexture(texture);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setLife(1.5f);
    system->setLifeVar(0.5f);
    // At ten times capacity per second, 200 particles come out at 2000 a second and fill the
    // system in 0.1 s, about six frames.
    system->setEmissionRate(static_cast<float>(particles) * 10.0f);
    system->setAngle(90.0f);
    system->setAngleVar(30.0f);
    system->setSpeed(150.0f);
    system->setSpeedVar(40.0f);
    system->setGravity(Vec2(0.0f, -120.0f));
    system->setRadialAccel(5.0f);
    system->setTangentialAccel(10.0f);
    system->setStartSize(12.0f);
    system->setStartSizeVar(4.0f);
    system->setEndSize(4.0f);
    system->setStartColor(Color4F(1.0f, 0.6f, 0.2f, 1.0f));
    system->setStartColorVar(Color4F(0.0f, 0.2f, 0.2f, 0.0f));
    system->setEndColor(Color4F(0.8f, 0.1f, 0.1f, 0.0f));
    system->setStartSpinVar(90.0f);
    system->setPosition(at);
    return system;
}

// The vector is taken by value because nth_element reorders it. With an even count the upper
// middle is used: of 40 times, the one at index 20.
double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Waits for the frame's pixels, as presenting would.
void finishFrame() {
    GLubyte pixel[4];
    // Reading back a pixel makes GL finish the queued drawing first, so the timed span includes
    // the GPU's work.
    KV_GL(ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel));
}

int run(const Settings& settings) {
    auto surface = bench::createHeadlessSurface(kWidth, kHeight, "ParticleTiming");
    if (surface == nullptr) {
        return 1;
    }
    Director* director = Director::getInstance();
    // The director reads this fake clock, so every frame advances exactly one step however long it
    // really took. The captured `now` stays in scope until run returns.
    auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(1));
    director->setClock([&now] { return now; });
    director->setOpenGLView(GLViewImpl::createWithSurface(std::move(surface)));

    Texture2D* texture = makeTexture();
    Scene* scene = Scene::create();
    std::vector<ParticleSystemQuad*> systems;
    for (int i = 0; i < settings.systems; ++i) {
        // The systems sit in 8 columns 128 apart from x = 64, with rows 160 apart from y = 96. For
        // 32 systems the last row is at y = 576, inside the 768-high surface.
        const Vec2 at(64.0f + static_cast<float>((i % 8) * 128), 96.0f + static_cast<float>((i / 8) * 160));
        systems.push_back(makeFountain(settings.particlesPerSystem, texture, at));
        scene->addChild(systems.back());
    }
    director->runWithScene(scene);

    std::vector<double> times;
    long liveParticles = 0;
    for (int f = 0; f < settings.warmUpFrames + settings.timedFrames; ++f) {
        now += kFrameStep;
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop();
        finishFrame();
        const auto end = std::chrono::steady_clock::now();
        if (f >= settings.warmUpFrames) {
            // Only the director's frame plus the pixel wait is timed, not the clock step.
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            for (const ParticleSystemQuad* system : systems) {
                liveParticles += system->getParticleCount();
            }
        }
    }
    // This is the mean number of live particles per timed frame, summed over all systems.
    const double averageLive = static_cast<double>(liveParticles) / settings.timedFrames;
    std::printf("systems=%d particles_per_system=%d live_particles=%.0f frame_ms=%.3f draw_calls=%zd\n",
                settings.systems, settings.particlesPerSystem, averageLive, median(times),
                director->getRenderer()->getDrawnBatches());
    std::fflush(stdout);
    director->end();
    director->mainLoop();
    // This frees the objects autoreleased outside any frame, such as the texture and the systems.
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

} // namespace
} // namespace kovra

int main(int argc, char** argv) {
    kovra::tuneAllocatorForFrames();
    // Only an exact first argument selects the small run.
    const bool tiny = argc > 1 && std::strcmp(argv[1], "--tiny") == 0;
    // The small run uses 4 systems of 20 particles, 2 warm-up frames and 3 timed frames. The full
    // run uses 32 of 200, with 20 and 40.
    const kovra::Settings settings = tiny ? kovra::Settings{4, 20, 2, 3} : kovra::Settings{32, 200, 20, 40};
    return kovra::run(settings);
}
