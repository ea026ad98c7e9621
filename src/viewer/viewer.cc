#include "viewer/viewer.h"

#include <utility>

namespace vexo {

Viewer::Viewer(Services s, ViewerLimits limits)
    : kit_(s.kit),
      boxes_(s.boxes),
      heap_(s.heap),
      stack_(s.stack),
      index_(s.index),
      speaker_(s.speaker),
      limits_(limits),
      attrStack_(s.heap) {}

void Viewer::SetCommands(ViewerCommands* commands) {
  commands_ = commands != nullptr ? commands : &noCommands_;
}

void Viewer::ResetForDocument() {
  quitRequested = openAnotherRequested = returnToMainRequested = keepCurrentRequested = false;
  commandQueue.Clear();
  openWindowCount = 1;
  // The entries went with the heap, which is given back as a whole between
  // documents; only the pointers are dropped.
  attrStack_.Reset();
  screenSave_ = nullptr;
  mainWindow_ = nullptr;
  session_ = DocSession{};
  startJump_.reset();
  documentJump_.reset();
}

void Viewer::StartSession(platform::TextFile& file, IncludeRules includes,
                          std::string_view documentName) {
  session_ = DocSession{};
  session_.file = &file;
  session_.includes = std::move(includes);
  session_.documentName = documentName;
}

void Viewer::EndSession() { session_ = DocSession{}; }

}  // namespace vexo
