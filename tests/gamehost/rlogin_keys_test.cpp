/*
 * Writes small key files into a temporary directory and checks what RloginKeys makes of them.
 * load() answers with an empty string on success and otherwise with the reason; accepts() then
 * judges a tag and secret against the loaded lines.
 */
#include "gamehost/rlogin_keys.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

using RloginKeysTest = TempDirTest;

TEST_F(RloginKeysTest, EachTagTakesOnlyItsOwnSecret) {
  // Mode 0600 matters as much as the text, since load() refuses looser permissions. The text mixes
  // a comment, a CR LF end, an empty line and extra blanks, none of which may become part of a tag
  // or secret.
  writeFile("keys", "# the BBSes that link in\nHPB s3cret-one\r\n\n  ABC   two\n", 0600);
  RloginKeys keys;
  ASSERT_EQ(keys.load("keys"), "");
  struct Case {
    const char* tag;
    const char* secret;
    bool accepted;
  } cases[] = {
      {"HPB", "s3cret-one", true}, {"ABC", "two", true},       {"HPB", "two", false},
      {"HPB", "s3cret-on", false}, {"HPB", "s3cret-one ", false}, {"HPB", "", false},
      {"XYZ", "two", false},       {"hpb", "s3cret-one", false},
  };
  for (const Case& c : cases) EXPECT_EQ(keys.accepts(c.tag, c.secret), c.accepted) << c.tag << " " << c.secret;
}

TEST_F(RloginKeysTest, AFileOthersCanReadOrAWrongLineIsRefusedWithoutShowingASecret) {
  struct Case {
    const char* text;
    int mode;
    const char* error;
  } cases[] = {
      {"HPB hidden-secret\n", 0644, "keys: others than its owner may read or write it (chmod 600 it)"},
      {"HPB hidden-secret\n", 0620, "keys: others than its owner may read or write it (chmod 600 it)"},
      {"HPB hidden-secret extra\n", 0600, "keys, line 1: expected TAG SECRET (printable, without blanks or brackets)"},
      {"HPB\n", 0600, "keys, line 1: expected TAG SECRET (printable, without blanks or brackets)"},
      {"HPB hidden-secret\nHPB hidden-secret2\n", 0600, "keys, line 2: tag HPB is named twice"},
      {"# nothing\n", 0600, "keys: no TAG SECRET line"},
  };
  for (const Case& c : cases) {
    writeFile("keys", c.text, c.mode);
    RloginKeys keys;
    const std::string error = keys.load("keys");
    EXPECT_EQ(error, c.error) << c.text;
    // Both secrets of the duplicate case begin with this text, so one search covers either leaking
    // into the message.
    EXPECT_EQ(error.find("hidden-secret"), std::string::npos);
  }
  RloginKeys missing;
  EXPECT_NE(missing.load("absent"), "");
}

}  // namespace
