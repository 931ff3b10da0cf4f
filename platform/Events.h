// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Negative numbers are common to every unit; the others belong to the unit's type.
enum class Event : int32_t {};

namespace event {

// Button and move events carry x, y (client coordinates of the window that got the message) and
// key flags; the wheel event carries steps and key flags; key events carry the key code and flags.
inline constexpr Event LeftButtonDown{-1};
inline constexpr Event LeftButtonUp{-2};
inline constexpr Event LeftDoubleClick{-3};
inline constexpr Event RightButtonDown{-4};
inline constexpr Event RightButtonUp{-5};
inline constexpr Event MouseMove{-6};
inline constexpr Event FocusGained{-7};
inline constexpr Event FocusLost{-8};
inline constexpr Event KeyDown{-9};
inline constexpr Event KeyUp{-10};
inline constexpr Event Character{-11};
inline constexpr Event Wheel{-12};

namespace window {
inline constexpr Event CreationComplete{0};
inline constexpr Event MayClose{1};
inline constexpr Event BeingDestroyed{2};
inline constexpr Event Moved{3};
inline constexpr Event Resized{4};
inline constexpr Event CloseRequested{12};
}  // namespace window

namespace pic_btn {
inline constexpr Event Click{0};
}
namespace combo_box {
inline constexpr Event ItemChosen{0};
}
namespace timer {
inline constexpr Event Tick{0};
}
namespace html_viewer {
inline constexpr Event DownloadComplete{4};
}

}  // namespace event

enum KeyFlags : int32_t {
  kKeyCtrl = 1,
  kKeyShift = 2,
  kKeyAlt = 4,
};

}  // namespace platform
