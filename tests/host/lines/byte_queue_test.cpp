#include <gtest/gtest.h>

#include <string>

#include "host/lines/byte_queue.h"

namespace {

template <int N>
std::string drain(ByteQueue<N>& queue) {
  std::string bytes;
  while (!queue.empty()) bytes += static_cast<char>(queue.pop());
  return bytes;
}

// Bytes come out in order across the end of the storage, a full queue
// refuses more, and a queue emptied by either pop or drop starts again at
// the front of its storage, which keeps a quiet queue on its first page.
TEST(ByteQueue, KeepsOrderAcrossTheEndAndRestartsAtTheFrontWhenEmptied) {
  ByteQueue<4> queue;
  const uint8_t* start = queue.front();
  for (uint8_t b : {'a', 'b', 'c'}) ASSERT_TRUE(queue.push(b));
  queue.drop(2);
  for (uint8_t b : {'d', 'e', 'f'}) ASSERT_TRUE(queue.push(b));
  EXPECT_FALSE(queue.push('g'));
  EXPECT_EQ(queue.frontRun(), 2);  // "cd" before the end, "ef" after it
  EXPECT_EQ(drain(queue), "cdef");
  EXPECT_EQ(queue.front(), start);

  for (uint8_t b : {'x', 'y'}) ASSERT_TRUE(queue.push(b));
  queue.drop(2);
  EXPECT_EQ(queue.front(), start);
  ASSERT_TRUE(queue.push('z'));
  EXPECT_EQ(queue.frontRun(), 1);
  EXPECT_EQ(drain(queue), "z");
}

}  // namespace
