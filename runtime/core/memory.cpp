// SPDX-License-Identifier: MIT
#include "runtime/core/memory.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/Services.h"
#include "runtime/core/fatal.h"

namespace runtime {
namespace {
std::atomic<int64_t> live_blocks{0};
}

int64_t LiveBlocks() { return live_blocks.load(); }

}  // namespace runtime

namespace platform {

void* RuntimeAlloc(size_t size) {
  // A zero-sized request still gets a block of its own, so it can be released like any other.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    runtime::Fatal(runtime::FormatAllocationFailure(size));
  }
  ++runtime::live_blocks;
  return block;
}

void RuntimeFree(void* block) {
  if (block == nullptr) return;
  --runtime::live_blocks;
  std::free(block);
}

}  // namespace platform
