// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

// Every modal interaction of the runtime goes through this one interface: the GTK host on a
// desktop, a scripted host in tests.
namespace runtime {

enum class BoxIcon { None, Error };

struct MessageBoxRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  int buttons = 0;      // platform::MessageBoxButtons
  BoxIcon icon = BoxIcon::None;
};

enum class FileDialogKind { Open, Save };

struct FileFilter {
  std::string description;            // UTF-8
  std::vector<std::string> patterns;  // "*.txt"
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;             // UTF-8, empty: the system's
  std::string proposedName;      // UTF-8 path or name, empty: none
  std::string initialDirectory;  // UTF-8, empty: the system's
  std::string defaultExtension;  // without the dot, empty: none
  std::vector<FileFilter> filters;
  int filterIndex = 0;
  unsigned flags = 0;  // the dialog's OFN_* flags
};

struct PopupMenuRequest {
  std::vector<std::string> items;  // UTF-8 captions of the items that show
  int screenX = 0;
  int screenY = 0;
};

class ModalHost {
 public:
  virtual ~ModalHost() = default;
  // Returns a platform::MessageBoxResult, or 0 when the box cannot be shown.
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // The chosen full path (UTF-8), or nothing when cancelled or closed.
  virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;
  // Returns the index of the chosen item, or -1.
  virtual int PopupMenu(const PopupMenuRequest& request) = 0;
};

// The host in use; without one set, a host that writes boxes to stderr and cancels everything.
ModalHost& Modal();
// Not owned; nullptr restores the fallback.
void SetModalHost(ModalHost* host);

}  // namespace runtime
