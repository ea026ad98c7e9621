#pragma once
// A temporary working directory for the author tools' tests, with the
// program's readers resolving names in it as they do in the user's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vexo::test {

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-tools-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  // Everything written to `f` (a tmpfile), which is closed.
  static std::string Drain(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::filesystem::path Source(const std::string& relative) {
    return std::filesystem::path(VEXO_SOURCE_DIR) / relative;
  }
  // Copies files of the source tree into the working directory.
  void CopyIn(const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* n : names) std::filesystem::copy_file(Source(folder) / n, dir_ / n);
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace vexo::test
