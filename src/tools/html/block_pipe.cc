#include "tools/html/block_pipe.h"

#include <utility>

namespace vexo::html {

BlockPipe::BlockPipe(std::size_t waiting, std::size_t reserve, Take take)
    : waiting_(waiting), reserve_(reserve), take_(std::move(take)) {
  filling_.reserve(reserve_);
}

BlockPipe::~BlockPipe() { Finish(); }

void BlockPipe::Hand() {
  if (!taker_.joinable()) {
    ended_ = false;
    taker_ = std::thread([this] { Work(); });
  }
  std::unique_lock lock(mutex_);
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
