#pragma once
// The rows of a long section written while the section is still being read.
// Lines are gathered in blocks; a section that runs past its first block has
// its blocks written on a thread of their own (block_pipe.h), in the order of
// the lines, while the reading goes on. A section of one block is written
// where it was read, when it ends. Either way every row has been written, in
// order and by one thread at a time, once Finish returns.
//
// Call order: Add for each line, then Finish.

#include <cstddef>
#include <string_view>

#include "tools/html/block_pipe.h"

namespace vexo::html {

// Where the rows go: called on the writing thread only.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // One line, as it was added.
  virtual void Row(std::string_view line) = 0;
};

class SectionRows {
 public:
  explicit SectionRows(RowSink& sink);

  // Adds a line of at most 255 bytes.
  void Add(std::string_view line) {
    std::string& block = pipe_.filling();
    if (block.size() + 1 + line.size() > kBlockBytes) { pipe_.Hand(); }
    pipe_.filling() += static_cast<char>(line.size());
    pipe_.filling().append(line);
  }
  // Writes what is left and waits until every row has been written.
  void Finish();

 private:
  // Bytes of a block of lines (each a length byte and its bytes), and how
  // many blocks may wait for the writer: the reader waits when it is so far
  // ahead. The blocks in flight stay within a core's second-level cache.
  static constexpr std::size_t kBlockBytes = 64u << 10;
  static constexpr std::size_t kWaiting = 4;

  void WriteBlock(std::string_view block);

  RowSink& sink_;
  BlockPipe pipe_;
};

}  // namespace vexo::html
