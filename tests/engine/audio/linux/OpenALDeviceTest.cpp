// The OpenAL device layer: the contexts it asks for, and when a context cannot be made, the device it
// opened is closed again.
#include "engine/audio/linux/OpenALDevice.h"

#include "engine/audio/linux/KAStreamingPlayer.h"
#include "tests/engine/audio/linux/AudioTestSupport.h"
#include "tests/support/LogCapture.h"

#include <AL/alc.h>
#include <AL/efx.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <vector>

namespace {

// What the wrappers below saw; they only watch unless told to refuse contexts.
bool g_refuseContexts = false;
std::vector<ALCdevice*> g_refusedDevices;
std::vector<ALCdevice*> g_closedDevices;
// The attributes of every context asked for, name to value, and its device.
std::vector<std::map<ALCint, ALCint>> g_contextAttributes;
std::vector<ALCdevice*> g_contextDevices;

template <class Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// These take the place of OpenAL Soft's own functions for the whole test program and hand every
// call on to them, except the contexts a test refuses.
extern "C" ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes) {
    static const auto create = real<ALCcontext* (*)(ALCdevice*, const ALCint*)>("alcCreateContext");
    g_contextDevices.push_back(device);
    std::map<ALCint, ALCint>& asked = g_contextAttributes.emplace_back();
    for (const ALCint* pair = attributes; pair != nullptr && pair[0] != 0; pair += 2) {
        asked[pair[0]] = pair[1];
    }
    if (g_refuseContexts) {
        g_refusedDevices.push_back(device);
        return nullptr;
    }
    return create(device, attributes);
}

extern "C" ALCboolean alcCloseDevice(ALCdevice* device) {
    static const auto close = real<ALCboolean (*)(ALCdevice*)>("alcCloseDevice");
    g_closedDevices.push_back(device);
    return close(device);
}

namespace kovra {
namespace {

TEST(OpenALDevice, ADeviceWhoseContextFailsIsClosedAgain) {
    struct Case {
        const char* name;
        std::unique_ptr<OpenALDevice> (*open)();
        const char* logged;
    };
    const Case cases[] = {
        {"default output", &OpenALDevice::openDefault,
         "cannot create a context on the default output device"},
        {"loopback", [] { return OpenALDevice::openLoopback(); },
         "cannot create a context on the loopback device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_refusedDevices.clear();
        g_closedDevices.clear();
        test::LogCapture capture;
        g_refuseContexts = true;
        const std::unique_ptr<OpenALDevice> device = c.open();
        g_refuseContexts = false;
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(capture.count(c.logged), 1);
        ASSERT_EQ(g_refusedDevices.size(), 1u);
        EXPECT_EQ(g_closedDevices, g_refusedDevices);
    }
    // With contexts allowed again the same device opens, and closes with its owner.
    g_closedDevices.clear();
    EXPECT_NE(OpenALDevice::openLoopback(), nullptr);
    EXPECT_EQ(g_closedDevices.size(), 1u);
}

// The engine uses no effect sends; each send OpenAL Soft would otherwise set up for every voice of a
// context makes that context larger to allocate and clear. Each device makes its own context and the
// music's once; a player makes none.
TEST(OpenALDevice, EveryContextHasNoEffectSends) {
    g_contextAttributes.clear();
    g_contextDevices.clear();
    const std::unique_ptr<OpenALDevice> output = OpenALDevice::openDefault();
    const std::unique_ptr<OpenALDevice> loopback = OpenALDevice::openLoopback();
    ASSERT_NE(loopback, nullptr);
    test::AudioAssets assets;
    const std::string track = assets.path("music/track.aifc");
    test::writeTone(track, test::kAifcFormat, {});
    KAStreamingPlayer player(track, loopback.get());
    KAStreamingPlayer another(track, loopback.get());

    ASSERT_EQ(g_contextAttributes.size(), output != nullptr ? 4u : 2u);
    for (ALCdevice* device : g_contextDevices) {
        ALCint sends = -1;
        alcGetIntegerv(device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        EXPECT_EQ(sends, 0);
    }
    // The loopback contexts keep the render format the device needs.
    EXPECT_EQ(g_contextAttributes.back().count(ALC_FREQUENCY), 1u);
}

} // namespace
} // namespace kovra
