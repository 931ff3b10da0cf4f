// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <span>
#include <string>
#include <vector>

#include "runtime/units/unit.h"

namespace runtime::units {

// The one web context every pane shares: ephemeral, so nothing of the pages is written to the
// user's disk. Made on first use.
WebKitWebContext* WebPaneContext();

// A web pane: a WebKitWebView filling the box. Its start page begins loading as the unit is
// made; event 4 is raised each time a load of the pane ends, failed loads included.
class WebPaneUnit final : public Unit {
 public:
  WebPaneUnit(Form& form, const UnitTemplate& spec);
  ~WebPaneUnit() override;

  WebKitWebView* view() const { return view_; }

  GtkWidget* FocusWidget() const override { return GTK_WIDGET(view_); }
  bool TakesKey(guint keyval, GdkModifierType state) const override;
  bool RaisesContentMouseEvents() const override { return false; }

  // Zoom factors of FontSize 0 to 4; 2 is the page's own size.
  static constexpr double kZoomLevels[] = {0.7, 0.85, 1.0, 1.15, 1.3};

 protected:
  std::span<const PropertyEntry> OwnProperties() const override;

 private:
  platform::TypedValue ReadFontSize();
  bool WriteFontSize(const platform::TypedValue& value);
  platform::TypedValue ReadOffline();
  platform::TypedValue ReadSilent();
  bool WriteSilent(const platform::TypedValue& value);
  platform::TypedValue ReadUrl();
  bool WriteUrl(const platform::TypedValue& value);

  void Navigate(const std::string& uri);
  void ShowErrorPage(const std::string& uri, const std::string& message);
  // Queues a DownloadComplete raise (empty `refused`) or the page for an address refused offline.
  void Post(std::string refused);

  struct Signals;
  struct Posted;
  friend struct Signals;

  WebKitWebView* view_ = nullptr;
  int32_t font_size_ = 2;
  bool offline_ = false;
  bool silent_ = false;
  bool current_load_raises_ = true;  // cleared when the load was cancelled or an error page follows
  std::vector<Posted*> posted_;      // idle callbacks still to run, removed with the unit
};

}  // namespace runtime::units
