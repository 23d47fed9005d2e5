/*
 * Pins the machine identifier to the first twelve hex digits of a SHA-256 over the device id text,
 * and checks that the form without arguments gives the same result for this machine's own id.
 */
#include "managers/QXVMachineInfo.h"

#include <gtest/gtest.h>

#include <regex>

TEST(MachineIdentifier, IsTheStartOfTheSha256OfTheDeviceId)
{
    EXPECT_EQ(machineIdentifierFromDeviceId(""), "e3b0c44298fc");
    EXPECT_EQ(machineIdentifierFromDeviceId("0"), "5feceb66ffc8");
    EXPECT_NE(machineIdentifierFromDeviceId("board-1"), machineIdentifierFromDeviceId("board-2"));
}

TEST(MachineIdentifier, ThisMachinesIdentifierIsTwelveLowerCaseHexDigitsAndStable)
{
    const auto id = getMachineIdentifier();
    EXPECT_TRUE(std::regex_match(id.toStdString(), std::regex("[0-9a-f]{12}"))) << id;
    EXPECT_EQ(getMachineIdentifier(), id);
    EXPECT_EQ(id, machineIdentifierFromDeviceId(getDeviceIdText()));
}
