// SPDX-License-Identifier: MIT
#include "runtime/units/gtk_modal.h"

#include <gtk/gtk.h>

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/Commands.h"
#include "runtime/units/common_dlg.h"
#include "runtime/units/gtk_values.h"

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

// The program's shown window under the point, else the active one: the pop-up's owner.
GtkWindow* OwnerAt(int x, int y) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* under = nullptr;
  GtkWindow* active = nullptr;
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || shown == nullptr ||
        !gtk_widget_get_mapped(GTK_WIDGET(window))) {
      continue;
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(shown, &frame);
    if (under == nullptr && x >= frame.x && y >= frame.y && x < frame.x + frame.width && y < frame.y + frame.height) {
      under = window;
    }
    if (active == nullptr && gtk_window_is_active(window)) active = window;
  }
  g_list_free(toplevels);
  return under != nullptr ? under : active;
}

// The press a pop-up grabs the pointer for: the one being handled, or one made for a pop-up
// asked for outside any input.
GdkEvent* TriggerEvent(GdkWindow* anchor) {
  if (GdkEvent* current = gtk_get_current_event()) return current;
  GdkEvent* made = gdk_event_new(GDK_BUTTON_PRESS);
  made->button.window = GDK_WINDOW(g_object_ref(anchor));
  made->button.time = GDK_CURRENT_TIME;
  made->button.button = GDK_BUTTON_SECONDARY;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(anchor));
  if (seat != nullptr) gdk_event_set_device(made, gdk_seat_get_pointer(seat));
  return made;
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

namespace {

// GTK matches globs case-sensitively, Windows matches names in either case and has no
// character classes: each ASCII letter becomes a class of both cases, a '[' stays a '['.
std::string AnyCaseGlob(std::string_view pattern) {
  // Windows reads "*.*" as every name, also one without a dot.
  if (pattern == "*.*") return "*";
  std::string glob;
  for (char c : pattern) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalpha(byte)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(byte));
      glob += static_cast<char>(std::toupper(byte));
      glob += ']';
    } else if (c == '[') {
      glob += "[[]";
    } else {
      glob += c;
    }
  }
  return glob;
}

// The extension a pattern such as "*.txt" gives a name; nothing for "*.*" or "*".
std::string PatternExtension(std::string_view pattern) {
  if (!pattern.starts_with("*.")) return {};
  std::string_view extension = pattern.substr(2);
  if (extension.empty() || extension.find_first_of(".*?|;/\\ \t\r\n") != std::string_view::npos) return {};
  return std::string(extension);
}

struct FileType {
  GtkFileFilter* filter;  // owned by the chooser
  std::string extension;  // of its first pattern, may be empty
};

std::vector<FileType> AddFileTypes(GtkFileChooser* chooser, const FileDialogRequest& request) {
  std::vector<FileType> types;
  for (const auto& type : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, type.description.c_str());
    for (const auto& pattern : type.patterns) gtk_file_filter_add_pattern(filter, AnyCaseGlob(pattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    types.push_back({filter, type.patterns.empty() ? std::string() : PatternExtension(type.patterns.front())});
  }
  if (request.filterIndex >= 0 && static_cast<size_t>(request.filterIndex) < types.size()) {
    gtk_file_chooser_set_filter(chooser, types[static_cast<size_t>(request.filterIndex)].filter);
  }
  return types;
}

std::string FolderOf(const std::string& path) {
  gchar* folder = g_path_get_dirname(path.c_str());
  std::string result(folder);
  g_free(folder);
  return result;
}

std::string NameOf(const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  std::string result(name);
  g_free(name);
  return result;
}

// A proposed name with a folder opens that folder, else the initial directory does, else the
// current directory (never the chooser's "Recent" view).
void Propose(GtkFileChooser* chooser, const FileDialogRequest& request, bool save) {
  std::string folder = request.initialDirectory;
  std::string name = request.proposedName;
  if (name.find('/') != std::string::npos) {
    folder = FolderOf(name);
    name = NameOf(name);
  }
  gchar* current = g_get_current_dir();
  if (!folder.empty() && !g_path_is_absolute(folder.c_str())) {
    gchar* absolute = g_build_filename(current, folder.c_str(), nullptr);
    folder = absolute;
    g_free(absolute);
  }
  // A folder that is not there would make the chooser show an error box of its own.
  if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) folder = current;
  g_free(current);
  gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (name.empty()) return;
  if (save) {
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else {
    gchar* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) gtk_file_chooser_select_filename(chooser, path);
    g_free(path);
  }
}

// A name typed without an extension gets the selected file type's, or the default extension
// when that type has none: Windows' dialogs follow the selected type the same way.
std::string WithDefaultExtension(std::string path, GtkFileChooser* chooser, const FileDialogRequest& request,
                                 const std::vector<FileType>& types) {
  if (request.defaultExtension.empty()) return path;
  std::string name = NameOf(path);
  if (name.find('.', 1) != std::string::npos) return path;
  std::string extension = request.defaultExtension;
  GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
  for (const auto& type : types) {
    if (type.filter == selected && !type.extension.empty()) extension = type.extension;
  }
  return path + "." + extension;
}

