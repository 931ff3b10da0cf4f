// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/Services.h"
#include "runtime/core/registry.h"
#include "runtime/units/web_pane.h"
#include "tests/gui/harness/gui_harness.h"
#include "tests/support/local_http_server.h"

namespace {

using platform::TypedValue;
using platform::UnitId;
namespace property = platform::property;
using runtime::units::WebPaneUnit;

constexpr UnitId kLeft = UnitId::超文本浏览框1;
constexpr UnitId kRight = UnitId::超文本浏览框2;

struct Raised {
  UnitId unit;
  std::string url;  // what property 11 read inside the routine
};
// Filled by the event routines, which are plain functions and can reach the tests only through
// globals. SetUp resets them because they outlive each test.
std::vector<Raised> raised;
std::function<void(UnitId)> on_raised;  // runs inside the routine, after recording
int mouse_events = 0;

std::string ReadUrl(UnitId unit) {
  // Goes to the unit directly, so it gives the same answer inside an event routine as in a test
  // body.
  TypedValue value = runtime::FindUnit(platform::WindowId::Start, unit)->ReadProperty(property::html_viewer::Url);
  std::string url = value.AsText() != nullptr ? value.AsText() : "";
  // The text returned by the read belongs to the caller. It is copied into the string before it is
  // released here.
  platform::RuntimeFree(value.AsText());
  return url;
}

// The routine does not learn from its arguments which pane raised the event, so each pane gets its
// own instance with the unit built in.
template <UnitId unit>
TypedValue OnDownloadComplete(int32_t, const TypedValue*) {
  // Recorded before the hook runs, so a hook sees raised.size() as 1 during the first event.
  raised.push_back({unit, ReadUrl(unit)});
  if (on_raised) on_raised(unit);
  return {};
}

TypedValue OnMouse(int32_t, const TypedValue*) {
  ++mouse_events;
  return {};
}

size_t RaisedFor(UnitId unit) {
  return static_cast<size_t>(std::count_if(raised.begin(), raised.end(), [&](const Raised& r) { return r.unit == unit; }));
}

using gui::Evaluate;
using gui::Html;

// A port nothing listens on: a server's, once it is gone.
uint16_t RefusedPort() {
  test_support::LocalHttpServer gone;
  return gone.port();
}

class WebPaneTest : public testing::Test {
 protected:
  void SetUp() override {
    raised.clear();
    on_raised = nullptr;
    mouse_events = 0;
    // This page serves two tests: its link asks for a new window, and its script turns a mouse
    // press into a title that the test can read.
    server.route("/a.html", Html("A<a id=\"blank\" href=\"/b.html\" target=\"_blank\">B</a>"
                                 "<script>document.addEventListener('mousedown', () => document.title = 'pressed');"
                                 "</script>"));
    server.route("/b.html", Html("B"));
    // Only the template is made here. Tests add panes and bindings to it first and then call
    // Build.
    spec = gui::MakeWindow();
  }
  // A hook may capture locals of the test body by reference. They are gone by now, while the form
  // still exists until the fixture is destroyed.
  void TearDown() override { on_raised = nullptr; }

  // Must be called before Build, which makes the form from spec. The defaults mean normal text
  // size, online, and script dialogs let through.
  void AddPane(UnitId id, int left, const std::string& url, int64_t font_size = 2, int64_t offline = 0,
               int64_t silent = 0) {
    namespace pane_property = property::html_viewer;
    runtime::UnitTemplate pane = gui::MakeUnit(platform::TypeCode::HtmlViewer, id, left, 10, 300, 300);
    pane.tabStop = true;
    pane.settings[static_cast<int32_t>(pane_property::FontSize)] = font_size;
    pane.settings[static_cast<int32_t>(pane_property::Offline)] = offline;
    pane.settings[static_cast<int32_t>(pane_property::Silent)] = silent;
    pane.settings[static_cast<int32_t>(pane_property::Url)] = url;
    spec.units.push_back(pane);
    // Any id other than kLeft is recorded as kRight, so a third pane would need its own instance.
    gui::Bind(spec, id, platform::event::html_viewer::DownloadComplete,
              id == kLeft ? &OnDownloadComplete<kLeft> : &OnDownloadComplete<kRight>);
  }

