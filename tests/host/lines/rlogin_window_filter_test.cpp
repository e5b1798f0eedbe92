/*
 * Feeds bytes one at a time through the filter and checks that the 12-byte window-size messages
 * vanish while other data passes unchanged.
 */
#include "host/lines/rlogin_window_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The filter comes by reference and keeps its state between calls. One byte may release several
// that were held back as a possible message start.
std::string filtered(RloginWindowFilter& filter, const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    uint8_t data[RloginWindowFilter::kMaxOutput];
    const int n = filter.feed(static_cast<uint8_t>(c), data);
    out.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  }
  return out;
}

// The explicit length is needed because the message contains zero bytes.
const std::string kWindow = std::string("\xFF\xFFss\x00\x19\x00\x50\x00\x00\x00\x00", 12);  // 25 rows, 80 columns

TEST(RloginWindowFilter, WindowSizesGoAndEveryOtherByteStays) {
  struct Case {
    std::string sent, data;
  } cases[] = {
      {"12" + kWindow + "34", "1234"},
      {kWindow + kWindow + "\r", "\r"},
      {std::string("\xFF\xFF\xFFss", 5) + std::string(8, 'w') + "x", "\xFFx"},  // a data 0xFF before one
      {"a\xFF" "b", "a\xFF" "b"},
      {"\xFF\xFFsx", "\xFF\xFFsx"},
      {"\xFF\xFF" "a", "\xFF\xFF" "a"},
      {std::string("\xFF\xFFs\xFF\xFFss", 7) + std::string(8, '\xFF') + "5", "\xFF\xFFs5"},
  };
  for (const Case& c : cases) {
    RloginWindowFilter filter;
    EXPECT_EQ(filtered(filter, c.sent), c.data);
  }
}

TEST(RloginWindowFilter, AWindowSizeSplitAcrossReadsStillGoes) {
  RloginWindowFilter filter;
  std::string out;
  // Cuts the 12 bytes into pieces of 5, 5 and 2.
  for (size_t cut = 0; cut < kWindow.size(); cut += 5) out += filtered(filter, kWindow.substr(cut, 5));
  EXPECT_EQ(out + filtered(filter, "7"), "7");
}

}  // namespace
