// Reads a fuzz input as a stream of small decisions; past its end every
// read gives zeros, so any input is a whole program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    uint16_t lo = Byte();
    return uint16_t(lo | Byte() << 8);
  }
  uint32_t Dword() {
    uint32_t lo = Word();
    return lo | uint32_t(Word()) << 16;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Byte());
    return out;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz

// Every target defines it; libFuzzer calls it, and so does the replay
// program that runs a target over its committed corpus in the test build.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