  // On a second call the new form is built before the old one is released, so tests that build in
  // a loop reset form first.
  void Build(bool show = true) { form = std::make_unique<gui::FormUnderTest>(spec, show); }
  // The cast throws if the unit is not a web pane. The reference is valid only as long as the
  // form.
  WebPaneUnit& Pane(UnitId id = kLeft) { return dynamic_cast<WebPaneUnit&>(form->unit(id)); }
  // The count is the total since raised was last cleared, not the number of new events.
  bool WaitForEvents(size_t count, UnitId id = kLeft) {
    return gui::PumpUntil([&] { return RaisedFor(id) >= count; });
  }
  bool WriteUrl(const std::string& url, UnitId id = kLeft) {
    return Pane(id).WriteProperty(property::html_viewer::Url, TypedValue::Text(url.c_str()));
  }
  // The space after the path ends the match, so a request for "/b.html?opened" is not counted for
  // "/b.html".
  size_t RequestsFor(const std::string& path) const {
    auto requests = server.requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const std::string& request) {
      return request.starts_with("GET " + path + " ");
    }));
  }

  // Declared before form and so destroyed after it: the panes never outlive the server they load
  // from.
  test_support::LocalHttpServer server;
  runtime::WindowTemplate spec;
  std::unique_ptr<gui::FormUnderTest> form;
};

TEST_F(WebPaneTest, StartPageLoadsBeforeTheWindowShowsAndRaisesOncePerLoad) {
  AddPane(kLeft, 10, server.url("/a.html"));
  Build(/*show=*/false);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(raised[0].url, server.url("/a.html"));
  EXPECT_EQ(ReadUrl(kLeft), server.url("/a.html"));

  ASSERT_TRUE(WriteUrl(server.url("/b.html")));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(raised[1].url, server.url("/b.html"));
  // Leaves time for a second event or a repeated request, which the counts below would reveal.
  gui::Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(RaisedFor(kLeft), 2u);
  EXPECT_EQ(RequestsFor("/a.html"), 1u);
  EXPECT_EQ(RequestsFor("/b.html"), 1u);
}

TEST_F(WebPaneTest, RoutineMayNavigateFromItsOwnEvent) {
  AddPane(kLeft, 10, server.url("/a.html"));
  const std::string next = server.url("/b.html");
  on_raised = [&](UnitId) {
    // Without the check on the size, each load would start another and the test would never come
    // to rest.
    if (raised.size() == 1) WriteUrl(next);
  };
  Build();
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(raised[1].url, next);
}

TEST_F(WebPaneTest, FailedLoadEndsWithOneEventAndShowsItsAddress) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/";
  AddPane(kLeft, 10, refused);
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(raised[0].url, refused);
  // The error page that follows is part of the same load.
  gui::Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(RaisedFor(kLeft), 1u);

  ASSERT_TRUE(WriteUrl(server.url("/b.html")));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(raised[1].url, server.url("/b.html"));
}

TEST_F(WebPaneTest, LoadReplacedBeforeItEndsRaisesNothing) {
  server.hold("/slow.html");
  AddPane(kLeft, 10, server.url("/a.html"));
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_TRUE(WriteUrl(server.url("/slow.html")));
  // The request must have reached the server first, so that the write below replaces a load that
  // is really under way.
  ASSERT_TRUE(gui::PumpUntil([&] { return RequestsFor("/slow.html") == 1; }));
  ASSERT_TRUE(WriteUrl(server.url("/b.html")));
  ASSERT_TRUE(WaitForEvents(2));
  gui::Pump(std::chrono::milliseconds(300));
  // One event for the start page and one for /b.html, none for the load in between.
  ASSERT_EQ(RaisedFor(kLeft), 2u);
  EXPECT_EQ(raised[1].url, server.url("/b.html"));
}

