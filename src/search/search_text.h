#pragma once
// The texts and places of the searches' prompts, messages and dialog.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexo::search_text {

// What one kind of text search says. A message naming the search text S is
// lead + "\"" + S + "\"" + tail.
struct SearchKindText {
  std::string_view prompt;                // the title of the new-search prompt
  std::string_view problem, solution;     // a repeat with no search text
  std::string_view noLineLead;            // no line below the top line
  std::string_view notFoundLead;          // no line holds a hit
  std::string_view foundLead, foundTail;  // line 1 of a hit; empty: no message
};

inline constexpr std::string_view kNotFoundTail = " was not found.";

inline constexpr SearchKindText kString{" Please enter string to search for: ",
                                        "Problem: No search string specified.",
                                        "Solution: Enter new search string.",
                                        "Search string ",
                                        "Search string ",
                                        "",
                                        ""};
inline constexpr SearchKindText kWord{" Please enter <word> to search for: ",
                                      "Problem: No search string specified.",
                                      "Solution: Enter new search string.",
                                      "Search string ",
                                      "Search string ",
                                      "Search word: ",
                                      ". Found close word match of"};
inline constexpr SearchKindText kPattern{" Please enter <pattern> to search for: ",
                                         "Problem: No pattern specified.",
                                         "Solution: Enter new search pattern.",
                                         "Search pattern ",
                                         "Pattern ",
                                         " Search pattern: ",
                                         ". Found following::"};

// The searches through whole documents: the prompt is theirs, the messages
// are the string search's.
constexpr SearchKindText WithPrompt(std::string_view prompt, SearchKindText kind) {
  kind.prompt = prompt;
  return kind;
}
inline constexpr SearchKindText kAllTopics =
    WithPrompt(" Please enter string to search all topics for: ", kString);
inline constexpr SearchKindText kLibrary =
    WithPrompt(" Please enter string to search the library for: ", kString);
inline constexpr std::string_view kFoundInTopics = " Found in Topics ";
inline constexpr std::string_view kNoTopicHolds = "No topic of this document holds it.";
inline constexpr std::string_view kNoDocumentHolds = "No document of the library holds it.";
inline constexpr std::string_view kNoLibrary = "There is no library to search.";
// Between the document and the topic in an entry of the library's list.
inline constexpr std::string_view kDocumentTopicSeparator = ": ";

inline constexpr int kPromptRow = 20;
inline constexpr int kPromptLength = 50;

// The topic search.
inline constexpr std::string_view kTopicPrompt = " Please enter topic string: ";
inline constexpr int kTopicPromptRow = 10;
inline constexpr std::string_view kNoTopicsLead = "No topics found matching string: ";
inline constexpr std::string_view kNoTopicsLine2 = "Try again using different search string.";
inline constexpr std::string_view kSelectTopic = " Select Topic ";
inline constexpr int kPickLeft = 10, kPickTop = 5, kPickRight = 70, kPickBottom = 20;
inline constexpr std::uint8_t kPickColours[6] = {0x30, 0x3F, 0x3E, 0x1F, 0x34, 0x32};
// Free heap the topic search needs before it gathers its list.
inline constexpr std::size_t kTopicSearchMemory = 9728;
// Free heap the name copies leave, so that the pick window (its record and
// the cells under it and its shadow) can still be shown.
inline constexpr std::size_t kPickListReserve = 4096;

// The similarity index dialog.
inline constexpr int kIndexLeft = 3, kIndexTop = 5, kIndexRight = 77, kIndexBottom = 7;
inline constexpr std::uint8_t kIndexFrame = 0x50;   // black on magenta
inline constexpr std::uint8_t kIndexPrompt = 0x5E;  // yellow on magenta
inline constexpr std::uint8_t kIndexField = 0x1F;   // white on blue
inline constexpr std::string_view kIndexPromptText =
    "Enter word match similarity index, 0.0 is perfect match (0-100): ";
inline constexpr int kIndexPromptRow = 6, kIndexPromptCol = 4;
inline constexpr int kIndexFieldWidth = 8, kIndexEntryLength = 7, kIndexDecimals = 5;

}  // namespace vexo::search_text
