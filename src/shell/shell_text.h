/*
 * Compile-time constants that the shell turns into its start-up screens: strings in one namespace,
 * window corners, colour attributes and memory limits in the other. Several strings are only
 * fragments that the shell joins with a file name, a number or a version at run time, so their
 * trailing spaces and open quotes are part of the finished message.
 */
#pragma once
// The texts and layout of the opening screen and the document list.

#include <cstdint>
#include <string_view>

#include "support/version.h"

namespace vexo::shell_text {

inline constexpr std::string_view kProgramTitle = "\"Vexo\" for HyperText Applications";
inline constexpr std::string_view kBannerHeader = " Vexo ";
inline constexpr std::string_view kBannerTitle = "\"VEXO\" for HyperText Applications";
inline constexpr std::string_view kMaker = "Brenkal Software";
inline constexpr std::string_view kVersionLead = " -*- Version ";
inline constexpr std::string_view kVersion = kSuiteVersion;
inline constexpr std::string_view kBannerHint =
    "Use cursor keys and ENTER to select documentation file.";

inline constexpr std::string_view kTopicsFile = "Topics.Doc";
// Sizes both entry arrays in ChooseDocument. Reading a 37th line ends the program instead of
// cutting the list short.
inline constexpr int kMaxTopicsEntries = 36;
inline constexpr int kMaxEntryShown = 72;
inline constexpr std::string_view kListHeader = "Select a Topic";

inline constexpr std::string_view kNoMemoryToRun = "Insufficient memory to run program.";
inline constexpr std::string_view kMemoryAvailable = "Memory available: ";
inline constexpr std::string_view kNoMemoryForWindow = "Insufficient memory to open window.";
// ChooseDocument adds the quoted file name and " exceeds" to this, then prints kTooManyEntries2
// with the limit and a full stop as a second line, ending in "entries: 36."
inline constexpr std::string_view kTooManyEntries1 = "The number of topics in the topic file ";
inline constexpr std::string_view kTooManyEntries2 = "the maximum number of entries: ";

// Ends inside an open quote: the caller appends the name and must close it.
inline constexpr std::string_view kProblemOpen = "Problem: Unable to open \"";
inline constexpr std::string_view kSolutionName = "Solution: Correct file name.";

// "Topics.Doc" missing, unreadable or empty: the user is told so and may type a
// document name instead.
inline constexpr std::string_view kNoListLine2Missing =
    "Solution: Create it, or enter a document name.";
inline constexpr std::string_view kListEmpty = "The document list \"Topics.Doc\" is empty.";
inline constexpr std::string_view kEnterDocument = " Enter Document Name: ";

inline constexpr std::string_view kHelpSpaceError = "Insufficient space available for help system.";
inline constexpr std::string_view kHelpInitError = "Help initialization error ";

}  // namespace vexo::shell_text

namespace vexo::shell_layout {
// Start-up and document memory thresholds, in bytes of free heap.
inline constexpr std::size_t kStartMemory = 20480;
// OpenMainScreen tests this before and after making the message window, with exit codes 1 and 2
// telling the two apart. Exactly 6656 free bytes still pass.
inline constexpr std::size_t kMinFreeMemory = 6656;

inline constexpr std::uint8_t kDesktopAttr = 0x1B;  // light cyan on blue
inline constexpr std::uint8_t kDesktopChar = 176;   // light shade
inline constexpr int kBannerLeft = 11, kBannerTop = 2, kBannerRight = 71, kBannerBottom = 7;
inline constexpr std::uint8_t kBannerWindow = 0x13, kBannerFrame = 0x1F, kBannerHeaderAttr = 0x1E;
inline constexpr std::uint8_t kBannerText = 0x1B, kBannerHintAttr = 0x1E;
inline constexpr int kListLeft = 10, kListTop = 11, kListRight = 72, kListBottom = 22;

// High digit is the background, low digit the text colour: 0x1E is yellow on blue.
inline constexpr std::uint8_t kMainText = 0x1E, kMainFrame = 0x1B, kMainHeader = 0x1C;
inline constexpr std::uint8_t kMainAlternate = 0x1B, kMainSelected = 0x6F, kMainButton = 0x0E;
}  // namespace vexo::shell_layout
