// Acceleration events end to end: a reading injected from another thread reaches a layer's listener
// in the next frame, turned to the landscape interface.
#include "engine/core/EventAcceleration.h"
#include "engine/platform/AccelerometerDispatcher.h"
#include "engine/scene/Layer.h"
#include "tests/engine/scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kovra {
namespace {

// Records the readings its accelerometer switch lets through.
class TiltLayer : public Layer {
public:
    // The new layer is initialised, then autoreleased, so the caller gets a pointer it does not
    // own and the scene from show() keeps it alive.
    static TiltLayer* create() {
        auto* layer = new TiltLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    // Each delivered reading is copied with the id of the thread that ran the listener, so the
    // test can check both the turned values and the thread of delivery.
    void onAcceleration(Acceleration* acceleration, Event*) override {
        readings.push_back(*acceleration);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<Acceleration> readings;
    std::vector<std::thread::id> threads;
};

class AccelerationEventTest : public test::SceneFixture {
protected:
    void TearDown() override {
        SceneFixture::TearDown();
        // The fixture is torn down first, then the dispatcher singleton is destroyed, so each test
        // gets a fresh dispatcher instance.
        KVAccelerometerDispatcher::destroyInstance();
    }
};

TEST_F(AccelerationEventTest, AnInjectedReadingReachesTheLayerInTheNextFrame) {
    TiltLayer* layer = TiltLayer::create();
    show(layer);
    layer->setAccelerometerEnabled(true);
    std::thread sensor([] {
        KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->injectReading(0.5, 0.2, -1.0, 2.0);
    });
    sensor.join();
    // The sensor thread has finished, yet nothing has arrived: injection does not call the
    // listener, and delivery waits for frame().
    EXPECT_TRUE(layer->readings.empty());
    frame();
    ASSERT_EQ(layer->readings.size(), 1u);
    // The turn to the landscape interface shows in the numbers: injected x 0.5 and y 0.2 arrive as
    // x 0.2 and y -0.5, while z stays -1.0.
    EXPECT_DOUBLE_EQ(layer->readings[0].x, 0.2);
    EXPECT_DOUBLE_EQ(layer->readings[0].y, -0.5);
    EXPECT_DOUBLE_EQ(layer->readings[0].z, -1.0);
    // The listener ran on the thread that called frame(), not on the sensor thread.
    EXPECT_EQ(layer->threads[0], std::this_thread::get_id());

    layer->setAccelerometerEnabled(false);
    // With the switch off, a reading injected and followed by a frame adds nothing, so the count
    // stays at 1.
    KVAccelerometerDispatcher::sharedAccelerometerDispatcher()->injectReading(0.5, 0.2, -1.0, 3.0);
    frame();
    EXPECT_EQ(layer->readings.size(), 1u);
}

} // namespace
} // namespace kovra
