#pragma once
// A vexo program on the headless console, in a temporary working directory
// that holds the test's "Topics.Doc" and documents.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/clock.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "shell/shell.h"

namespace vexo::test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    stack_.RecordBase();
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  // The shell over a heap of `heapBytes`.
  Shell& MakeShell(std::size_t heapBytes = 1u << 20) {
    shell_.reset();  // the old shell goes before the heap it stands on
    heap_ = std::make_unique<platform::Heap>(heapBytes);
    shell_ = std::make_unique<Shell>(machine_, *heap_, stack_, clock_, speaker_);
    return *shell_;
  }
  const platform::TextScreen& screen() const { return machine_.screen(); }
  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
  platform::HeadlessConsole console_;
  platform::Machine machine_{console_};
  platform::StackMeter stack_;
  platform::FixedCalendarClock clock_{platform::CalendarTime{}};
  platform::SilentSpeaker speaker_;
  std::unique_ptr<platform::Heap> heap_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vexo::test
