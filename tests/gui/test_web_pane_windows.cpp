// SPDX-License-Identifier: MIT
// The window handles of the forms, units and browser windows; the page's real input through
// the page window's procedure; the program's context-menu blocker on top of them; pop-up menus.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "runtime/core/memory.h"
#include "runtime/core/modal.h"
#include "runtime/units/gtk_modal.h"
#include "runtime/units/gtk_values.h"
#include "runtime/units/web_pane.h"
#include "runtime/user32/user32.h"
#include "tests/gui/harness/gui_harness.h"
#include "tests/support/local_http_server.h"

namespace {

using namespace std::chrono_literals;
using platform::CoreCommand;
using platform::DllCommand;
using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowHandle;
using platform::WindowId;
using platform::WindowProc;
using runtime::user32::DefaultWindowProc;
using runtime::user32::ProcedureOf;

// The two browser panes of the program's form. Which of them the program hooks first depends on
// loading, so tests on both must not assume an order.
constexpr UnitId kLeft = UnitId::超文本浏览框1;
constexpr UnitId kRight = UnitId::超文本浏览框2;
// Window classes below a pane, outermost first. PageWindow and the chain test step from parent to
// child in this order, so the last entry is the window that takes the page's messages.
constexpr const char* kChain[] = {"Shell Embedding", "Shell DocObject View", "Internet Explorer_Server"};

// Asks for the handle through the core command, as program code does. A unit without a window
// gives 0, still typed Integer, so callers that need a real window have to check for 0 themselves.
WindowHandle HandleOf(UnitId unit, TypeCode type) {
  TypedValue handle =
      platform::CallCoreCommand(CoreCommand::GetWindowHandle, {TypedValue::Unit(WindowId::Start, unit, type)});
  EXPECT_EQ(handle.type, TypeCode::Integer);
  return static_cast<WindowHandle>(handle.value);
}

// DLL commands take each argument as an intptr_t. The text overload passes the address only, so
// the string must live until the call returns; a null pointer becomes 0, which FindWindowExA takes
// as "any".
intptr_t Arg(WindowHandle handle) { return static_cast<intptr_t>(handle); }
intptr_t Arg(const char* text) { return reinterpret_cast<intptr_t>(text); }

// Parent 0 searches the top-level windows, and `after` 0 starts at the first candidate. A null
// class or title matches anything, whereas "" as the title matches only a window whose title is
// empty.
WindowHandle Find(WindowHandle parent, WindowHandle after, const char* class_name, const char* title) {
  return static_cast<WindowHandle>(
      platform::CallDllCommand(DllCommand::FindWindowExA, {Arg(parent), Arg(after), Arg(class_name), Arg(title)}));
}

// Returns the procedure that was in place, or 0 when the call is refused. Keep the result: it is
// the only thing that restores the window or lets a hook pass messages on.
intptr_t SetProcedure(WindowHandle window, intptr_t procedure, int32_t index = platform::GWL_WNDPROC) {
  return platform::CallDllCommand(DllCommand::SetWindowLongA, {Arg(window), index, procedure});
}

intptr_t ProcedureArg(WindowProc procedure) { return reinterpret_cast<intptr_t>(procedure); }

// The window of the pane's page, found as the program finds it.
WindowHandle PageWindow(UnitId pane) {
  // Each search covers direct children only, so the window found in one step has to be the parent
  // of the next. The result is 0 when the last class is not found.
  WindowHandle window = HandleOf(pane, TypeCode::HtmlViewer);
  for (const char* class_name : kChain) window = Find(window, 0, class_name, "");
  return window;
}

// Two 16-bit halves, as a procedure unpacks lParam.
intptr_t Pack(int low, int high) {
  // The casts to uint16_t stop a negative half from spreading into the other one, and the uint32_t
  // stage keeps the result from being sign-extended. Pack(50, 100) is 100 * 65536 + 50 = 6553650;
  // Pack(-1, -1) is 0xFFFFFFFF, not -1, where intptr_t has 64 bits.
  return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
}

// Position in root-window coordinates, the same space as a pop-up's screenX and screenY, so the
// two can be compared directly.
GdkPoint PointerOnScreen() {
  GdkPoint at{};
  gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())), nullptr, &at.x,
                          &at.y);
  return at;
}

// Root coordinates of the window's top left corner. Adding a position inside the window gives the
// screen position that wheel messages, menu requests and pop-ups carry.
GdkPoint OriginOf(GdkWindow* window) {
  GdkPoint at{};
  gdk_window_get_origin(window, &at.x, &at.y);
  return at;
}

// The view has a GdkWindow only once it is realized, so call this after the form is up.
GdkWindow* Surface(WebKitWebView* view) { return gtk_widget_get_window(GTK_WIDGET(view)); }

// Counts WebKit's context-menu requests; the real menu never shows.
gulong CountContextMenus(WebKitWebView* view, int* count) {
  // Returning TRUE tells WebKit the request is handled. The handler writes through `count` for as
  // long as it is connected, so the counter must outlive that connection; the returned id can be
  // used to end it earlier.
  return g_signal_connect(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return TRUE;
      }),
      count);
}

using gui::Evaluate;
using gui::Html;

// Both halves are needed: a view that has not begun the new load is not loading either, and only
// the address tells the new page from the one before.
bool Loaded(WebKitWebView* view, const std::string& uri) {
  return gui::PumpUntil([&] { return !webkit_web_view_is_loading(view) && uri == webkit_web_view_get_uri(view); });
}

// Repeats `act` until the page shows it got it: the first input may come before the page is
// laid out.
bool UntilPageGets(WebKitWebView* view, const std::function<void()>& act, const char* probe) {
  // `act` may run several times, so it has to be harmless to repeat. Each try gets 500 ms for
  // `probe`, a script expression, to evaluate to the text "true" before the input is sent again.
  return gui::PumpUntil([&] {
    act();
    return gui::PumpUntil([&] { return Evaluate(view, probe) == "true"; }, 500ms);
  });
}

