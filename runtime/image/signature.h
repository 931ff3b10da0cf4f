// File signatures, shared by Decode's sniffing and the decoders' own checks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace runtime::image {

inline bool HasPngSignature(std::span<const uint8_t> file) {
  static constexpr std::array<uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return file.size() >= kPng.size() && std::equal(kPng.begin(), kPng.end(), file.begin());
}

// SOI followed by the start of any marker.
inline bool HasJpegSignature(std::span<const uint8_t> file) {
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

}  // namespace runtime::image
