#pragma once
// HelpCommands: the built-in help and the button sounds, as the viewer's
// commands. The help block is the one compiled into the program, or one read
// from a file for trying a changed help source (UseBlock).
//
// Call order: construct; UseBlock any time before a document opens; OpenHelp
// at every document opening (it ends the program with exit code 4 when the
// help cannot be opened); CloseHelp before the heap is given back; then the
// viewer calls ShowHelpIndex and PlayButtonSound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/sound_effects.h"
#include "kit/help_viewer.h"
#include "kit/window_kit.h"
#include "platform/sound/speaker_unit.h"
#include "viewer/viewer_commands.h"

namespace vexo {

inline constexpr int kHelpExitCode = 4;

class HelpCommands final : public ViewerCommands {
 public:
  HelpCommands(platform::WindowKit& kit, platform::SpeakerUnit& speaker);

  // Opens `block` from now on instead of the built-in help.
  void UseBlock(std::vector<std::uint8_t> block);
  // Opens the help for a document. When the kit cannot, writes the reason as a
  // plain line and ends the program with kHelpExitCode.
  void OpenHelp();
  // The kit's result code of opening the help, without acting on it.
  int TryOpenHelp();
  void CloseHelp();
  const platform::HelpHandle& handle() const { return handle_; }
  SoundEffects& effects() { return effects_; }

  // The index, and each topic chosen from it, until the index is left.
  void ShowHelpIndex(Viewer& viewer) override;
  void PlayButtonSound(Viewer& viewer, const Button& button) override;

 private:
  platform::WindowKit& kit_;
  SoundEffects effects_;
  std::optional<std::vector<std::uint8_t>> block_;  // in place of the built-in one
  platform::HelpHandle handle_;
};

// The bytes of a help block file; nothing (and the reason in `error`) when
// it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadHelpBlockFile(const std::string& path,
                                                           std::string& error);

}  // namespace vexo