// First in this file: the program keeps its hook state for the life of the process.
TEST(ProgramBlocker, SwallowsRightClicksOnTheFirstLoadedPageOnly) {
  test_support::LocalHttpServer server;
  // The link is stretched over the whole viewport, so a left click anywhere follows it to /b.html,
  // and the title shows whether a motion event got through to the script.
  server.route("/links.html", Html("<a href=\"/b.html\" style=\"position:fixed;inset:0\">B</a>"
                                   "<script>onmousemove = () => document.title = 'moved'</script>"));
  server.route("/b.html", Html("B"));
  // Before the program: its windows' handlers hold these.
  int menus[2] = {0, 0};
  struct Seen {
    WindowHandle page = 0;
    WindowProc procedure = nullptr;
  } seen;
  gui::ProgramUnderTest program;
  // The host's record is shared between tests, and the pop-up counts below are absolute (1, then
  // 3), so it has to start out empty.
  gui::Modal().Reset();
  WebKitWebView* views[] = {static_cast<runtime::units::WebPaneUnit*>(program.form().Find(kLeft))->view(),
                            static_cast<runtime::units::WebPaneUnit*>(program.form().Find(kRight))->view()};
  const WindowHandle pages[] = {PageWindow(kLeft), PageWindow(kRight)};
  ASSERT_NE(pages[0], 0u);
  ASSERT_NE(pages[1], 0u);
  // Either page may finish first and be the hooked one. Waiting for both loads as well as the hook
  // makes sure the later page had its chance to be hooked too.
  ASSERT_TRUE(gui::PumpUntil([&] {
    return !webkit_web_view_is_loading(views[0]) && !webkit_web_view_is_loading(views[1]) &&
           (ProcedureOf(pages[0]) != &DefaultWindowProc || ProcedureOf(pages[1]) != &DefaultWindowProc);
  }));
  gui::Settle();
  // The indexes are 0 and 1, so 1 - hooked picks the page that was left alone.
  const int hooked = ProcedureOf(pages[0]) != &DefaultWindowProc ? 0 : 1;
  const int other = 1 - hooked;
  EXPECT_EQ(ProcedureOf(pages[other]), &DefaultWindowProc) << "one page only is hooked";
  // The baseline is taken with the hook already installed. The same count after the form is
  // destroyed shows that handling the clicks in between left no block behind.
  const int64_t blocks = runtime::LiveBlocks();
  for (int i : {0, 1}) CountContextMenus(views[i], &menus[i]);
  GdkWindow* page = Surface(views[hooked]);

  // Nothing at the press; at the release the empty pop-up, 3 pixels past the pointer.
  gui::PointerMoveTo(page, 60, 150);
  // Read before the click because the pop-up's expected place is derived from it: a pointer at (x,
  // y) must give (x + 3, y + 3).
  const GdkPoint pointer = PointerOnScreen();
  gui::PointerButton(3, true);
  // Gives a pop-up wrongly raised by the press time to arrive; without the wait the empty list
  // would prove nothing.
  gui::Settle();
  EXPECT_TRUE(gui::Modal().popups.empty());
  gui::PointerButton(3, false);
  ASSERT_TRUE(gui::PumpUntil([] { return !gui::Modal().popups.empty(); }));
  ASSERT_EQ(gui::Modal().popups.size(), 1u);
  EXPECT_TRUE(gui::Modal().popups[0].items.empty());
  EXPECT_EQ(gui::Modal().popups[0].screenX, pointer.x + 3);
  EXPECT_EQ(gui::Modal().popups[0].screenY, pointer.y + 3);

  // The other page still gets WebKit's own menu; by then the hooked one would have had its.
  gui::Click(Surface(views[other]), 60, 150, 3);
  ASSERT_TRUE(gui::PumpUntil([&] { return menus[other] == 1; }));
  gui::Settle();
  EXPECT_EQ(menus[hooked], 0);
  EXPECT_EQ(gui::Modal().popups.size(), 1u);

  // Motion and left clicks reach the hooked page.
  const std::string links = server.url("/links.html");
  webkit_web_view_load_uri(views[hooked], links.c_str());
  ASSERT_TRUE(Loaded(views[hooked], links));
  // Alternates between x = 90 and x = 80. Moving the pointer to the place where it already is
  // would produce no motion, so a repeated try has to go somewhere else.
  int step = 0;
  ASSERT_TRUE(UntilPageGets(
      views[hooked], [&] { gui::PointerMoveTo(page, 80 + ++step % 2 * 10, 160); }, "document.title == 'moved'"));
  gui::Click(page, 90, 160);
  ASSERT_TRUE(Loaded(views[hooked], server.url("/b.html")));

  // A right double click: the double-click message goes on to WebKit, both releases pop up.
  int right_doubles = 0;
  // Only watches: returning FALSE lets the event go on to WebKit. GDK reports the second press of
  // a double click with an extra GDK_2BUTTON_PRESS event, which is the one counted here.
  gulong doubles = g_signal_connect(views[hooked], "button-press-event",
                                    G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                                      if (event->type == GDK_2BUTTON_PRESS && event->button == 3) {
                                        ++*static_cast<int*>(data);
                                      }
                                      return FALSE;
                                    }),
                                    &right_doubles);
  gui::PointerMoveTo(page, 120, 200);
  for (bool press : {true, false, true, false}) gui::PointerButton(3, press);
  ASSERT_TRUE(gui::PumpUntil([&] { return right_doubles == 1; }));
  // One pop-up from the first click plus one for each of the two releases: 1 + 2 = 3.
  EXPECT_EQ(gui::Modal().popups.size(), 3u);
  g_signal_handler_disconnect(views[hooked], doubles);

  // The keyboard's menu key is no right button.
  gui::Focus(page);
  // Key events go to the widget that holds the focus inside the window, so the view itself has to
  // have it before the menu key is tapped.
  gtk_widget_grab_focus(GTK_WIDGET(views[hooked]));
  // The check below is for growth over this value, so it does not depend on how many requests were
  // counted earlier.
  const int before = menus[hooked];
  gui::TapKey(GDK_KEY_Menu);
  EXPECT_TRUE(gui::PumpUntil([&] { return menus[hooked] > before; }));
  EXPECT_EQ(gui::Modal().popups.size(), 3u);

  // Destroying the window puts the page window's procedure back.
  seen.page = pages[hooked];
  // The procedure has to be read while the window is being taken down: once the form is gone the
  // handle is unknown and ProcedureOf gives null, which would not show whether the hook was
  // undone.
  g_signal_connect(program.form().window(), "hide", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* seen = static_cast<Seen*>(data);
                     seen->procedure = ProcedureOf(seen->page);
                   }),
                   &seen);
  // Still hooked just before closing, so finding the default procedure in the "hide" handler can
  // only come from the shutdown.
  EXPECT_NE(ProcedureOf(pages[hooked]), &DefaultWindowProc);
  gui::TapKey(GDK_KEY_Escape);
  ASSERT_TRUE(gui::PumpUntil([&] { return !program.alive(); }));
  EXPECT_EQ(seen.procedure, &DefaultWindowProc);
  EXPECT_EQ(runtime::LiveBlocks(), blocks);
  // The windows go with the form.
  EXPECT_TRUE(gui::PumpUntil([&] { return ProcedureOf(pages[hooked]) == nullptr; }));
}

