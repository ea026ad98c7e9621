/*
 * Opens the help block, runs the index and topic windows over it, and passes button sounds to the
 * sound effects. Opening fills the one handle that the index loop and closing then use, so the
 * help must be open before the index is shown. A block read from a file reaches the kit only if it
 * is handed over before the opening. An opening that fails is reported and ends the program, while
 * a block file that cannot be read is reported to the caller through a string.
 */
#include "commands/help_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/help/help_data.h"
#include "platform/process.h"
#include "platform/unique_fd.h"
#include "support/strings.h"
#include "viewer/buttons.h"

namespace vexo {
namespace {

// Where the help windows stand, and their colours.
constexpr int kTopicLeft = 3, kTopicTop = 3, kTopicBottom = 22, kIndexColumnsAllowed = 2;
constexpr int kIndexLeft = 5, kIndexTop = 5, kIndexBottom = 20, kIndexColumns = 1;
constexpr platform::HelpColours kHelpColours{0x3B, 0x31, 0x3F, 0x4F, 0x0E, 0x3B, 0x3E, 0x3F};

constexpr const char* kNoSpaceForHelp = "Insufficient space available for help system.";
constexpr const char* kHelpInitError = "Help initialization error ";

// Help block files are small; anything larger is not one.
constexpr std::size_t kMaxBlockFile = 1u << 20;

}  // namespace

HelpCommands::HelpCommands(platform::WindowKit& kit, platform::SpeakerUnit& speaker)
    : kit_(kit), effects_(speaker, kit.machine()) {}

void HelpCommands::UseBlock(std::vector<std::uint8_t> block) { block_ = std::move(block); }

int HelpCommands::TryOpenHelp() {
  // Whether a block was set decides here, not its size: an empty one still replaces the built-in
  // help. The span only borrows the bytes.
  std::span<const std::uint8_t> data =
      block_ ? std::span<const std::uint8_t>(*block_) : std::span(HelpData, HelpDataSize);
  return platform::OpenHelp(kit_, data, kTopicLeft, kTopicTop, kTopicBottom, kIndexColumnsAllowed,
                            kHelpColours, handle_);
}

void HelpCommands::OpenHelp() {
  int code = TryOpenHelp();
  if (code == platform::kHelpOpened) return;
  // Lack of memory has its own sentence; other failure codes are shown as a number after the
  // general text.
  const std::string line = code == platform::kHelpNoMemory
                               ? std::string(kNoSpaceForHelp)
                               : std::string(kHelpInitError) + std::string(IntToText(code).view());
  platform::WritePlainLine(line);
  // Like every other bad ending, the reason also stands on the standard error
  // when that is not where the line just went.
  platform::WriteErrorLineIfApart("vexo: " + line);
  platform::EndProgram(kHelpExitCode);
}

void HelpCommands::CloseHelp() { platform::CloseHelp(handle_); }

void HelpCommands::ShowHelpIndex(Viewer&) {
  platform::Machine& machine = kit_.machine();
  if (machine.MousePresent()) machine.HideMouse();
  // Leaving a topic leads back to the index; only topic 0 from the index ends the loop.
  for (;;) {
    int topic =
        platform::PickHelpTopic(kit_, handle_, kIndexLeft, kIndexTop, kIndexBottom, kIndexColumns);
    if (topic == 0) break;
    platform::ShowHelpTopic(kit_, handle_, topic);
  }
  if (machine.MousePresent()) machine.ShowMouse();
}

void HelpCommands::PlayButtonSound(Viewer&, const Button& button) { effects_.Play(button.sound); }

std::optional<std::vector<std::uint8_t>> ReadHelpBlockFile(const std::string& path,
                                                           std::string& error) {
  // Not blocking on open: a named pipe nobody writes would hold the start up.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    error = "cannot read the help block " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // Checks the open descriptor rather than the path, so the file examined is the one read below.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "the help block " + path + " is not a file";
    return std::nullopt;
  }
  // A file of exactly 1048576 bytes still passes; one byte more is refused.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxBlockFile) {
    error = "the help block " + path + " is too large to be one";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // One read may deliver less than asked for, so reading goes on from `done`; an interrupted call
  // is simply repeated.
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read the help block " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  // If the file shrank after its size was taken, the unread tail is cut off: 1000 bytes expected
  // and 600 read leave 600. An empty file gives an empty vector, not a failure.
  bytes.resize(done);
  return bytes;
}

}  // namespace vexo
