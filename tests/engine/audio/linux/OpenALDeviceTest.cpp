// The OpenAL device layer when a context cannot be made: the device it opened is closed again.
#include "engine/audio/linux/OpenALDevice.h"

#include "tests/support/LogCapture.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

namespace {

// What the wrappers below saw; they only watch unless told to refuse contexts.
bool g_refuseContexts = false;
std::vector<ALCdevice*> g_refusedDevices;
std::vector<ALCdevice*> g_closedDevices;

template <class Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// These take the place of OpenAL Soft's own functions for the whole test program and hand every
// call on to them, except the contexts a test refuses.
extern "C" ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes) {
    static const auto create = real<ALCcontext* (*)(ALCdevice*, const ALCint*)>("alcCreateContext");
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

} // namespace
} // namespace kovra
