// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

enum class WindowId : uint32_t {
  Start = 0x52010001,
};

// Kind in the top 4 bits, sub-kind in the next 4, index in the low 24.
enum class UnitId : uint32_t {
  None = 0,
  Window = 0x06010000,  // the start window addressed as a unit

  组合框2 = 0x160101d3,
  颜色 = 0x160101d2,
  返回首页 = 0x160101ce,
  超文本浏览框2 = 0x16010174,
  官方网址 = 0x16010171,
  大小 = 0x1601016f,
  网址导航 = 0x1601016c,
  组合框1 = 0x160100f0,
  保存笔记 = 0x160100ea,
  通用对话框2 = 0x160100e6,
  通用对话框1 = 0x160100e5,
  打开笔记 = 0x160100e1,
  新建笔记 = 0x160100e0,
  图形按钮2 = 0x160100da,
  图形按钮1 = 0x160100d9,
  超文本浏览框1 = 0x1601008a,
  控制时钟 = 0x16010019,
  标签1 = 0x16010006,
  编辑框1 = 0x16010005,
  背景条 = 0x16010003,
  滚动条 = 0x16010004,
  透明标签1 = 0x16010002,
  超级编辑框1 = 0x160100e4,
  网络连接图1 = 0x160101c5,
  网络连接图2 = 0x160101c8,

  右键菜单 = 0x260101af,
  禁止 = 0x260101b0,
};

enum class UnitKind : uint32_t {
  Window = 0x0,
  Unit = 0x1,
  MenuItem = 0x2,
};

constexpr UnitKind KindOf(UnitId id) { return static_cast<UnitKind>(static_cast<uint32_t>(id) >> 28); }
constexpr uint32_t SubKindOf(UnitId id) { return (static_cast<uint32_t>(id) >> 24) & 0xf; }
constexpr uint32_t IndexOf(UnitId id) { return static_cast<uint32_t>(id) & 0xffffff; }

}  // namespace platform
