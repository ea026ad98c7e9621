#pragma once
// vexo on the headless console with a recording speaker, in a temporary
// working directory; each scripted event's screen is kept as a snapshot.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "shell/shell.h"

namespace vexo::test {

class HelpRig : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-help-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    stack_.RecordBase();
    console_.OnEvent([this](const platform::TextScreen& s) { snaps.push_back(s); });
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  Shell& MakeShell(std::size_t heapBytes = 1u << 20) {
    shell_.reset();
    heap_ = std::make_unique<platform::Heap>(heapBytes);
    shell_ = std::make_unique<Shell>(machine_, *heap_, stack_, clock_, speaker_);
    return *shell_;
  }
  // Opens `text` as a document and runs it until its main window closes.
  void RunDocument(const std::string& text) {
    std::ofstream(dir_ / "T.DOC", std::ios::binary) << text;
    if (!shell_) MakeShell();
    shell_->Run("T.DOC");
  }
  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PushF(int n) {
    console_.PushKey(platform::KeyWord{0, static_cast<std::uint8_t>(platform::scan::kF1 + n - 1)});
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
  platform::HeadlessConsole console_;
  platform::Machine machine_{console_};
  platform::StackMeter stack_;
  platform::FixedCalendarClock clock_{platform::CalendarTime{}};
  platform::RecordingSpeaker speaker_{console_};
  std::unique_ptr<platform::Heap> heap_;
  std::unique_ptr<Shell> shell_;
  std::vector<platform::TextScreen> snaps;  // the screen shown as each event was taken
};

}  // namespace vexo::test
