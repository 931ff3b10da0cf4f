// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// Blocks handed out by RuntimeAlloc and not yet released, so tests can check that a
// routine released everything it received.
int64_t LiveBlocks();

}  // namespace runtime
