// The class registry: registration from static initialisers, first registration wins, creation.
#include "engine/core/ObjectFactory.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

struct Made : Ref {
    explicit Made(char maker) : maker(maker) {}
    char maker;
};

Ref* makeA() {
    return new Made('A');
}
Ref* makeB() {
    return new Made('B');
}

// Registered while the program starts, as the engine's own classes are.
const ObjectFactory::TInfo registeredAtStart("ObjectFactoryTest.AtStart", &makeA);

// The maker of the object created under the name, or 0 when none was created.
char makerOf(const std::string& name) {
    Ref* object = ObjectFactory::getInstance()->createObject(name);
    if (object == nullptr) {
        return 0;
    }
    const char maker = static_cast<Made*>(object)->maker;
    object->release();
    return maker;
}

TEST(ObjectFactory, AStaticRegistrationIsUsable) {
    EXPECT_EQ(makerOf("ObjectFactoryTest.AtStart"), 'A');
}

TEST(ObjectFactory, TheFirstRegistrationOfANameStays) {
    const ObjectFactory::TInfo first("ObjectFactoryTest.Twice", &makeA);
    const ObjectFactory::TInfo second("ObjectFactoryTest.Twice", &makeB);
    EXPECT_EQ(makerOf("ObjectFactoryTest.Twice"), 'A');
}

TEST(ObjectFactory, AFunctionObjectCreatorIsUsed) {
    const ObjectFactory::TInfo info("ObjectFactoryTest.Function",
                                    [maker = 'F']() -> Ref* { return new Made(maker); });
    EXPECT_EQ(makerOf("ObjectFactoryTest.Function"), 'F');
}

TEST(ObjectFactory, AnUnknownNameGivesNullAndIsLogged) {
    test::LogCapture capture;
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("ObjectFactoryTest.Unknown"), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].find("ObjectFactoryTest.Unknown"), std::string::npos);
}

} // namespace
} // namespace kovra
