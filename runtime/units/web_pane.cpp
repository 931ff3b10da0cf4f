// SPDX-License-Identifier: MIT
#include "runtime/units/web_pane.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/Events.h"
#include "platform/Properties.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/unit_factory.h"

namespace runtime::units {
namespace {

using platform::TypedValue;
namespace property = platform::property;

// An offline pane shows only what is on this machine: every sub-resource, frame and
// connection to anything but a local scheme is refused by this policy. Navigations of the pane
// itself are refused in decide-policy, which the policy does not cover.
constexpr const char* kOfflinePolicy = "default-src file: data: blob: 'unsafe-inline' 'unsafe-eval'";

bool IsLocalScheme(const char* uri) {
  const char* scheme = g_uri_peek_scheme(uri);
  if (scheme == nullptr) return false;
  for (std::string_view local : {"file", "data", "about", "blob"}) {
    if (local == scheme) return true;
  }
  return false;
}

// What a routine writes is an address as a user would type it: a full URI, an absolute file
// path, or a host and path that the browser would take as http.
std::string ToUri(const std::string& address) {
  if (address.empty()) return "about:blank";
  // "localhost:8080/x" peeks as scheme "localhost"; a port after the colon marks a host.
  if (const char* scheme = g_uri_peek_scheme(address.c_str())) {
    const size_t after = strlen(scheme) + 1;
    if (after >= address.size() || !g_ascii_isdigit(address[after])) return address;
  }
  if (g_path_is_absolute(address.c_str())) {
    gchar* uri = g_filename_to_uri(address.c_str(), nullptr, nullptr);
    if (uri != nullptr) {
      std::string result(uri);
      g_free(uri);
      return result;
    }
  }
  return "http://" + address;
}

void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // A pane is no browser: nothing a page offers is saved to the user's disk.
  webkit_download_cancel(download);
}

}  // namespace

WebKitWebContext* WebPaneContext() {
  static WebKitWebContext* const context = [] {
    WebKitWebContext* made = webkit_web_context_new_ephemeral();
    // bubblewrap cannot set up its namespaces for root in most containers; only root goes
    // without the sandbox.
    webkit_web_context_set_sandbox_enabled(made, geteuid() != 0);
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(made, "download-started", G_CALLBACK(CancelDownload), nullptr);
    return made;
  }();
  return context;
}

// A raise or an offline page waiting for the main loop, so that routines never run inside a
// WebKit callback.
struct WebPaneUnit::Posted {
  WebPaneUnit* pane;
  std::string refused;  // empty: raise DownloadComplete; else the address refused offline
  guint source = 0;
};

struct WebPaneUnit::Signals {
  static void LoadChanged(WebKitWebView*, WebKitLoadEvent load, gpointer data) {
    auto& pane = *static_cast<WebPaneUnit*>(data);
    if (load == WEBKIT_LOAD_STARTED) pane.current_load_raises_ = true;
    if (load == WEBKIT_LOAD_FINISHED && pane.current_load_raises_) pane.Post({});
  }

  static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto& pane = *static_cast<WebPaneUnit*>(data);
    // A load replaced by another never ended as far as the program is concerned.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      pane.current_load_raises_ = false;
      return FALSE;
    }
    // A response the pane will not show leaves the page where it was; the load still ended.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
      return FALSE;
    }
    // The error page is this load's end: its own finish raises the event, with the failed
    // address showing.
    pane.current_load_raises_ = false;
    pane.ShowErrorPage(uri, error->message);
    return TRUE;
  }

  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
    auto& pane = *static_cast<WebPaneUnit*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (!pane.offline_) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || IsLocalScheme(uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    pane.Post(uri);
    return TRUE;
  }

  // target=_blank and window.open land in this same pane: no other windows.
  static GtkWidget* Create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
    return nullptr;
  }

  static gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto& pane = *static_cast<WebPaneUnit*>(data);
    if (!pane.silent_) return FALSE;
    // Answered as a user who is never asked: confirm is no, prompt gives nothing, and a page
    // asking to be kept on leaving is left anyway.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, TRUE); break;
      default: break;
    }
    return TRUE;
  }

  static gboolean Authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    auto& pane = *static_cast<WebPaneUnit*>(data);
    if (!pane.silent_) return FALSE;
    webkit_authentication_request_cancel(request);
    return TRUE;
  }

  static gboolean Print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
    return static_cast<WebPaneUnit*>(data)->silent_ ? TRUE : FALSE;
  }

  // A page going full screen would take over the program's own window.
  static gboolean EnterFullscreen(WebKitWebView*, gpointer) { return TRUE; }

  // Runs only for what the page left unhandled; it must not reach the box, which would raise
  // the unit's mouse events.
  static gboolean KeepPointerEvent(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

  static gboolean RunPosted(gpointer data) {
    std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
    WebPaneUnit& pane = *posted->pane;
    std::erase(pane.posted_, posted.get());
    if (posted->refused.empty()) {
      // The routine may destroy the window and this unit with it.
      pane.form().Raise(pane.id(), platform::event::html_viewer::DownloadComplete);
    } else {
      pane.ShowErrorPage(posted->refused, "脱机工作时无法访问网络。");
    }
    return G_SOURCE_REMOVE;
  }
};

