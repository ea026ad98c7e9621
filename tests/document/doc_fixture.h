#pragma once
// Shared by the document tests: a fresh temporary directory for fixture files,
// removed afterwards, and a heap of the size a test asks for.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/recording_boxes.h"
#include "platform/memory/heap.h"

namespace vexo::test {

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexo-document-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes `content` byte for byte and gives the file's full name.
  std::string Write(const std::string& name, const std::string& content) {
    std::filesystem::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string Name(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  RecordingBoxes boxes_;
};

}  // namespace vexo::test
