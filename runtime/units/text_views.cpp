// SPDX-License-Identifier: MIT
#include "runtime/units/text_views.h"

#include "runtime/units/gtk_values.h"

namespace runtime::units {
namespace {

void LeavePrimarySelection(GtkWidget* view, gpointer) {
  gtk_text_buffer_remove_selection_clipboard(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                                             gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
}

// The view's own unrealize removes what its realize added.
void RejoinPrimarySelection(GtkWidget* view, gpointer) {
  gtk_text_buffer_add_selection_clipboard(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                                          gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
}

}  // namespace

std::string CssColour(uint32_t colour, GdkRGBA automatic) {
  GdkRGBA rgba = ToRgba(colour, automatic);
  gchar* text = gdk_rgba_to_string(&rgba);
  std::string result(text);
  g_free(text);
  return result;
}

std::string ToBufferBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string ToWindowsBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

bool TextViewTakesKey(guint keyval, GdkModifierType state, bool multiLine) {
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_Escape:
      return false;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return multiLine;
    default:
      break;
  }
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35) return false;
  return (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0;
}

void KeepOutOfPrimarySelection(GtkWidget* view) {
  g_signal_connect_after(view, "realize", G_CALLBACK(LeavePrimarySelection), nullptr);
  g_signal_connect(view, "unrealize", G_CALLBACK(RejoinPrimarySelection), nullptr);
}

}  // namespace runtime::units