WebPaneUnit::WebPaneUnit(Form& form, const UnitTemplate& spec) : Unit(form, spec) {
  font_size_ = static_cast<int32_t>(std::clamp<int64_t>(spec.Integer(property::html_viewer::FontSize, 2), 0, 4));
  offline_ = spec.Integer(property::html_viewer::Offline) != 0;
  silent_ = spec.Integer(property::html_viewer::Silent) != 0;

  // Compositing without a GPU works everywhere and keeps memory down; the panes show
  // ordinary pages.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "zoom-text-only", TRUE,
      "enable-fullscreen", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", WebPaneContext(), "settings", settings,
                                       "default-content-security-policy", offline_ ? kOfflinePolicy : nullptr,
                                       nullptr));
  g_object_unref(settings);
  webkit_web_view_set_zoom_level(view_, kZoomLevels[font_size_]);
  gtk_widget_set_can_focus(GTK_WIDGET(view_), TRUE);

  g_signal_connect(view_, "load-changed", G_CALLBACK(Signals::LoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(Signals::LoadFailed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(Signals::DecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(Signals::Create), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(Signals::ScriptDialog), this);
  g_signal_connect(view_, "authenticate", G_CALLBACK(Signals::Authenticate), this);
  g_signal_connect(view_, "print", G_CALLBACK(Signals::Print), this);
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(Signals::EnterFullscreen), this);
  for (const char* name : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"}) {
    g_signal_connect_after(view_, name, G_CALLBACK(Signals::KeepPointerEvent), this);
  }

  SetContent(GTK_WIDGET(view_));
  // Loading is asynchronous: the window is built and shown while the page comes in.
  Navigate(ToUri(ToUtf8(spec.Text(property::html_viewer::Url))));
}

WebPaneUnit::~WebPaneUnit() {
  g_signal_handlers_disconnect_by_data(view_, this);
  for (Posted* posted : posted_) {
    g_source_remove(posted->source);
    delete posted;
  }
}

bool WebPaneUnit::TakesKey(guint keyval, GdkModifierType) const {
  // The page keeps its keys (Enter submits, arrows scroll); Tab and Esc stay the window's.
  return keyval != GDK_KEY_Tab && keyval != GDK_KEY_ISO_Left_Tab && keyval != GDK_KEY_KP_Tab &&
         keyval != GDK_KEY_Escape;
}

std::span<const Unit::PropertyEntry> WebPaneUnit::OwnProperties() const {
  // Offline decides the page's content policy, which WebKit fixes when the view is made.
  static constexpr PropertyEntry kProperties[] = {
      UnitProperty<WebPaneUnit, &WebPaneUnit::ReadFontSize, &WebPaneUnit::WriteFontSize>(
          property::html_viewer::FontSize),
      UnitProperty<WebPaneUnit, &WebPaneUnit::ReadOffline>(property::html_viewer::Offline),
      UnitProperty<WebPaneUnit, &WebPaneUnit::ReadSilent, &WebPaneUnit::WriteSilent>(property::html_viewer::Silent),
      UnitProperty<WebPaneUnit, &WebPaneUnit::ReadUrl, &WebPaneUnit::WriteUrl>(property::html_viewer::Url),
  };
  return kProperties;
}

TypedValue WebPaneUnit::ReadFontSize() { return TypedValue::Integer(font_size_); }

bool WebPaneUnit::WriteFontSize(const TypedValue& value) {
  auto size = IntegerOf(value);
  if (!size || *size < 0 || *size > 4) return false;
  font_size_ = *size;
  webkit_web_view_set_zoom_level(view_, kZoomLevels[font_size_]);
  return true;
}

TypedValue WebPaneUnit::ReadOffline() { return TypedValue::Logical(offline_); }

TypedValue WebPaneUnit::ReadSilent() { return TypedValue::Logical(silent_); }

bool WebPaneUnit::WriteSilent(const TypedValue& value) {
  auto silent = IntegerOf(value);
  if (!silent) return false;
  silent_ = *silent != 0;
  return true;
}

TypedValue WebPaneUnit::ReadUrl() {
  const char* uri = webkit_web_view_get_uri(view_);
  return NewTextValue(uri != nullptr ? ToGbk(uri) : std::string());
}

bool WebPaneUnit::WriteUrl(const TypedValue& value) {
  auto address = TextOf(value);
  if (!address) return false;
  Navigate(ToUri(ToUtf8(*address)));
  return true;
}

void WebPaneUnit::Navigate(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

void WebPaneUnit::ShowErrorPage(const std::string& uri, const std::string& message) {
  gchar* escaped_uri = g_markup_escape_text(uri.c_str(), -1);
  gchar* escaped_message = g_markup_escape_text(message.c_str(), -1);
  gchar* html = g_strdup_printf(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示该网页</title>"
      "<style>body{font:14px sans-serif;margin:16px;color:#333}p{word-break:break-all}</style></head>"
      "<body><h3>无法显示该网页</h3><p>%s</p><p>%s</p></body></html>",
      escaped_message, escaped_uri);
  webkit_web_view_load_alternate_html(view_, html, uri.c_str(), nullptr);
  g_free(html);
  g_free(escaped_message);
  g_free(escaped_uri);
}

void WebPaneUnit::Post(std::string refused) {
  auto* posted = new Posted{this, std::move(refused)};
  posted_.push_back(posted);
  posted->source = g_idle_add(&Signals::RunPosted, posted);
}

REGISTER_UNIT_TYPE(platform::TypeCode::HtmlViewer, WebPaneUnit)

}  // namespace runtime::units
