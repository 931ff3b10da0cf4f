// SPDX-License-Identifier: MIT
#include "runtime/units/gtk_modal.h"

#include <gtk/gtk.h>

#include "platform/Commands.h"

namespace runtime::units {
namespace {

using platform::MessageBoxButtons;
using platform::MessageBoxResult;

struct Button {
  const char* label;
  MessageBoxResult result;
};

std::vector<Button> ButtonsFor(int buttons) {
  switch (static_cast<MessageBoxButtons>(buttons)) {
    case MessageBoxButtons::OkCancel:
      return {{"确定", MessageBoxResult::Ok}, {"取消", MessageBoxResult::Cancel}};
    case MessageBoxButtons::AbortRetryIgnore:
      return {{"中止(_A)", MessageBoxResult::Abort}, {"重试(_R)", MessageBoxResult::Retry},
              {"忽略(_I)", MessageBoxResult::Ignore}};
    case MessageBoxButtons::YesNoCancel:
      return {{"是(_Y)", MessageBoxResult::Yes}, {"否(_N)", MessageBoxResult::No}, {"取消", MessageBoxResult::Cancel}};
    case MessageBoxButtons::YesNo:
      return {{"是(_Y)", MessageBoxResult::Yes}, {"否(_N)", MessageBoxResult::No}};
    case MessageBoxButtons::RetryCancel:
      return {{"重试(_R)", MessageBoxResult::Retry}, {"取消", MessageBoxResult::Cancel}};
    default:
      return {{"确定", MessageBoxResult::Ok}};
  }
}

// What Esc or the window's close button answers; nothing when the box has no way out but
// its buttons (Yes/No, Abort/Retry/Ignore).
std::optional<MessageBoxResult> EscapeAnswer(const std::vector<Button>& buttons) {
  for (const auto& button : buttons) {
    if (button.result == MessageBoxResult::Cancel) return MessageBoxResult::Cancel;
  }
  if (buttons.size() == 1) return buttons.front().result;
  return std::nullopt;
}

}  // namespace

int GtkModalHost::ShowMessageBox(const MessageBoxRequest& request) {
  GtkMessageType type = request.icon == BoxIcon::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER;
  // No owner window; modal, so no window of the program takes input until it is answered.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                             request.text.c_str());
  if (dialog == nullptr) return 0;
  gtk_window_set_title(GTK_WINDOW(dialog), request.caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  std::vector<Button> buttons = ButtonsFor(request.buttons);
  for (const auto& button : buttons) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), button.label, static_cast<int>(button.result));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(buttons.front().result));
  std::optional<MessageBoxResult> escape = EscapeAnswer(buttons);

  int answer = GTK_RESPONSE_NONE;
  while (true) {
    answer = gtk_dialog_run(GTK_DIALOG(dialog));
    if (answer >= 0) break;
    if (escape) {
      answer = static_cast<int>(*escape);
      break;
    }
    // Closing is not an answer to a box that only offers its buttons: it stays.
    if (answer == GTK_RESPONSE_NONE && !gtk_widget_get_visible(dialog)) return 0;
  }
  gtk_widget_destroy(dialog);
  return answer;
}

std::optional<std::string> GtkModalHost::RunFileDialog(const FileDialogRequest&) {
  // FIXME: file dialogs come with the note files.
  return std::nullopt;
}

int GtkModalHost::PopupMenu(const PopupMenuRequest&) {
  // FIXME: the pop-up menu comes with the context-menu blocker.
  return -1;
}

}  // namespace runtime::units
