// SPDX-License-Identifier: MIT
#include "runtime/core/modal.h"

#include <cstdio>

namespace runtime {
namespace {

// Used when no display is there, so a fatal error still says what went wrong.
class StderrHost final : public ModalHost {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "[%s]\n%s\n", request.caption.c_str(), request.text.c_str());
    return 0;
  }
  std::optional<std::string> RunFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  int PopupMenu(const PopupMenuRequest&) override { return -1; }
};

StderrHost fallback;
ModalHost* current = nullptr;

}  // namespace

ModalHost& Modal() { return current != nullptr ? *current : fallback; }

void SetModalHost(ModalHost* host) { current = host; }

}  // namespace runtime
