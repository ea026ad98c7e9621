/*
 * Passes filled blocks to a callback on a second thread, in the order handed over. Hand queues the
 * filling block, sleeping while the queue is full; Work takes blocks off it, and Finish lets it
 * drain and joins. Emptied strings come back through the spares for refilling.
 */
#include "tools/html/block_pipe.h"

#include <system_error>
#include <utility>

namespace vexo::html {

BlockPipe::BlockPipe(std::size_t waiting, std::size_t reserve, Take take)
    : waiting_(waiting), reserve_(reserve), take_(std::move(take)) {
  filling_.reserve(reserve_);
}

BlockPipe::~BlockPipe() { Finish(); }

void BlockPipe::Hand() {
  started_ = true;
  if (!taker_.joinable() && !alone_) {
    // A Hand after Finish starts a new thread, which could quit before its first block if ended_
    // stayed set.
    ended_ = false;
    try {
      taker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      alone_ = true;  // no thread to be had: the blocks are taken here
    }
  }
  if (alone_) {
    take_(filling_);
    filling_.clear();
    return;
  }
  std::unique_lock lock(mutex_);
  // With waiting_ at 2 and two blocks queued, this sleeps until Work pops one.
  taken_.wait(lock, [this] { return queue_.size() < waiting_; });
  queue_.push_back(std::move(filling_));
  filling_.clear();
  if (!spare_.empty()) {
    filling_.swap(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  handed_.notify_one();
  if (filling_.capacity() < reserve_) filling_.reserve(reserve_);
}

void BlockPipe::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    handed_.wait(lock, [this] { return !queue_.empty() || ended_; });
    // An empty queue here means ended_ is set, so blocks queued before Finish are still taken.
    if (queue_.empty()) return;
    std::string block = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    taken_.notify_one();
    take_(block);
    block.clear();
    lock.lock();
    spare_.push_back(std::move(block));
  }
}

void BlockPipe::Finish() {
  if (!taker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  handed_.notify_one();
  taker_.join();
}

}  // namespace vexo::html
