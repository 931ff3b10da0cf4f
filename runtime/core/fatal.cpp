// SPDX-License-Identifier: MIT
#include "runtime/core/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Services.h"
#include "runtime/core/modal.h"

namespace runtime {

std::string FormatAllocationFailure(size_t bytes) {
  return "分配 " + std::to_string(bytes) + " 字节内存失败!";
}

std::string FatalBoxText(std::string_view message, std::optional<int> code) {
  std::string text = "运行时出错!\n\n";
  if (code) text += "错误代码：" + std::to_string(*code) + "\n\n";
  text += "错误信息：";
  text += message;
  return text;
}

void Fatal(std::string_view message, std::optional<int> code) {
  MessageBoxRequest box;
  box.text = FatalBoxText(message, code);
  box.caption = "错误";
  box.buttons = static_cast<int>(platform::MessageBoxButtons::Ok);
  box.icon = BoxIcon::Error;
  Modal().ShowMessageBox(box);
  std::fflush(stderr);
  // No exit routine and no library clean-up: the process ends here.
  std::_Exit(-1);
}

}  // namespace runtime

namespace platform {

void ReportRuntimeError(int32_t errorNumber) {
  // The only runtime error the program can raise itself is the DLL stack check.
  runtime::Fatal(errorNumber == 6 ? runtime::kDllStackError : std::string_view{"未知错误"}, errorNumber);
}

}  // namespace platform