TEST(WindowHandles, EachPaneHasTheBrowserChainBelowIt) {
  gui::ProgramUnderTest program;
  const WindowHandle form = HandleOf(UnitId::Window, TypeCode::Window);
  const WindowHandle panes[] = {HandleOf(kLeft, TypeCode::HtmlViewer), HandleOf(kRight, TypeCode::HtmlViewer)};
  // Collects each handle once, so a duplicate makes the set smaller. One form plus two panes with
  // three windows below each is 1 + 2 * (1 + 3) = 9.
  std::set<WindowHandle> all{form};
  for (WindowHandle pane : panes) {
    ASSERT_NE(pane, 0u);
    all.insert(pane);
    // Moves down one level per class name, so the next class is looked for below the window just
    // found and not below the pane.
    WindowHandle above = pane;
    for (const char* class_name : kChain) {
      SCOPED_TRACE(class_name);
      std::string upper = class_name;
      for (char& letter : upper) letter = g_ascii_toupper(letter);
      WindowHandle below = Find(above, 0, class_name, "");
      ASSERT_NE(below, 0u);
      EXPECT_EQ(Find(above, 0, upper.c_str(), nullptr), below) << "classes compare without case";
      EXPECT_EQ(Find(above, 0, class_name, "x"), 0u) << "its title is empty";
      // Searching on from the window just found, with class and title left open, finds nothing
      // only if it has no later sibling.
      EXPECT_EQ(Find(above, below, nullptr, nullptr), 0u) << "the only child";
      all.insert(below);
      above = below;
    }
    EXPECT_EQ(Find(above, 0, nullptr, nullptr), 0u) << "the page's window has no children";
    EXPECT_EQ(Find(pane, 0, kChain[1], nullptr), 0u) << "direct children only";
  }
  EXPECT_EQ(all.size(), 9u) << "every handle distinct";
  EXPECT_EQ(all.count(0), 0u);

  // Units that have no window of their own: a timer, a common dialog, a menu item, and an id that
  // does not belong to the form. Their handle is 0 instead of an error.
  struct None {
    UnitId unit;
    TypeCode type;
  };
  for (None none :
       {None{UnitId::控制时钟, TypeCode::Timer}, None{UnitId::通用对话框1, TypeCode::CommonDlg},
        None{UnitId::右键菜单, TypeCode::MenuItem}, None{static_cast<UnitId>(0x16017777), TypeCode::Label}}) {
    EXPECT_EQ(HandleOf(none.unit, none.type), 0u) << static_cast<uint32_t>(none.unit);
  }
}

TEST(WindowHandles, FindWindowExAWalksTopLevelsAndChildrenInOrder) {
  gui::ProgramUnderTest program;
  // The ticker lies inside the bar, not directly on the form. The cases use this pair to tell a
  // child from a grandchild.
  const WindowHandle form = HandleOf(UnitId::Window, TypeCode::Window);
  const WindowHandle bar = HandleOf(UnitId::背景条, TypeCode::ShapeBox);
  const WindowHandle ticker = HandleOf(UnitId::滚动条, TypeCode::Label);
  // One FindWindowExA call and the handle it must give; 0 means not found. The search starts with
  // the sibling following `after`, so an `after` that is not a child of `parent` finds nothing.
  struct Case {
    const char* name;
    WindowHandle parent, after;
    const char* class_name;
    const char* title;
    WindowHandle found;
  };
  const Case cases[] = {
      {"parent 0: the form", 0, 0, "CorvalenWindow", nullptr, form},
      {"class without case, by title", 0, 0, "corvalenwindow", "Corvalen", form},
      {"title without case", 0, 0, nullptr, "CORVALEN", form},
      {"an empty title is not any title", 0, 0, "CorvalenWindow", "", 0},
      {"no later top level", 0, form, nullptr, nullptr, 0},
      {"the first unit first", form, 0, nullptr, nullptr, HandleOf(UnitId::组合框2, TypeCode::ComboBox)},
      {"after a child", form, HandleOf(UnitId::组合框2, TypeCode::ComboBox), nullptr, nullptr,
       HandleOf(UnitId::颜色, TypeCode::TransLabel)},
      {"a unit in a unit", bar, 0, nullptr, nullptr, ticker},
      {"not a child of the form", form, ticker, nullptr, nullptr, 0},
      {"unknown parent", 0xdead0, 0, nullptr, nullptr, 0},
      {"unknown child after", form, 0xdead0, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.parent, c.after, c.class_name, c.title), c.found) << c.name;
  }
  // The form's children: every unit with a visible form but the one inside another.
  size_t children = 0;
  // Feeding the last find back as `after` lists the children in order until 0 comes back. The loop
  // ends only because each search moves on past that child.
  for (WindowHandle child = Find(form, 0, nullptr, nullptr); child != 0; child = Find(form, child, nullptr, nullptr)) {
    EXPECT_NE(child, ticker);
    ++children;
  }
  EXPECT_EQ(children, program.form().units().size() - 4);  // the timer, two dialogs, the ticker
}

