/*
 * Moves the whole process into a new directory before each test and back afterwards, so relative
 * names given to the helpers land there.
 */
#pragma once
// A fixture that runs each test in a fresh temporary directory and leaves
// no kept file failure behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/dos/files.h"

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/parrotone-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    ioResult();
  }
  void TearDown() override {
    ioResult();
    // Leaves the directory before deleting it, so the process is not left with a current directory
    // that is gone.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  static void writeFile(const std::string& name, const std::string& content, int mode = 0644) {
    std::ofstream(name, std::ios::binary) << content;
    // Set after the file is written and closed, so a read-only mode such as 0444 works and the
    // umask has no say.
    chmod(name.c_str(), mode);
  }
  static std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  std::string dir_;

 private:
  std::filesystem::path previous_;
};