TEST_F(WebPaneTest, AddressesAsTypedBecomeUris) {
  // Offline, so that no name is ever looked up: the refused page still shows the address.
  AddPane(kLeft, 10, "about:blank", 2, /*offline=*/1);
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string typed, uri;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port + "/b.html", server.url("/b.html")},
      // Also reads as a URI of scheme "localhost".
      {"localhost:" + port + "/b.html", "http://localhost:" + port + "/b.html"},
      {"/nonexistent/page.html", "file:///nonexistent/page.html"},
      {"", "about:blank"},
  };
  // Starts at 1 for the start page. Each write must then add an event, even when the page is
  // refused.
  size_t events = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(WriteUrl(c.typed));
    ASSERT_TRUE(WaitForEvents(++events));
    EXPECT_EQ(raised.back().url, c.uri);
  }
  // Two of the addresses name this very server, so an empty list shows that the offline setting
  // stopped them.
  EXPECT_TRUE(server.requests().empty());
  // Only the type is wrong here: the address property does not take a number.
  EXPECT_FALSE(Pane().WriteProperty(property::html_viewer::Url, TypedValue::Integer(1)));
}

TEST_F(WebPaneTest, NewWindowRequestsNavigateThisPane) {
  struct Case {
    const char* script;
    const char* path;
  };
  // One link click and one script call. The closing 0 gives Evaluate a plain number as its result,
  // not whatever the call before it returns.
  const Case cases[] = {
      {"document.getElementById('blank').click(); 0", "/b.html"},
      {"window.open('/b.html?opened'); 0", "/b.html?opened"},
  };
  AddPane(kLeft, 10, server.url("/a.html"));
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  // The caller owns the list but not the windows in it, so only the list is freed.
  GList* before = gtk_window_list_toplevels();
  const guint toplevels = g_list_length(before);
  g_list_free(before);
  size_t events = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Every case starts from a fresh /a.html, so it uses two events: 2 and 3 for the first case, 4
    // and 5 for the second.
    ASSERT_TRUE(WriteUrl(server.url("/a.html")));
    ASSERT_TRUE(WaitForEvents(++events));
    Evaluate(Pane().view(), c.script);
    ASSERT_TRUE(WaitForEvents(++events));
    EXPECT_EQ(raised.back().url, server.url(c.path));
    GList* after = gtk_window_list_toplevels();
    // An unchanged count means that the request opened no window beside the pane.
    EXPECT_EQ(g_list_length(after), toplevels);
    g_list_free(after);
  }
}

TEST_F(WebPaneTest, HidingKeepsThePageWithoutReload) {
  AddPane(kLeft, 10, server.url("/a.html"));
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  ASSERT_TRUE(WriteUrl(server.url("/b.html")));
  ASSERT_TRUE(WaitForEvents(2));
  // The variable lives only in the loaded document. A reload would lose it even if the address
  // stayed the same.
  Evaluate(Pane().view(), "window.marker = 42");

  ASSERT_TRUE(Pane().WriteProperty(property::Visible, TypedValue::Logical(false)));
  gui::Settle();
  // Hiding must really unmap the view, or the checks below would prove nothing about coming back.
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(Pane().view())));
  gui::Pump(std::chrono::milliseconds(200));
  ASSERT_TRUE(Pane().WriteProperty(property::Visible, TypedValue::Logical(true)));
  gui::Settle();
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(Pane().view())));
  gui::Pump(std::chrono::milliseconds(300));

  EXPECT_EQ(ReadUrl(kLeft), server.url("/b.html"));
  EXPECT_EQ(Evaluate(Pane().view(), "String(window.marker)"), "42");
  EXPECT_EQ(RequestsFor("/b.html"), 1u);
  EXPECT_EQ(RaisedFor(kLeft), 2u);
}

TEST_F(WebPaneTest, FontSizeSetsTextZoom) {
  struct Case {
    int64_t font_size;
    double zoom;
  };
  // Size 2 is normal, and each step away from it changes the zoom by 0.15: size 0 gives 1.0 - 2 *
  // 0.15 = 0.7.
  const Case cases[] = {{0, 0.7}, {1, 0.85}, {2, 1.0}, {3, 1.15}, {4, 1.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font_size);
    // AddPane appends to spec, so each round needs an empty template.
    spec = gui::MakeWindow();
    AddPane(kLeft, 10, "about:blank", c.font_size);
    Build(/*show=*/false);
    WebKitWebView* view = Pane().view();
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), c.zoom);
    // Only text is scaled; pictures keep their size.
    EXPECT_TRUE(webkit_settings_get_zoom_text_only(webkit_web_view_get_settings(view)));
    EXPECT_EQ(Pane().ReadProperty(property::html_viewer::FontSize).AsInteger(), c.font_size);
    form.reset();
  }
}