// Records what the page window gets and passes it on unless told to swallow it.
struct Recorder {
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  // A window procedure is a bare function pointer with no room for an object, so the recorder's
  // state is static. It outlives a single test; each user has to clear what it relies on.
  static inline std::vector<Message> received;
  static inline std::set<uint32_t> swallowed;
  // The procedure that was replaced, used for each message not swallowed. It must be set before
  // such a message comes in.
  static inline intptr_t previous = 0;
  // A result that differs from 0, so a swallowed message can be told from one the default
  // procedure answered.
  static constexpr intptr_t kSwallowed = 0x5eed;

  static intptr_t Procedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Recorded before the swallow check, so a test can still see a message that went no further.
    received.push_back({message, wParam, lParam});
    if (swallowed.contains(message)) return kSwallowed;
    return platform::CallDllCommand(DllCommand::CallWindowProcA,
                                    {previous, Arg(window), message, static_cast<intptr_t>(wParam), lParam});
  }
};

TEST(WindowProcedures, SetWindowLongAGivesBackACallablePreviousProcedure) {
  runtime::WindowTemplate layout = gui::MakeWindow();
  layout.units.push_back(gui::MakeUnit(TypeCode::HtmlViewer, kLeft, 10, 10, 200, 200));
  gui::FormUnderTest form(layout);
  const WindowHandle page = PageWindow(kLeft);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(Find(0, 0, "CorvalenWindow", nullptr), HandleOf(UnitId::Window, TypeCode::Window));

  // This test keeps the previous procedure in a local and leaves Recorder::previous alone, so the
  // message sent through the recorder below must be one it swallows.
  const intptr_t previous = SetProcedure(page, ProcedureArg(&Recorder::Procedure));
  EXPECT_EQ(previous, ProcedureArg(&DefaultWindowProc));
  EXPECT_EQ(ProcedureOf(page), &Recorder::Procedure);
  Recorder::received.clear();
  Recorder::swallowed = {0x0400};
  // Called through CallWindowProcA, all four arguments and the result go through unchanged.
  const intptr_t result = platform::CallDllCommand(
      DllCommand::CallWindowProcA, {ProcedureArg(&Recorder::Procedure), Arg(page), 0x0400, -2, INTPTR_MIN});
  EXPECT_EQ(result, Recorder::kSwallowed);
  ASSERT_EQ(Recorder::received.size(), 1u);
  EXPECT_EQ(Recorder::received[0].message, 0x0400u);
  EXPECT_EQ(Recorder::received[0].wParam, static_cast<uintptr_t>(-2));
  EXPECT_EQ(Recorder::received[0].lParam, INTPTR_MIN);
  EXPECT_EQ(reinterpret_cast<WindowProc>(previous)(page, 0x0400, 0, 0), 0) << "callable directly";

  // Refused: no window, an unknown one, no procedure, another index. Nothing changes.
  EXPECT_EQ(SetProcedure(0, ProcedureArg(&Recorder::Procedure)), 0);
  EXPECT_EQ(SetProcedure(0xdead0, ProcedureArg(&Recorder::Procedure)), 0);
  EXPECT_EQ(SetProcedure(page, 0), 0);
  EXPECT_EQ(SetProcedure(page, ProcedureArg(&DefaultWindowProc), -16), 0);
  EXPECT_EQ(ProcedureOf(page), &Recorder::Procedure);
  // Putting the old procedure back is an ordinary exchange: it returns the recorder, which shows
  // that the refused calls above left it in place.
  EXPECT_EQ(SetProcedure(page, previous), ProcedureArg(&Recorder::Procedure));
  EXPECT_EQ(ProcedureOf(page), &DefaultWindowProc);
}

TEST(WindowProcedures, UnknownDllCommandIsFatal) {
  // In this style the child process runs the test binary again from the start, which suits a
  // process that may already have other threads; a plain fork would carry over only the calling
  // one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The command must end the process with code 255 and name the number 7 on standard error. The
  // modal host is cleared in the child only, so later tests keep theirs.
  EXPECT_EXIT(
      {
        runtime::SetModalHost(nullptr);
        platform::CallDllCommand(static_cast<DllCommand>(7), {});
      },
      testing::ExitedWithCode(255), "无法找到指定DLL库文件中的输出命令“7”");
}

