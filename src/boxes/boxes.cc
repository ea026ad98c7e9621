/*
 * Turns a failed file open into a message box. OpenAndReport tries the open and, on any error, has
 * ReportOpenFailure show the lines OpenFailureReason picks; the error still goes back to the
 * caller.
 */
#include "boxes/boxes.h"

namespace vexo {

OpenFailureText OpenFailureReason(platform::DosError error) {
  using platform::DosError;
  switch (error) {
    case DosError::kFileNotFound: return {"", "File was not Found."};
    case DosError::kPathNotFound: return {"", "Path not found."};
    case DosError::kTooManyOpenFiles: return {"Too many open files.", "Check CONFIG.SYS File."};
    case DosError::kAccessDenied: return {"", "File access denied."};
    case DosError::kInvalidHandle: return {"", "Invalid file handle -- internal error."};
    default: return {"", "Unknown file error occurred."};
  }
}

platform::DosError Boxes::OpenAndReport(platform::TextFile& file, std::string_view name) {
  platform::DosError error = file.Open(name);
  if (error != platform::DosError::kNone) ReportOpenFailure(name, error);
  return error;
}

void Boxes::ReportOpenFailure(std::string_view name, platform::DosError error) {
  OpenFailureText reason = OpenFailureReason(error);
  // Only kTooManyOpenFiles brings a first line of its own; for other errors it is empty and the
  // file name takes its place.
  ShowMessage(false, reason.line1.empty() ? name : reason.line1, reason.line2);
}

}  // namespace vexo
