// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// The constant pool, in its order.
enum class Constant : int32_t {
  SavePromptCaption,   // "信息提示"
  SavePromptQuestion,  // "笔记是否保存？"
  EmptyText,           // ""
  EmptyByteSet,        // a byte set of length 0
  ShellEmbeddingClass,
  ShellDocObjectViewClass,
  InternetExplorerServerClass,
  Tolerance,  // 1e-7
  Size8,
  Size9,
  Size10,
  Size12,
  Size15,
  Size18,
  Size20,
  Size24,
  Size26,
  Size28,
  Size36,
  Size48,
  Size72,
  FontName,  // "宋体"
  ColourBlack,
  ColourRed,
  ColourOrange,
  ColourYellow,
  ColourGreen,
  WebDirectoryAddress,
  TickerPixelsPerByte,  // 6.0
  Count,
};

}  // namespace platform