// A page with a text field at its top, on a small form; its window's procedure is the recorder.
class PageMessages : public testing::Test {
 protected:
  void SetUp() override {
    // The field covers the top 40 pixels: clicks at y = 20 land in it, those at y = 100 and below
    // land on the bare page. `downs` counts the presses that reached the page's script.
    server_.route("/page.html", Html("<input id=\"field\" style=\"position:fixed;top:0;left:0;width:100%;height:40px\">"
                                     "<script>var downs = 0; onmousedown = () => ++downs;</script>"));
    template_ = gui::MakeWindow();
    runtime::UnitTemplate pane = gui::MakeUnit(TypeCode::HtmlViewer, kLeft, 10, 10, 300, 300);
    pane.settings[static_cast<int32_t>(platform::property::html_viewer::Url)] = server_.url("/page.html");
    template_.units.push_back(pane);
    form_ = std::make_unique<gui::FormUnderTest>(template_);
    view_ = static_cast<runtime::units::WebPaneUnit&>(form_->unit(kLeft)).view();
    // The page has to be loaded before the recorder goes in, so that input sent by a test meets a
    // document that can answer it.
    ASSERT_TRUE(Loaded(view_, server_.url("/page.html")));
    page_ = PageWindow(kLeft);
    // Clears what an earlier test left in the static recorder before it is installed; otherwise
    // old messages would be counted or new ones swallowed.
    Recorder::received.clear();
    Recorder::swallowed.clear();
    Recorder::previous = SetProcedure(page_, ProcedureArg(&Recorder::Procedure));
    ASSERT_NE(Recorder::previous, 0);
    CountContextMenus(view_, &menus_);
    gui::Focus(surface());
  }
  // Runs even if SetUp stopped early. With no window or no saved procedure SetWindowLongA refuses
  // the call, so nothing is changed then.
  void TearDown() override { SetProcedure(page_, Recorder::previous); }

  GdkWindow* surface() { return Surface(view_); }
  // Filters by message number and keeps the order of arrival. Tests name just the messages they
  // are about, so moves and other traffic in between do not upset their counts.
  std::vector<Recorder::Message> Received(std::set<uint32_t> messages) {
    std::vector<Recorder::Message> kept;
    for (const auto& m : Recorder::received) {
      if (messages.contains(m.message)) kept.push_back(m);
    }
    return kept;
  }

  // Members are destroyed in reverse order, so the form, with its view, goes before the template
  // and the server it loads from.
  test_support::LocalHttpServer server_;
  runtime::WindowTemplate template_;
  std::unique_ptr<gui::FormUnderTest> form_;
  WebKitWebView* view_ = nullptr;
  WindowHandle page_ = 0;
  int menus_ = 0;
};

