// openWindow refuses SDL's video drivers that show nothing, also when the user names them. A program
// of its own: the other window tests share a window opened before their first test, and a second
// open fails for that reason alone. Needs no display.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(WindowDriver, DriversThatShowNothingAreRefusedByName)
{
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    for (const std::string driver : {"dummy", "offscreen"}) {
        SCOPED_TRACE("SDL_VIDEODRIVER=" + driver);
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        EXPECT_EQ(openWindow(1024, 768, 32), 1);
        const std::string why = windowError();
        EXPECT_EQ(why.rfind("cannot open a window: ", 0), 0U) << why;
        EXPECT_NE(why.find("\"" + driver + "\""), std::string::npos) << "the driver is not named: " << why;
    }
    if (saved)
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
