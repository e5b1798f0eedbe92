// What a door maps: the terminfo library only when its console is a
// terminal, as most doors of a busy BBS run without one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "play_game.h"
#include "support/league_net.h"
#include "support/loopback_door.h"

namespace {

namespace fs = std::filesystem;

TEST(DoorMemory, TerminfoIsMappedOnlyForATerminalConsole) {
  for (const bool withTerminal : {false, true}) {
    SCOPED_TRACE(withTerminal ? "a terminal console" : "no console");
    const fs::path dir = makeNodeDir("maps");
    ASSERT_FALSE(dir.empty());
    LoopbackDoor door;
    ASSERT_TRUE(door.start(dir.string(), {"door.cfg"}, "", withTerminal));
    ASSERT_TRUE(door.waitFor("pause", 20000));
    const std::string maps = fileText("/proc/" + std::to_string(door.pid()) + "/maps");
    EXPECT_NE(maps.find("libc.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libtinfo") != std::string::npos, withTerminal) << maps;
    door.hangUp();
    EXPECT_EQ(door.waitExit(20000), 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

}  // namespace
