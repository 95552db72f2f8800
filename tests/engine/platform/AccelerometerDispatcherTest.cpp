// Motion input: the orientation table, injected readings, enabling, and delivery on the main thread.
#include "engine/platform/AccelerometerDispatcher.h"

#include "engine/platform/Device.h"
#include "engine/platform/GameController.h"
#include "engine/platform/MotionSensor.h"
#include "engine/platform/linux/SdlMotionSensor.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace kovra {
namespace {

// Each test gets the shared dispatcher with a sink that records every reading and the thread it
// arrived on. TearDown destroys the instance, so the enabled state, pending readings, sensor and
// orientation do not carry into the next test.
class AccelerometerDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher->setSink([this](const Acceleration& reading) {
            delivered.push_back(reading);
            deliveredOn.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override { KVAccelerometerDispatcher::destroyInstance(); }

    // Members are initialised in declaration order, so the capture exists before the dispatcher is
    // fetched and sees anything logged while it is created.
    test::LogCapture capture;
    KVAccelerometerDispatcher* dispatcher = KVAccelerometerDispatcher::sharedAccelerometerDispatcher();
    std::vector<Acceleration> delivered;
    std::vector<std::thread::id> deliveredOn;
};

// With (x, y) = (0.5, 0.2): Portrait keeps both. Upside down negates both. LandscapeRight gives
// (−y, x) = (−0.2, 0.5). LandscapeLeft gives (y, −x) = (0.2, −0.5). z and the timestamp are never
// touched.
TEST(AccelerometerOrientationTest, ReadingsTurnWithTheInterface) {
    struct Case {
        InterfaceOrientation orientation;
        double x;
        double y;
    };
    const Case cases[] = {
        {InterfaceOrientation::Portrait, 0.5, 0.2},
        {InterfaceOrientation::PortraitUpsideDown, -0.5, -0.2},
        {InterfaceOrientation::LandscapeRight, -0.2, 0.5},
        {InterfaceOrientation::LandscapeLeft, 0.2, -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        Acceleration reading(0.5, 0.2, -1.0, 3.0);
        ASSERT_TRUE(adjustToInterfaceOrientation(reading, static_cast<int>(c.orientation)));
        EXPECT_DOUBLE_EQ(reading.x, c.x);
        EXPECT_DOUBLE_EQ(reading.y, c.y);
        EXPECT_DOUBLE_EQ(reading.z, -1.0);
        EXPECT_DOUBLE_EQ(reading.timestamp, 3.0);
    }
    test::LogCapture capture;
    Acceleration reading(0.5, 0.2, -1.0, 0.0);
    // 7 is none of the four orientations, so the reading is refused and one line is logged.
    EXPECT_FALSE(adjustToInterfaceOrientation(reading, 7));
    EXPECT_EQ(capture.count("unknow orientation"), 1);
}

TEST_F(AccelerometerDispatcherTest, InjectedReadingsArriveTurnedOnTheDeliveringThread) {
    Device::setAccelerometerEnabled(true);
    // LandscapeLeft is the starting orientation, so the reading (0.5, 0.2) is expected back as
    // (0.2, −0.5).
    EXPECT_EQ(dispatcher->getInterfaceOrientation(), static_cast<int>(InterfaceOrientation::LandscapeLeft));
    std::thread injector([this] { dispatcher->injectReading(0.5, 0.2, -1.0, 1.5); });
    injector.join();
    // A reading injected from another thread is only queued; the sink runs later, inside
    // deliverPending, on the thread that calls it.
    EXPECT_TRUE(delivered.empty());
    dispatcher->deliverPending();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_DOUBLE_EQ(delivered[0].x, 0.2);
    EXPECT_DOUBLE_EQ(delivered[0].y, -0.5);
    EXPECT_DOUBLE_EQ(delivered[0].timestamp, 1.5);
    EXPECT_EQ(deliveredOn[0], std::this_thread::get_id());
}

TEST_F(AccelerometerDispatcherTest, ReadingsCountOnlyWhileEnabledAndAreBounded) {
    // The accelerometer starts disabled, so this reading is dropped rather than queued.
    dispatcher->injectReading(1, 0, 0, 0);
    dispatcher->deliverPending();
    EXPECT_TRUE(delivered.empty());

    dispatcher->setAccelerometerEnabled(true);
    // Injects kMaxPendingReadings + 3 readings stamped 0, 1, 2 and so on. Only kMaxPendingReadings
    // are delivered, and the first one is stamped 3, so the three oldest are the ones discarded.
    for (std::size_t i = 0; i < KVAccelerometerDispatcher::kMaxPendingReadings + 3; ++i) {
        dispatcher->injectReading(0, 0, 0, static_cast<double>(i));
    }
    dispatcher->deliverPending();
    ASSERT_EQ(delivered.size(), KVAccelerometerDispatcher::kMaxPendingReadings);
    EXPECT_DOUBLE_EQ(delivered.front().timestamp, 3.0);

    dispatcher->injectReading(0, 0, 0, 99);
    // Disabling clears the queue, so the reading stamped 99 is not delivered after enabling again.
    dispatcher->setAccelerometerEnabled(false);
    dispatcher->setAccelerometerEnabled(true);
    delivered.clear();
    dispatcher->deliverPending();
    EXPECT_TRUE(delivered.empty());
}

// A sensor whose readings the test sets.
class ScriptedSensor : public MotionSensor {
public:
    // Records each interval the sensor is started with and always reports success.
    bool start(double interval) override {
        starts.push_back(interval);
        return true;
    }
    void stop() override { ++stops; }
    // Hands out the scripted reading once per time hasReading is set, so each one is delivered
    // exactly once.
    bool read(Acceleration& reading) override {
        if (!hasReading) {
            return false;
        }
        reading = next;
        hasReading = false;
        return true;
    }

    std::vector<double> starts;
    int stops = 0;
    bool hasReading = false;
    Acceleration next;
};

TEST_F(AccelerometerDispatcherTest, ASensorRunsBetweenEnableAndDisableAtTheInterval) {
    // Without a sensor the accelerometer is reported unavailable; installing one through the
    // dispatcher makes Device report it available.
    EXPECT_FALSE(Device::isAccelerometerAvailable());
    auto owned = std::make_unique<ScriptedSensor>();
    ScriptedSensor* sensor = owned.get();
    dispatcher->setSensor(std::move(owned));
    EXPECT_TRUE(Device::isAccelerometerAvailable());

    Device::setAccelerometerInterval(0.5f);
    Device::setAccelerometerEnabled(true);
    // Enabling starts the sensor with the interval set beforehand.
    ASSERT_EQ(sensor->starts, std::vector<double>{0.5});
    // Portrait leaves the axes as they are, so y arrives as 0.2.
    dispatcher->setInterfaceOrientation(static_cast<int>(InterfaceOrientation::Portrait));
    sensor->next = Acceleration(0.1, 0.2, 0.3, 4.0);
    sensor->hasReading = true;
    dispatcher->deliverPending();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_DOUBLE_EQ(delivered[0].y, 0.2);

    // Zero, a negative value and infinity are each refused with one log line, and the interval
    // stays 0.5.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
        dispatcher->setAccelerometerInterval(bad);
    }
    EXPECT_DOUBLE_EQ(dispatcher->getAccelerometerInterval(), 0.5);
    EXPECT_EQ(capture.count("refused the interval"), 3);
    Device::setAccelerometerEnabled(false);
    EXPECT_EQ(sensor->stops, 1);
}

TEST(SdlMotionSensorTest, AMachineWithoutAnAccelerometerHasNoSensor) {
    test::LogCapture capture;
    // This machine's answer may be either; without one the result is null and said once.
    if (openSdlMotionSensor() == nullptr) {
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

TEST(GameControllerTest, TheRemnantsHoldTheirValuesAndForwardNotices) {
    EXPECT_EQ(EventListenerController::LISTENER_ID, "__kv_controller");
    EXPECT_TRUE(Controller::s_allController.empty());
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    // This notice comes before any observer is registered, so it is not counted below.
    handler->onControllerConnected(nullptr);
    int connected = 0;
    int disconnected = 0;
    handler->observerConnection([&connected](Controller*) { ++connected; },
                                [&disconnected](Controller*) { ++disconnected; });
    handler->onControllerConnected(nullptr);
    handler->onControllerDisconnected(nullptr);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(disconnected, 1);
    // The observers capture local counters by reference, so the handler is destroyed before those
    // counters go out of scope.
    GCControllerConnectionEventHandler::destroyInstance();
}

} // namespace
} // namespace kovra