TEST_F(WebPaneTest, FontSizeWritesChangeZoomAndRefuseOutOfRange) {
  AddPane(kLeft, 10, "about:blank");
  Build(/*show=*/false);
  WebKitWebView* view = Pane().view();
  EXPECT_TRUE(Pane().WriteProperty(property::html_viewer::FontSize, TypedValue::Integer(4)));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 1.3);
  // A floating-point value is accepted as well: 1.0 selects size 1.
  EXPECT_TRUE(Pane().WriteProperty(property::html_viewer::FontSize, TypedValue::Double(1.0)));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 0.85);
  // One past each end of the range 0 to 4. Both writes must fail and leave the earlier size and
  // zoom in place.
  EXPECT_FALSE(Pane().WriteProperty(property::html_viewer::FontSize, TypedValue::Integer(5)));
  EXPECT_FALSE(Pane().WriteProperty(property::html_viewer::FontSize, TypedValue::Integer(-1)));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(view), 0.85);
  EXPECT_EQ(Pane().ReadProperty(property::html_viewer::FontSize).AsInteger(), 1);
}

TEST_F(WebPaneTest, SilentKeepsScriptDialogsFromWebKit) {
  struct Case {
    int64_t silent;
    bool reaches_webkit;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.silent);
    spec = gui::MakeWindow();
    AddPane(kLeft, 10, server.url("/b.html"), 2, 0, c.silent);
    Build();
    // Drops the event of the previous round, so that the wait is for the page of this one.
    raised.clear();
    ASSERT_TRUE(WaitForEvents(1));
    // Connected after the pane's own handler: it runs only when the pane let the dialog
    // through, and then answers it itself so that nothing is left open.
    int reached = 0;
    gulong handler = g_signal_connect(Pane().view(), "script-dialog",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer data) -> gboolean {
                                        ++*static_cast<int*>(data);
                                        return TRUE;
                                      }),
                                      &reached);
    // The confirm answers false in both cases: nobody accepts it, whether the pane or the handler
    // above deals with it. Only the count tells the cases apart.
    EXPECT_EQ(Evaluate(Pane().view(), "alert('a'); String(confirm('c'))"), "false");
    // Two dialogs, the alert and the confirm.
    EXPECT_EQ(reached, c.reaches_webkit ? 2 : 0);
    g_signal_handler_disconnect(Pane().view(), handler);
    form.reset();
  }
}

