#pragma once
// A fixed-size first-in first-out queue of bytes. It never grows: a push
// into a full queue is refused. Its storage is left uninitialised (every byte
// is written before it is read), so a queue costs no memory until it is used.

#include <algorithm>
#include <cstdint>

template <int Capacity>
class ByteQueue {
 public:
  int size() const { return count_; }
  int room() const { return Capacity - count_; }
  bool empty() const { return count_ == 0; }
  void clear() { head_ = count_ = 0; }

  bool push(uint8_t b) {
    if (count_ == Capacity) return false;
    data_[(head_ + count_) % Capacity] = b;
    ++count_;
    return true;
  }
  uint8_t pop() {
    uint8_t b = data_[head_];
    drop(1);
    return b;
  }
  // The contiguous run of bytes at the front, for writing them out in place.
  const uint8_t* front() const { return data_ + head_; }
  int frontRun() const { return head_ + count_ <= Capacity ? count_ : Capacity - head_; }
  // Moves the bytes to the start of the storage, so that front() runs over
  // all of them.
  void makeContiguous() {
    std::rotate(data_, data_ + head_, data_ + Capacity);
    head_ = 0;
  }
  // An emptied queue starts again at the front of its storage, so that a
  // queue that never holds much touches only the first of its pages.
  void drop(int n) {
    head_ = (head_ + n) % Capacity;
    count_ -= n;
    if (count_ == 0) head_ = 0;
  }

 private:
  // The counts come before the storage, on the page its front is on.
  int head_ = 0;
  int count_ = 0;
  uint8_t data_[Capacity];
};