TEST_F(PageMessages, RealInputArrivesAsWindowsMessages) {
  // `lParamMask` picks the bits of the received lParam to compare. The default of -1 compares the
  // whole value; the key cases narrow it.
  struct Expected {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t lParamMask = -1;
  };
  // Repeat count, whether it was down, whether it goes up; not the scan code.
  constexpr intptr_t kKeyBits = 0xc000ffff;
  const GdkPoint origin = OriginOf(surface());
  // The turn goes in the high 16 bits of wParam. 120 gives 0x00780000; -120 becomes 0xFF88 as a
  // 16-bit value and so gives 0xFF880000, with the low half, the held buttons and keys, at 0.
  const auto wheel = [](int delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; };
  // The move message 0x0200 is left out: placing the pointer for a click sends moves as well, and
  // their number is not fixed.
  const std::set<uint32_t> pointer = {0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x020A};
  const std::set<uint32_t> keys = {0x0100, 0x0101, 0x0102};
  struct Case {
    const char* name;
    std::function<void()> act;
    // A reference to one of the two sets above, which outlive the cases.
    const std::set<uint32_t>& kept;
    std::vector<Expected> expected;
  };
  // On button messages wParam holds what is down after the event: a left press has 0x01 and its
  // release 0, while with Ctrl held a right press has 0x02 | 0x08 and its release 0x08.
  const Case cases[] = {
      {"left click",
       [&] { gui::Click(surface(), 50, 100); },
       pointer,
       {{0x0201, 0x01, Pack(50, 100)}, {0x0202, 0, Pack(50, 100)}}},
      {"right click with Ctrl",
       [&] {
         gui::Key(GDK_KEY_Control_L, true);
         gui::Click(surface(), 70, 120, 3);
         gui::Key(GDK_KEY_Control_L, false);
       },
       pointer,
       {{0x0204, 0x02 | 0x08, Pack(70, 120)}, {0x0205, 0x08, Pack(70, 120)}}},
      {"left double click",
       [&] {
         // The pointer is placed once so that both clicks hit the same spot. The second press
         // arrives as 0x0203 in place of another 0x0201, which makes four messages in all.
         gui::PointerMoveTo(surface(), 90, 140);
         for (bool press : {true, false, true, false}) gui::PointerButton(1, press);
       },
       pointer,
       {{0x0201, 0x01, Pack(90, 140)},
        {0x0202, 0, Pack(90, 140)},
        {0x0203, 0x01, Pack(90, 140)},
        {0x0202, 0, Pack(90, 140)}}},
      {"wheel up then down, at the screen position",
       [&] {
         gui::PointerMoveTo(surface(), 110, 160);
         // Buttons 4 and 5 are how X reports the wheel turning up and down. A press and release
         // together make one wheel message, not two.
         gui::PointerButton(4, true);
         gui::PointerButton(4, false);
         gui::PointerButton(5, true);
         gui::PointerButton(5, false);
       },
       pointer,
       {{0x020A, wheel(120), Pack(origin.x + 110, origin.y + 160)},
        {0x020A, wheel(-120), Pack(origin.x + 110, origin.y + 160)}}},
      {"a key the field types: down, character, up",
       [&] {
         ASSERT_TRUE(UntilPageGets(
             view_, [&] { gui::Click(surface(), 20, 20); }, "document.activeElement.id == 'field'"));
         // Getting the focus into the field may take several clicks, so the log starts afresh just
         // before the key.
         Recorder::received.clear();
         // The down and up messages carry the key, 'Y', whatever the case; the character message
         // between them carries what is typed, 'y'. In lParam the repeat count is 1, and the two
         // top bits are set only on the way up: 0xc0000001.
         gui::TapKey(GDK_KEY_y);
       },
       keys,
       {{0x0100, 'Y', 1, kKeyBits}, {0x0102, 'y', 1, kKeyBits}, {0x0101, 'Y', 0xc0000001, kKeyBits}}},
      {"a key the page leaves alone comes once",
       [&] { gui::TapKey(GDK_KEY_F9); },
       keys,
       {{0x0100, 0x78, 1, kKeyBits}, {0x0101, 0x78, 0xc0000001, kKeyBits}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder::received.clear();
    c.act();
    gui::Settle();
    std::vector<Recorder::Message> got = Received(c.kept);
    // Stops here on a different count, because the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].message, c.expected[i].message) << i;
      EXPECT_EQ(got[i].wParam, c.expected[i].wParam) << i;
      // Only the received value is masked, so an expected lParam must have no bits outside its
      // mask.
      EXPECT_EQ(got[i].lParam & c.expected[i].lParamMask, c.expected[i].lParam) << i;
    }
  }
  // Moves carry the pointer's place in the page.
  Recorder::received.clear();
  gui::PointerMoveTo(surface(), 33, 44);
  std::vector<Recorder::Message> moves = Received({0x0200});
  ASSERT_FALSE(moves.empty());
  // One placement may be reported as several moves; only the last is sure to hold the final
  // position.
  EXPECT_EQ(moves.back().lParam, Pack(33, 44));
  EXPECT_EQ(moves.back().wParam, 0u);
}

TEST_F(PageMessages, SwallowedInputNeverReachesThePage) {
  // Shows first that clicks do reach the page. Without that, a swallowed press and a page not yet
  // ready would look the same.
  ASSERT_TRUE(UntilPageGets(
      view_, [&] { gui::Click(surface(), 150, 150); }, "downs > 0"));
  struct Case {
    const char* name;
    std::set<uint32_t> swallowed;
    std::function<void(int)> act;  // the first input is swallowed, the second passed on
    const char* reset;
    const char* got;    // true once the page got an input
    const char* shown;  // what the page made of what it got
    const char* expected;
  };
  const Case cases[] = {
      // Apart from each other and from the click before: a second click there would be a double one.
      {"left press",
       {0x0201},
       [&](int n) { gui::Click(surface(), 100 + 30 * n, 220); },
       "downs = 0",
       "downs > 0",
       "String(downs)",
       "1"},
      {"key and character",
       {0x0100, 0x0102},
       [](int n) { gui::TapKey(n == 0 ? GDK_KEY_a : GDK_KEY_b); },
       "field.focus(); field.value = ''",
       "field.value.length > 0",
       "field.value",
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a known page state, so the text read at the end comes from its two
    // inputs alone.
    Evaluate(view_, c.reset);
    Recorder::swallowed = c.swallowed;
    c.act(0);
    Recorder::swallowed.clear();
    c.act(1);
    // The second input was sent later, so once it has arrived the first would have too. The page
    // must then show one press, not two, or "b", not "ab".
    EXPECT_TRUE(gui::PumpUntil([&] { return Evaluate(view_, c.got) == "true"; }));
    gui::Settle();
    EXPECT_EQ(Evaluate(view_, c.shown), c.expected);
  }
}

TEST_F(PageMessages, ContextMenuRequestsGoThroughTheProcedure) {
  struct Case {
    const char* name;
    std::set<uint32_t> swallowed;
    bool keyboard;
    int menus;  // WebKit's menus that went on
  };
  const Case cases[] = {
      {"right click passed on", {}, false, 1},
      {"menu key passed on", {}, true, 1},
      {"right press swallowed", {0x0204, 0x0205}, false, 0},
      {"menu request swallowed", {0x007B}, true, 0},
  };
  // Gives the page the keyboard focus, so that the menu key in the later cases goes to it.
  gui::Click(surface(), 20, 20);
  int x = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder::received.clear();
    Recorder::swallowed = c.swallowed;
    menus_ = 0;
    // Each case uses its own place, x = 120, 140, 160 and 180, so that two right clicks in a row
    // cannot be taken for a double click.
    x += 20;
    if (c.keyboard) {
      gui::TapKey(GDK_KEY_Menu);
    } else {
      gui::Click(surface(), x, 150, 3);
    }
    // A request that went on is seen by the observer; by then one swallowed would be too.
    if (c.menus > 0) {
      EXPECT_TRUE(gui::PumpUntil([&] { return menus_ == c.menus; }));
    }
    // Where no menu is expected there is no event to wait for, so a fixed time has to pass before
    // the count means anything. It also catches a second menu where one was expected.
    gui::Pump(300ms);
    EXPECT_EQ(menus_, c.menus);
    std::vector<Recorder::Message> requests = Received({0x007B});
    // With the right press swallowed the request is not even made, so the procedure sees no
    // 0x007B. In the last case the request itself is swallowed, but it is recorded first and still
    // counts once below.
    if (c.swallowed.contains(0x0204)) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].wParam, page_);
    const GdkPoint origin = OriginOf(surface());
    // A request from the keyboard has no pointer position and carries -1 in both halves; one from
    // the mouse carries the screen position, not the place in the page.
    EXPECT_EQ(requests[0].lParam, c.keyboard ? Pack(-1, -1) : Pack(origin.x + x, origin.y + 150));
  }
}

// Menu items of a small form, each recording that its routine ran.
constexpr UnitId kEdit = static_cast<UnitId>(0x26010101);
constexpr UnitId kCopy = static_cast<UnitId>(0x26010102);
constexpr UnitId kSecret = static_cast<UnitId>(0x26010103);
constexpr UnitId kPaste = static_cast<UnitId>(0x26010104);
constexpr UnitId kHiddenOnly = static_cast<UnitId>(0x26010105);
constexpr UnitId kHiddenChild = static_cast<UnitId>(0x26010106);

