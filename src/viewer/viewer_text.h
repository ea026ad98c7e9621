#pragma once
// The viewer's messages and the layout of its pick window, kept in one place.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexo::viewer_text {

inline constexpr std::string_view kNoMemoryForWindow = "Insufficient memory to open window.";
inline constexpr std::string_view kInternalError001 = "Internal Error 001.";
inline constexpr std::string_view kInternalError002 = "Internal Error 002.";
inline constexpr std::string_view kNoMemoryForButton = "Insufficient memory to process button.";
inline constexpr std::string_view kBackOut =
    "If possible, back out of window(s) to recover memory.";
inline constexpr std::string_view kErrorCodeReturned = "Error Code returned: ";
inline constexpr std::string_view kProgramNotRun =
    "Restricted mode: this button runs nothing. Command:";
inline constexpr std::string_view kProgramNotRunMore = "Restricted mode: the command goes on:";
// The characters a message box line shows: a longer command is shown in
// pieces, one box each, so that no part of it stays hidden.
inline constexpr std::size_t kMessageLineWidth = 62;
inline constexpr std::string_view kProgramStatusLead = "[exit status ";
inline constexpr std::string_view kProgramSignalLead = "[ended by signal ";
inline constexpr std::string_view kProgramStatusTail = "] Press Enter to return";
inline constexpr std::string_view kTopicLead = "Topic: \"";
inline constexpr std::string_view kTopicNotFound = "\" not found.";
inline constexpr std::string_view kCorrectDocument = "Solution: Correct document.";
inline constexpr std::string_view kStackThreshold = "Exceeding Stack Space Usage Threshold.";
inline constexpr std::string_view kButtonNotFound = "Button not found.";
inline constexpr std::string_view kNoTopicsBracketed =
    "(There are no additional topics in this document.)";
inline constexpr std::string_view kNoTopics = "There are no additional topics in this document.";

}  // namespace vexo::viewer_text

namespace vexo::viewer_layout {

// The topic pick list.
inline constexpr int kPickLeft = 16, kPickTop = 5, kPickRight = 75, kPickBottom = 22;
inline constexpr std::string_view kPickHeader = " Select a Topic ";
inline constexpr std::uint8_t kPickItem = 0x30, kPickFrame = 0x3F, kPickHeaderAttr = 0x3E,
                              kPickHighlight = 0x1F, kPickMarker = 0x34, kPickUnused = 0x32;
// A menu item is cut to this length.
inline constexpr std::size_t kMenuItemMax = 80;

// The scroll marker on the bottom frame line.
inline constexpr std::uint8_t kMarkerLine = 0xCD;  // double horizontal line
inline constexpr std::uint8_t kMarkerUp = 0x18;
inline constexpr std::uint8_t kMarkerDown = 0x19;

}  // namespace vexo::viewer_layout
