// The tests' main: in-process tests use the emulated PC on the real
// machine, as the door does; a scenario's child installs the virtual PC.
#include <gtest/gtest.h>

#include "host/real_backend.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  installRealBackend();
  return RUN_ALL_TESTS();
}