// Items whose routines ran, in order. It is global because the routines are plain functions; SetUp
// and each case empty it.
std::vector<UnitId> ran;
// Each item gets its own instance with the id built in, since the routine's signature has nowhere
// to name the item.
template <UnitId Item>
TypedValue Ran(int32_t, const TypedValue*) {
  ran.push_back(Item);
  return {};
}

// Answers pop-ups with a set index and keeps what it was asked.
class AnsweringHost final : public runtime::ModalHost {
 public:
  // Index among the items that were shown, or -1 for a menu dismissed without a choice.
  int answer = -1;
  std::vector<runtime::PopupMenuRequest> popups;
  int ShowMessageBox(const runtime::MessageBoxRequest&) override { return 0; }
  std::optional<std::string> RunFileDialog(const runtime::FileDialogRequest&) override { return std::nullopt; }
  // Returns at once instead of waiting for a user, so a test sets `answer` before it runs the
  // command and reads `popups` after.
  int PopupMenu(const runtime::PopupMenuRequest& request) override {
    popups.push_back(request);
    return answer;
  }
};

// A form whose menu mixes shown, hidden and disabled items, with the answering host in place of
// the shared one for the length of a test.
class PopupMenuCommand : public testing::Test {
 protected:
  void SetUp() override {
    ran.clear();
    template_ = gui::MakeWindow(300, 200);
    // An ordinary unit that is neither a window nor a menu item, for the refusal test.
    template_.units.push_back(gui::MakeUnit(TypeCode::Label, static_cast<UnitId>(0x16010001), 0, 0, 50, 20));
    // A flat list in which the third value is the depth, so an item's children are the deeper
    // entries right after it. The first heading has a normal, a hidden and a disabled child; the
    // second has only a hidden one and so nothing to show.
    template_.menu = {
        {"编辑", kEdit, 0, 0, "", "", nullptr},
        {"复制", kCopy, 1, 0, "", "", &Ran<kCopy>},
        {"秘密", kSecret, 1, static_cast<uint32_t>(platform::MenuFlags::Hidden), "", "", &Ran<kSecret>},
        {"粘贴", kPaste, 1, static_cast<uint32_t>(platform::MenuFlags::Disabled), "", "", &Ran<kPaste>},
        {"空", kHiddenOnly, 0, 0, "", "", nullptr},
        {"藏", kHiddenChild, 1, static_cast<uint32_t>(platform::MenuFlags::Hidden), "", "", &Ran<kHiddenChild>},
    };
    // Captions are GBK in the template.
    for (auto& item : template_.menu) item.caption = runtime::units::ToGbk(item.caption);
    form_ = std::make_unique<gui::FormUnderTest>(template_);
    // From here on pop-ups come to this fixture's host, and `popups` holds only what the command
    // asked for.
    runtime::SetModalHost(&host_);
  }
  // The host is a member and goes away with the fixture, so the shared one has to be back before
  // that.
  void TearDown() override { runtime::SetModalHost(&gui::Modal()); }

  runtime::WindowTemplate template_;
  std::unique_ptr<gui::FormUnderTest> form_;
  AnsweringHost host_;
};

TEST_F(PopupMenuCommand, ShowsTheShownItemsAndRunsTheChosenOne) {
  GdkWindow* client = gtk_widget_get_window(form_->form().client());
  gui::PointerMoveTo(client, 100, 80);
  const GdkPoint pointer = PointerOnScreen();
  const GdkPoint origin = OriginOf(client);
  const TypedValue owner = TypedValue::Unit(WindowId::Start, UnitId::Window, TypeCode::Window);
  // An empty value stands for an argument left out. Without x and y the menu goes 3 pixels past
  // the pointer in both directions; with them they count from the client area's corner, so (20,
  // 30) means origin + (20, 30).
  const TypedValue omitted{};
  struct Case {
    const char* name;
    TypedValue owner, item, x, y;
    int answer;
    bool result;
    std::vector<std::string> items;
    GdkPoint at;
    std::vector<UnitId> ran;
  };
  const auto item = [](UnitId id) { return TypedValue::Unit(WindowId::Start, id, TypeCode::MenuItem); };
  const GdkPoint past_pointer{pointer.x + 3, pointer.y + 3};
  // The answer counts shown items only. With the hidden item skipped, index 0 is the first child
  // and index 1 the disabled third one, which is listed but does not run its routine.
  const Case cases[] = {
      {"chosen item runs", owner, item(kEdit), omitted, omitted, 0, true, {"复制", "粘贴"}, past_pointer, {kCopy}},
      {"a disabled one does not", owner, item(kEdit), omitted, omitted, 1, true, {"复制", "粘贴"}, past_pointer, {}},
      {"dismissed", owner, item(kEdit), omitted, omitted, -1, true, {"复制", "粘贴"}, past_pointer, {}},
      {"at a client position",
       owner,
       item(kEdit),
       TypedValue::Integer(20),
       TypedValue::Integer(30),
       -1,
       true,
       {"复制", "粘贴"},
       {origin.x + 20, origin.y + 30},
       {}},
      {"nothing to show", owner, item(kHiddenOnly), omitted, omitted, -1, true, {}, past_pointer, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.popups.clear();
    host_.answer = c.answer;
    ran.clear();
    TypedValue result = platform::CallCoreCommand(CoreCommand::PopupMenu, {c.owner, c.item, c.x, c.y});
    EXPECT_EQ(result.type, TypeCode::Logical);
    // True says that the menu was put up, not that something was chosen: it is also the result for
    // a dismissed and for an empty menu.
    EXPECT_EQ(result.AsLogical(), c.result);
    // The host is asked exactly once in each case, even with no items; what to do with an empty
    // list is left to it.
    ASSERT_EQ(host_.popups.size(), 1u);
    EXPECT_EQ(host_.popups[0].items, c.items);
    EXPECT_EQ(host_.popups[0].screenX, c.at.x);
    EXPECT_EQ(host_.popups[0].screenY, c.at.y);
    EXPECT_EQ(ran, c.ran);
  }
}

TEST_F(PopupMenuCommand, RefusesWithoutAWindowOrAMenuItem) {
  const TypedValue owner = TypedValue::Unit(WindowId::Start, UnitId::Window, TypeCode::Window);
  const TypedValue item = TypedValue::Unit(WindowId::Start, kEdit, TypeCode::MenuItem);
  const TypedValue label = TypedValue::Unit(WindowId::Start, static_cast<UnitId>(0x16010001), TypeCode::Label);
  const TypedValue unknown = TypedValue::Unit(WindowId::Start, static_cast<UnitId>(0x26017777), TypeCode::MenuItem);
  // In turn: the owner is a label instead of a window, the menu item's id is unknown, and the item
  // argument is a label.
  for (auto [owner_arg, item_arg] : {std::pair{label, item}, std::pair{owner, unknown}, std::pair{owner, label}}) {
    EXPECT_FALSE(platform::CallCoreCommand(CoreCommand::PopupMenu, {owner_arg, item_arg}).AsLogical());
  }
  // A refused call must give up before it reaches the host, not merely return false.
  EXPECT_TRUE(host_.popups.empty());
}

// The pop-up menu open on the desktop, found among the toplevels.
GtkWidget* OpenMenu() {
  // The list belongs to the caller but the widgets in it do not, so only the list is freed.
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* it = toplevels; it != nullptr && found == nullptr; it = it->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    // GTK puts a menu in a toplevel window of its own, which can stay in the list after the menu
    // closes. The mapped check tells a menu on screen from one that is merely kept.
    if (gtk_widget_get_mapped(GTK_WIDGET(it->data)) && child != nullptr && GTK_IS_MENU(child)) found = child;
  }
  g_list_free(toplevels);
  return found;
}

