#pragma once
// ViewerCommands: the commands that the loop hands to other subsystems (the
// searches, the status window, export, the command menu, the help and the
// button sounds). Each subsystem that provides them overrides the matching
// member; the base class does nothing for a command whose subsystem is not
// part of the program, so its key is accepted and has no effect.
//
// Call order: the viewer calls these from its command loop, with the window
// whose loop runs; an implementation that moves the window's topLine redraws
// it with Viewer::Redisplay. None of them may close the window it is given.

#include "document/text_line.h"
#include "platform/input/keys.h"
#include "support/str255.h"

namespace vexo {

class Viewer;
struct Button;
struct DocWindow;

enum class ExportTarget { kDiskFile, kPrinter };

class ViewerCommands {
 public:
  virtual ~ViewerCommands() = default;

  // The help topic list and the chosen help topics, until the list is left.
  virtual void ShowHelpIndex(Viewer&) {}
  // The string, pattern and word searches through the window; `askNew` asks
  // for a new search text, otherwise the last one is used again.
  virtual void StringSearch(Viewer&, DocWindow&, bool askNew) { (void)askNew; }
  virtual void PatternSearch(Viewer&, DocWindow&, bool askNew) { (void)askNew; }
  virtual void WordSearch(Viewer&, DocWindow&, bool askNew) { (void)askNew; }
  // The search through the topic names (the loop has checked there are topics).
  virtual void TopicSearchCommand(Viewer&, DocWindow&) {}
  virtual void ChangeSimilarityIndex(Viewer&) {}
  // The searches through the text of every topic of the document, and of
  // every document of the library; a chosen hit opens its topic.
  virtual void SearchAllTopics(Viewer&, DocWindow&) {}
  virtual void SearchLibrary(Viewer&, DocWindow&) {}
  virtual void ShowStatusWindow(Viewer&) {}
  // Writes the lines from `firstLine` on under the name `topicName`.
  virtual void ExportWindow(Viewer&, ExportTarget, const Str255& topicName,
                            const TextLine* firstLine) {
    (void)topicName;
    (void)firstLine;
  }
  // The pull-down menu; gives the chosen entry's KeyCode, or 0 for none.
  virtual platform::KeyCode ShowCommandMenu(Viewer&) { return 0; }
  // Plays the sound numbered by the button's `sound` (0 and 12 play nothing).
  virtual void PlayButtonSound(Viewer&, const Button&) {}
};

}  // namespace vexo
