// Memory that cannot throw: the plug-in is built without exceptions, and every allocation
// comes from std::malloc, whose failure is a null the caller handles (an exception thrown
// inside the DLL could end the host: its unwinder may register the DLL's frames with
// another module's). A failed allocation leaves a buffer as it was and says so.
#ifndef PELLION2_HOST_ACCESS_BUFFER_H
#define PELLION2_HOST_ACCESS_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The bytes, or null when there are none to be had.
void *allocateBytes(std::size_t bytes);
// Starts an activation's count of allocations (a test build of the module fails the one
// its environment names).
void beginAllocations();
// For tests of the plug-in's code in-process: the nth allocation from now fails (0: none).
void failAllocation(std::uint64_t nth);

// A growable array of plain values in memory from allocateBytes.
template <class T> class Buffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
  Buffer() = default;
  ~Buffer() { std::free(data_); }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  Buffer(Buffer &&other) noexcept : data_(other.data_), size_(other.size_), room_(other.room_) {
    other.data_ = nullptr;
    other.size_ = other.room_ = 0;
  }
  Buffer &operator=(Buffer &&other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      room_ = other.room_;
      other.data_ = nullptr;
      other.size_ = other.room_ = 0;
    }
    return *this;
  }

  // Room for at least count values; false when it cannot be had.
  bool reserve(std::size_t count) {
    if (count <= room_) {
      return true;
    }
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
      return false;
    }
    T *grown = static_cast<T *>(allocateBytes(count * sizeof(T)));
    if (grown == nullptr) {
      return false;
    }
    if (size_ != 0) {
      std::memcpy(static_cast<void *>(grown), data_, size_ * sizeof(T));
    }
    std::free(data_);
    data_ = grown;
    room_ = count;
    return true;
  }
  // count values, new ones set to fill; false (and unchanged) when memory is short.
  bool resize(std::size_t count, const T &fill = T()) {
    if (count > room_ && !reserve(count > room_ + room_ / 2 ? count : room_ + room_ / 2)) {
      return false;
    }
    for (std::size_t i = size_; i < count; ++i) {
      data_[i] = fill;
    }
    size_ = count;
    return true;
  }
  bool push(const T &value) {
    if (size_ == room_ && !reserve(room_ < 8 ? 8 : room_ + room_ / 2)) {
      return false;
    }
    data_[size_++] = value;
    return true;
  }
  void pop() { --size_; }
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T *data() { return data_; }
  const T *data() const { return data_; }
  T &operator[](std::size_t i) { return data_[i]; }
  const T &operator[](std::size_t i) const { return data_[i]; }
  T &back() { return data_[size_ - 1]; }
  T *begin() { return data_; }
  T *end() { return data_ + size_; }
  const T *begin() const { return data_; }
  const T *end() const { return data_ + size_; }

private:
  T *data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

#endif