TEST_F(WebPaneTest, OfflinePaneFetchesNothingFromTheNetwork) {
  // A local page whose picture and frame are on the server.
  gchar* folder = g_dir_make_tmp("web-pane-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  gchar* file = g_build_filename(folder, "local.html", nullptr);
  // The text comes before the picture, which makes it the first child of the body that is read
  // below.
  const std::string local = "<!DOCTYPE html><html><body>local<img src=\"" + server.url("/picture.png") +
                            "\"><iframe src=\"" + server.url("/b.html") + "\"></iframe></body></html>";
  // A length of -1 makes GLib write up to the terminating zero.
  ASSERT_TRUE(g_file_set_contents(file, local.c_str(), -1, nullptr));
  gchar* local_uri = g_filename_to_uri(file, nullptr, nullptr);

  AddPane(kLeft, 10, local_uri, 2, /*offline=*/1);
  AddPane(kRight, 320, server.url("/a.html"), 2, /*offline=*/1);
  Build();
  ASSERT_TRUE(WaitForEvents(1, kLeft));
  ASSERT_TRUE(WaitForEvents(1, kRight));
  EXPECT_EQ(ReadUrl(kLeft), local_uri);
  // The local page itself must have loaded; an error page under the same address would not have
  // this text.
  EXPECT_EQ(Evaluate(Pane(kLeft).view(), "document.body.firstChild.textContent"), "local");
  // The refused page shows its address, as a failed load does.
  EXPECT_EQ(ReadUrl(kRight), server.url("/a.html"));
  EXPECT_TRUE(Pane(kRight).ReadProperty(property::html_viewer::Offline).AsLogical());
  gui::Pump(std::chrono::milliseconds(300));
  // Covers the picture and the frame of the left pane as well as the whole page of the right one.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(RaisedFor(kRight), 1u);

  // The pane that shows the file goes before the file and its folder are deleted.
  form.reset();
  g_remove(file);
  g_rmdir(folder);
  g_free(local_uri);
  g_free(file);
  g_free(folder);
}

TEST_F(WebPaneTest, OfferedFilesAreNotSaved) {
  test_support::Response binary("\x01\x02binary");
  // The two routes offer a file in different ways: this one by a content type that is not
  // displayed, the other by a header that asks for saving a page that could be displayed.
  binary.headers.emplace_back("Content-Type", "application/octet-stream");
  server.route("/file.bin", binary);
  test_support::Response attached = Html("attached");
  attached.headers.emplace_back("Content-Disposition", "attachment; filename=\"attached.html\"");
  server.route("/attached.html", attached);
  AddPane(kLeft, 10, server.url("/a.html"));
  Build();
  ASSERT_TRUE(WaitForEvents(1));

  std::vector<WebKitDownload*> downloads;
  gulong handler = g_signal_connect(
      runtime::units::WebPaneContext(), "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
        // The extra reference keeps each download alive until it is examined at the end of the
        // test.
        static_cast<std::vector<WebKitDownload*>*>(data)->push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
      }),
      &downloads);
  size_t events = 1;
  for (const char* path : {"/file.bin", "/attached.html"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(WriteUrl(server.url(path)));
    // A load that turns into a download still ends with one event, after which the pane reports
    // the page it had before.
    ASSERT_TRUE(WaitForEvents(++events));
    EXPECT_EQ(ReadUrl(kLeft), server.url("/a.html"));
  }
  gui::Pump(std::chrono::milliseconds(300));
  // The context is shared by all panes and can outlive this test, while downloads is a local that
  // the handler points to.
  g_signal_handler_disconnect(runtime::units::WebPaneContext(), handler);
  for (WebKitDownload* download : downloads) {
    // No destination was ever chosen, so there is no file that the data could have gone to.
    EXPECT_EQ(webkit_download_get_destination(download), nullptr);
    g_object_unref(download);
  }
}

TEST_F(WebPaneTest, PanesShareOneEphemeralContext) {
  server.route("/c.html", Html("C"));
  AddPane(kLeft, 10, server.url("/a.html"));
  AddPane(kRight, 320, server.url("/c.html"));
  Build();
  ASSERT_TRUE(WaitForEvents(1, kLeft));
  ASSERT_TRUE(WaitForEvents(1, kRight));
  EXPECT_EQ(ReadUrl(kLeft), server.url("/a.html"));
  EXPECT_EQ(ReadUrl(kRight), server.url("/c.html"));
  WebKitWebContext* context = webkit_web_view_get_context(Pane(kLeft).view());
  EXPECT_EQ(context, webkit_web_view_get_context(Pane(kRight).view()));
  // An ephemeral context keeps its website data in memory and writes none of it to disk.
  EXPECT_TRUE(webkit_web_context_is_ephemeral(context));
}

TEST_F(WebPaneTest, PressesGoToThePageNotToTheUnit) {
  AddPane(kLeft, 10, server.url("/a.html"));
  for (auto event : {platform::event::LeftButtonDown, platform::event::LeftButtonUp,
                     platform::event::RightButtonDown, platform::event::RightButtonUp, platform::event::MouseMove}) {
    // All five events go to one counter, so a single stray one is enough to fail the test.
    gui::Bind(spec, kLeft, event, &OnMouse);
  }
  Build();
  ASSERT_TRUE(WaitForEvents(1));
  gui::Settle();
  WebKitWebView* view = Pane().view();
  // The right press below must not leave WebKit's menu open for the tests that follow.
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                         WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // The page may not take input as soon as it has loaded, so the click is repeated every 500 ms
  // until the script has changed the title. The point 150, 150 lies inside the pane, which covers
  // 10 to 310 both ways.
  ASSERT_TRUE(gui::PumpUntil([&] {
    gui::Click(form->window(), 150, 150);
    return gui::PumpUntil([&] { return g_strcmp0(webkit_web_view_get_title(view), "pressed") == 0; },
                          std::chrono::milliseconds(500));
  }));
  gui::Click(form->window(), 150, 150, 3);
  gui::Settle();
  // The title has shown that the page got the press, so zero here means the unit's own mouse
  // routines were passed over.
  EXPECT_EQ(mouse_events, 0);
}

}  // namespace
