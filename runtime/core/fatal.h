// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// Error texts of the runtime (UTF-8 here, shown in the error box).
inline constexpr std::string_view kTemplateUnreadable = "载入窗口模板数据段出错!";
inline constexpr std::string_view kStartWindowFailed = "载入启动窗口失败";
inline constexpr std::string_view kDllStackError = "调用DLL命令后发现堆栈错误";

std::string FormatAllocationFailure(size_t bytes);

// The error box's text: the headline, the code when there is one, then the message.
std::string FatalBoxText(std::string_view message, std::optional<int> code);

// Shows the error box (caption "错误", error icon, no owner) and ends the process with exit
// code -1 without running the program's exit routine.
[[noreturn]] void Fatal(std::string_view message, std::optional<int> code = std::nullopt);

}  // namespace runtime
