#include "core/control/ControlCommand.hpp"

#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ControlCommand, SceneNamesAndNumbers)
{
    const std::pair<const char*, std::optional<Scene>> cases[] = {
        {"predigt", Scene::predigt},
        {" Lied \n", Scene::lied},
        {"FÜRBITTEN", Scene::fuerbitten},
        {"Fuerbitten", Scene::fuerbitten},
        {"5", Scene::lied},
        {"+1", Scene::predigt},
        {"0", Scene::pause},
        {"7", Scene::pause},
        {"8", std::nullopt},
        {"-1", std::nullopt},
        {"pausen", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ControlCommand::scene(std::string_view(name)), expected) << name;
    EXPECT_EQ(ControlCommand::integer("-12"), -12);
    EXPECT_EQ(ControlCommand::integer(" 1"), std::nullopt);
    EXPECT_EQ(ControlCommand::integer("+"), std::nullopt);
}

TEST(ControlError, MessagesOfTheKinds)
{
    EXPECT_EQ(ControlError::unknownCommand("").message(), "leerer Befehl");
    EXPECT_EQ(ControlError::unknownCommand("tanz").message(), "unbekannter Befehl tanz");
    EXPECT_EQ(ControlError::badArgument("RossTalk ist aus").message(), "RossTalk ist aus");
    EXPECT_EQ(ControlError::unsupported("voice").message(), "voice wird noch nicht unterstützt");
    EXPECT_STREQ(ControlError::unsupported("voice").what(), "voice wird noch nicht unterstützt");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