TEST(GtkPopupMenu, ShowsAtThePointUntilChosenOrDismissed) {
  runtime::WindowTemplate layout = gui::MakeWindow(300, 200);
  gui::FormUnderTest form(layout);
  GdkWindow* client = gtk_widget_get_window(form.form().client());
  const GdkPoint origin = OriginOf(client);
  runtime::units::GtkModalHost host;

  // Nothing to show: no menu and no loop.
  bool looped = false;
  // Any turn of the main loop would get to this idle source, so `looped` staying false shows that
  // PopupMenu returned without running one.
  guint idle = g_idle_add(
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &looped);
  EXPECT_EQ(host.PopupMenu({{}, origin.x + 10, origin.y + 10}), -1);
  EXPECT_FALSE(looped);
  // The source has not run and would still write to `looped`, so it is removed before another loop
  // starts.
  g_source_remove(idle);

  struct Case {
    const char* name;
    std::function<void(GtkWidget* menu)> act;
    int chosen;
  };
  // Builds an action that clicks the item at `index` with the given button: the right one must
  // choose just as the left one does.
  const auto choose = [](int index, int button) {
    return [index, button](GtkWidget* menu) {
      // The item is taken out before the list is freed; it belongs to the menu and stays valid.
      GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
      GtkWidget* item = GTK_WIDGET(g_list_nth_data(items, static_cast<guint>(index)));
      g_list_free(items);
      GtkWidget* toplevel = gtk_widget_get_toplevel(menu);
      int x = 0, y = 0;
      // The pointer is placed relative to the menu's toplevel, so a point 10 pixels in and halfway
      // down the item is converted to that window's coordinates.
      gtk_widget_translate_coordinates(item, toplevel, 10, gtk_widget_get_allocated_height(item) / 2, &x, &y);
      gui::PointerMoveTo(gtk_widget_get_window(toplevel), x, y);
      // The second move stays inside the item, so it gets a motion of its own before the press and
      // not just the pointer's arrival.
      gui::PointerMoveTo(gtk_widget_get_window(toplevel), x + 1, y);
      gui::PointerButton(button, true);
      gui::PointerButton(button, false);
    };
  };
  const Case cases[] = {
      {"the right button chooses", choose(1, 3), 1},
      {"the left button too", choose(2, 1), 2},
      {"Esc dismisses", [](GtkWidget*) { gui::TapKey(GDK_KEY_Escape); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the timer and the test share: the action to run, where the menu was seen, and whether
    // the action has been done.
    struct Watch {
      const Case* c;
      GdkPoint at{-1, -1};
      bool acted = false;
    } watch{&c};
    // PopupMenu does not return until the menu closes, so the input has to come from inside its
    // loop. This timer looks for the menu every 20 ms.
    guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* watch = static_cast<Watch*>(data);
          GtkWidget* menu = OpenMenu();
          if (menu == nullptr || watch->acted) return G_SOURCE_CONTINUE;
          // Later ticks may still find the menu on screen while it closes; the flag keeps them
          // from clicking a second time.
          watch->acted = true;
          // Read before acting, since the action closes the menu.
          watch->at = OriginOf(gtk_widget_get_window(gtk_widget_get_toplevel(menu)));
          watch->c->act(menu);
          // The source stays alive on purpose: the test removes it by id afterwards, and that id
          // must still be valid then.
          return G_SOURCE_CONTINUE;
        },
        &watch);
    const int chosen = host.PopupMenu({{"一", "二", "三"}, origin.x + 40, origin.y + 30});
    // The timer points at `watch`, which ends with this pass of the loop, so it must not run
    // again.
    g_source_remove(source);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_TRUE(watch.acted);
    EXPECT_EQ(watch.at.x, origin.x + 40);
    EXPECT_EQ(watch.at.y, origin.y + 30);
    gui::Settle();
    // The menu has to be off the screen before the next case, or that case's timer would find this
    // one and act on it.
    EXPECT_EQ(OpenMenu(), nullptr);
  }
}

}  // namespace
