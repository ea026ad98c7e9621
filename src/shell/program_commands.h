#pragma once
// ProgramCommands: the one ViewerCommands the shell gives the viewer. Each
// command goes to the subsystem that owns it; a subsystem that is not set
// leaves its commands without effect.
//
//   search  : the string, pattern and word searches, the topic search, the
//             searches of all topics and of the library, and the similarity
//             index dialog
//   output  : the status window, export and the command menu
//   help    : the help index and the button sounds
//
// Call order: set the subsystems (any time before a document opens), then
// hand the object to Viewer::SetCommands. Not owned: the subsystems outlive it.

#include "viewer/viewer_commands.h"

namespace vexo {

class ProgramCommands final : public ViewerCommands {
 public:
  void SetSearch(ViewerCommands* search) { search_ = Or(search); }
  void SetOutput(ViewerCommands* output) { output_ = Or(output); }
  void SetHelp(ViewerCommands* help) { help_ = Or(help); }

  void ShowHelpIndex(Viewer& v) override { help_->ShowHelpIndex(v); }
  void PlayButtonSound(Viewer& v, const Button& b) override { help_->PlayButtonSound(v, b); }

  void StringSearch(Viewer& v, DocWindow& w, bool askNew) override {
    search_->StringSearch(v, w, askNew);
  }
  void PatternSearch(Viewer& v, DocWindow& w, bool askNew) override {
    search_->PatternSearch(v, w, askNew);
  }
  void WordSearch(Viewer& v, DocWindow& w, bool askNew) override {
    search_->WordSearch(v, w, askNew);
  }
  void TopicSearchCommand(Viewer& v, DocWindow& w) override { search_->TopicSearchCommand(v, w); }
  void ChangeSimilarityIndex(Viewer& v) override { search_->ChangeSimilarityIndex(v); }
  void SearchAllTopics(Viewer& v, DocWindow& w) override { search_->SearchAllTopics(v, w); }
  void SearchLibrary(Viewer& v, DocWindow& w) override { search_->SearchLibrary(v, w); }

  void ShowStatusWindow(Viewer& v) override { output_->ShowStatusWindow(v); }
  void ExportWindow(Viewer& v, ExportTarget target, const Str255& topicName,
                    const TextLine* firstLine) override {
    output_->ExportWindow(v, target, topicName, firstLine);
  }
  platform::KeyCode ShowCommandMenu(Viewer& v) override { return output_->ShowCommandMenu(v); }

 private:
  ViewerCommands* Or(ViewerCommands* c) { return c != nullptr ? c : &none_; }

  ViewerCommands none_;
  ViewerCommands* search_ = &none_;
  ViewerCommands* output_ = &none_;
  ViewerCommands* help_ = &none_;
};

}  // namespace vexo
