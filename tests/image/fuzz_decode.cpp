// libFuzzer entry point: any input must give a picture or nullopt, without
// crashing, printing or leaking.
#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/image/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto picture = runtime::image::Decode(std::span<const uint8_t>(data, size));
  if (picture) {
    // Walk every pixel so reads past the buffer show up too.
    const auto argb = runtime::image::ToPremultipliedArgb32(*picture);
    if (argb.size() != size_t(picture->width) * size_t(picture->height)) __builtin_trap();
  }
  return 0;
}
