// libFuzzer entry point: any input reads into a normal document without
// crashing or hanging, and that document writes out as a 7-bit note file
// that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/richtext/rtf_reader.h"
#include "runtime/richtext/rtf_writer.h"

using runtime::richtext::Document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Document document = runtime::richtext::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (document.paragraphs.empty()) __builtin_trap();
  if (runtime::richtext::Normalized(document) != document) __builtin_trap();
  const std::string rtf = runtime::richtext::WriteRtf(document);
  for (const char c : rtf) {
    if (c == 0 || static_cast<uint8_t>(c) >= 0x80) __builtin_trap();
  }
  if (runtime::richtext::ReadRtf(rtf) != document) __builtin_trap();
  return 0;
}