// A warning over the chooser. A question offers Yes and No, No the default (Esc and closing
// are No too), and answers whether it was Yes; otherwise there is only OK.
bool Warn(GtkWindow* owner, const char* title, const std::string& text, bool question) {
  auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  GtkWidget* box =
      gtk_message_dialog_new(owner, flags, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title);
  if (question) {
    gtk_dialog_add_button(GTK_DIALOG(box), "是(_Y)", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(box), "否(_N)", GTK_RESPONSE_NO);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  }
  bool yes = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_YES;
  gtk_widget_destroy(box);
  return yes;
}

// The full path once the user confirmed, or nothing while the dialog stays open: a folder
// was chosen (it opens), or a check of the flags said no.
std::optional<std::string> Confirmed(GtkFileChooser* chooser, const FileDialogRequest& request,
                                     const std::vector<FileType>& types) {
  const bool save = request.kind == FileDialogKind::Save;
  gchar* chosen = gtk_file_chooser_get_filename(chooser);
  if (chosen == nullptr) return std::nullopt;
  std::string path(chosen);
  g_free(chosen);
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    if (save) gtk_file_chooser_set_current_name(chooser, "");
    return std::nullopt;
  }
  if (save) path = WithDefaultExtension(std::move(path), chooser, request, types);

  GtkWindow* owner = GTK_WINDOW(chooser);
  const char* title = gtk_window_get_title(owner);
  const std::string name = NameOf(path);
  // The program names files in GBK; a path it cannot hold is refused here, not taken for another.
  if (ToUtf8(ToGbk(path)) != path) {
    Warn(owner, title, name + "\n文件名无效。", false);
    return std::nullopt;
  }
  if ((request.flags & CommonDlgUnit::kPathMustExist) && !g_file_test(FolderOf(path).c_str(), G_FILE_TEST_IS_DIR)) {
    Warn(owner, title, name + "\n路径不存在。\n请检查路径是否正确。", false);
    return std::nullopt;
  }
  const bool exists = g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
  if (save) {
    // The file-must-exist setting is not checked here: a save dialog has to accept a new name.
    if (exists && (request.flags & CommonDlgUnit::kOverwritePrompt) &&
        !Warn(owner, "确认另存为", name + " 已存在。\n要替换它吗?", true)) {
      return std::nullopt;
    }
  } else if (!exists) {
    if (request.flags & CommonDlgUnit::kFileMustExist) {
      Warn(owner, title, name + "\n找不到文件。\n请检查文件名是否正确，然后重试。", false);
      return std::nullopt;
    }
    if ((request.flags & CommonDlgUnit::kCreatePrompt) &&
        !Warn(owner, title, name + "\n该文件不存在。\n要创建该文件吗?", true)) {
      return std::nullopt;
    }
  }
  return path;
}

}  // namespace

std::optional<std::string> GtkModalHost::RunFileDialog(const FileDialogRequest& request) {
  const bool save = request.kind == FileDialogKind::Save;
  std::string title = !request.title.empty() ? request.title : save ? "另存为" : "打开";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
      GTK_RESPONSE_CANCEL, save ? "保存(_S)" : "打开(_O)", GTK_RESPONSE_ACCEPT, nullptr);
  if (dialog == nullptr) return std::nullopt;
  // The chooser's own checks on accepting also add the file to the desktop's recently used
  // list, which this program never writes; the checks are made here instead.
  guint response = g_signal_lookup("response", GTK_TYPE_DIALOG);
  while (gulong handler = g_signal_handler_find(dialog, G_SIGNAL_MATCH_ID, response, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_disconnect(dialog, handler);
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  std::vector<FileType> types = AddFileTypes(chooser, request);
  Propose(chooser, request, save);

  std::optional<std::string> chosen;
  while (!chosen && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    chosen = Confirmed(chooser, request, types);
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

int GtkModalHost::PopupMenu(const PopupMenuRequest& request) {
  // A pop-up without items shows nothing.
  if (request.items.empty()) return -1;
  GtkWindow* owner = OwnerAt(request.screenX, request.screenY);
  GdkWindow* anchor = owner != nullptr ? gtk_widget_get_window(GTK_WIDGET(owner)) : gdk_get_default_root_window();
  if (anchor == nullptr) return -1;

  struct Choice {
    int index = -1;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  } choice;
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (size_t i = 0; i < request.items.size(); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(request.items[i].c_str());
    g_object_set_data(G_OBJECT(item), "index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
                       auto* chosen = static_cast<Choice*>(data);
                       chosen->index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(activated), "index"));
                     }),
                     &choice);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  if (owner != nullptr) gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(owner), nullptr);
  // Deactivation comes before an item's activation, which runs before the loop is back.
  auto quit = +[](GtkWidget*, gpointer data) { g_main_loop_quit(static_cast<Choice*>(data)->loop); };
  g_signal_connect(menu, "deactivate", G_CALLBACK(quit), &choice);
  g_signal_connect(menu, "destroy", G_CALLBACK(quit), &choice);

  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(anchor, &origin_x, &origin_y);
  GdkRectangle at{request.screenX - origin_x, request.screenY - origin_y, 1, 1};
  GdkEvent* trigger = TriggerEvent(anchor);
  gtk_menu_popup_at_rect(GTK_MENU(menu), anchor, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // Not shown when the pointer or keyboard could not be grabbed.
  if (gtk_widget_get_visible(menu)) g_main_loop_run(choice.loop);

  g_signal_handlers_disconnect_by_data(menu, &choice);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  g_main_loop_unref(choice.loop);
  return choice.index;
}

}  // namespace runtime::units
