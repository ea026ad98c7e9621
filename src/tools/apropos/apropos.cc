#include "tools/apropos/apropos.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "boxes/boxes.h"
#include "platform/dos/text_encoding.h"
#include "platform/video/cp437.h"
#include "search/library_scan.h"
#include "shell/library_list.h"
#include "support/visible_text.h"

namespace vexo::apropos {

namespace {

using platform::DosError;

// The sentence that names why a file could not be read.
std::string Reason(DosError error) {
  const OpenFailureText text = OpenFailureReason(error);
  return std::string(text.line1.empty() ? text.line2 : text.line1);
}

// The length of the UTF-8 sequence that `lead` begins (the text is valid UTF-8).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  return lead < 0xF0 ? 3 : 4;
}

struct Target {
  std::string path;
  std::string name;  // DOCUMENT, ready for the terminal
};

}  // namespace

std::optional<std::string> TextInCp437(std::string_view argument) {
  platform::Utf8Scan scan;
  platform::ScanUtf8(scan, argument);
  if (!scan.valid || scan.pending != 0 || !scan.multiByte) return std::string(argument);
  // Each character as a document written in UTF-8 reads it, one at a time,
  // so that one CP437 lacks is told from a question mark.
  platform::Utf8ToCp437 decoder;
  std::string out;
  Str255 one;
  for (std::size_t at = 0; at < argument.size();) {
    const std::size_t n = SequenceLength(static_cast<unsigned char>(argument[at]));
    const std::string_view character = argument.substr(at, n);
    decoder.Decode(character, one);
    if (one.view() == "?" && character != "?") return std::nullopt;
    out += one.view();
    at += n;
  }
  return out;
}

std::string TerminalText(std::string_view cp437) {
  // The control characters stay controls on the way, for VisibleText to show.
  return VisibleText(platform::Cp437TextToUtf8(cp437));
}

int RunApropos(const AproposOptions& options, std::FILE* out, std::FILE* err) {
  const std::optional<std::string> text = TextInCp437(options.text);
  // A character no document can hold is found nowhere.
  const ShownTextFinder finder(text ? *text : std::string());
  bool trouble = false;
  std::vector<Target> targets;
  if (options.documents.empty()) {
    const LibraryList list = ReadLibraryList(options.libraryFolders, options.files);
    if (list.error != DosError::kNone) {
      std::fprintf(err, "vexo: %s: %s\n", VisibleText(list.listFile).c_str(),
                   Reason(list.error).c_str());
      return kTrouble;
    }
    if (list.tooLong) {
      std::fprintf(err, "vexo: %s: more than %zu documents listed; the first %zu are searched\n",
                   VisibleText(list.listFile).c_str(), list.documents.size(),
                   list.documents.size());
      trouble = true;
    }
    for (const LibraryDocument& d : list.documents) {
      targets.push_back({d.path, d.shown.empty() ? VisibleText(d.path) : TerminalText(d.shown)});
    }
  } else {
    for (const std::string& d : options.documents) targets.push_back({d, VisibleText(d)});
  }

  bool found = false;
  for (const Target& target : targets) {
    ScanCallbacks callbacks;
    callbacks.hit = [&](const TopicHit& h) {
      found = true;
      std::fprintf(out, "%s:%" PRId64 ": %s (%s): %s\n", VisibleText(h.file).c_str(), h.line,
                   TerminalText(h.topic).c_str(), target.name.c_str(),
                   TerminalText(h.text).c_str());
    };
    callbacks.includeFailed = [&](const IncludeFailure& f) {
      std::fprintf(err, "vexo: %s:%" PRId64 ": include \"%s\": %s\n",
                   VisibleText(f.document).c_str(), f.line, TerminalText(f.name).c_str(),
                   Reason(f.error).c_str());
    };
    const DosError error =
        ScanDocumentFile(target.path, options.policy, finder, callbacks, options.files);
    if (error != DosError::kNone) {
      std::fprintf(err, "vexo: %s: %s\n", VisibleText(target.path).c_str(), Reason(error).c_str());
      trouble = true;
    }
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "vexo: the results cannot be written: %s\n", std::strerror(errno));
    return kTrouble;
  }
  if (trouble) return kTrouble;
  return found ? kFound : kNotFound;
}

}  // namespace vexo::apropos
