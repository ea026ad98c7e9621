#pragma once
// Blocks of bytes handed, in order, from the thread that fills them to a
// thread of their own that takes them, so that filling and taking overlap.
// The taking thread starts with the first block handed over; a pipe that
// never hands one over starts none, and one that cannot start a thread takes
// each block itself as it is handed over.
//
// Call order: fill filling(), Hand it over, fill again, ..., then Finish.
// The destructor finishes too. Take is called on the taking thread only,
// one block after the other; what it changes must not be looked at from the
// filling side until Finish has returned.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexo::html {

// What two threads write is kept this far apart, so that they do not share
// a cache line.
inline constexpr std::size_t kCacheLine = 64;

class BlockPipe {
 public:
  using Take = std::function<void(std::string_view block)>;

  // At most `waiting` blocks wait to be taken: Hand waits when there are so
  // many. `reserve` is the room each new block is made with.
  BlockPipe(std::size_t waiting, std::size_t reserve, Take take);
  ~BlockPipe();
  BlockPipe(const BlockPipe&) = delete;
  BlockPipe& operator=(const BlockPipe&) = delete;

  // The block being filled; it stays the same object throughout.
  std::string& filling() { return filling_; }
  // Hands filling() over, which is then an empty block again.
  void Hand();
  // Waits until every block handed over has been taken.
  void Finish();
  // Whether a block has been handed over (and taken or being taken).
  bool started() const { return started_; }

 private:
  void Work();

  alignas(kCacheLine) std::string filling_;
  alignas(kCacheLine) const std::size_t waiting_;
  const std::size_t reserve_;
  const Take take_;
  std::thread taker_;
  std::mutex mutex_;
  std::condition_variable handed_;  // a block waits, or the end has come
  std::condition_variable taken_;   // a block was taken: there is room to wait
  std::deque<std::string> queue_;   // blocks to be taken, in order
  std::vector<std::string> spare_;  // taken, to be filled again
  bool ended_ = false;
  bool alone_ = false;  // no thread could be started: Hand takes each block itself
  bool started_ = false;
};

}  // namespace vexo::html
