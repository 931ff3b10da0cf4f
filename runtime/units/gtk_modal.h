// SPDX-License-Identifier: MIT
#pragma once

#include "runtime/core/modal.h"

namespace runtime::units {

// The desktop's modal interactions on GTK. Each runs a nested main loop, so timers and web
// panes go on while it is open.
class GtkModalHost final : public ModalHost {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  int PopupMenu(const PopupMenuRequest& request) override;
};

}  // namespace runtime::units
