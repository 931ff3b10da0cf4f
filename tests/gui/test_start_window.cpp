// SPDX-License-Identifier: MIT
// The shipped program from its start: the window and its units as the user first sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/core/memory.h"
#include "runtime/core/template_parse.h"
#include "runtime/units/unit.h"
#include "tests/gui/harness/gui_harness.h"
#include "tests/support/local_http_server.h"

namespace {

using platform::UnitId;
using platform::WindowId;
namespace p = platform::property;

using gui::ReadInteger;
using gui::ReadText;

// The unit whose window the X server finds under the pointer at (x, y) of the client area;
// None for the window's own background.
UnitId UnitAt(runtime::units::Form& form, int x, int y) {
  // The pointer is really moved first, because the lookup below takes no coordinates: it asks GDK
  // which window lies under the device's present position.
  GdkWindow* client = gtk_widget_get_window(form.client());
  gui::PointerMoveTo(client, x, y);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  GdkWindow* hit = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
  // The hit can be a window nested inside a unit's box, so the walk climbs the parents until one
  // of them is a unit's box window. Reaching the client window without a match means the point
  // belongs to the background.
  for (GdkWindow* window = hit; window != nullptr; window = gdk_window_get_parent(window)) {
    for (const auto& unit : form.units()) {
      if (gtk_widget_get_window(unit->box()) == window) return unit->id();
    }
    if (window == client) return UnitId::None;
  }
  return UnitId::Window;  // not in the client area at all
}

// Returns the shipped files with the address put in place of one unit's content in the window
// template. The edit works on the raw text, so the address goes in unescaped and must hold no
// quote or backslash, and the unit's content must follow its name in the template.
runtime::ProgramFiles WithTickerAddress(const std::string& address) {
  auto files = gui::ProgramUnderTest::Shipped();
  std::string window = files.Text(runtime::kWindowTemplateFile);
  const std::string key = R"("content": ")";
  // The search for the key starts at the unit's name, so the content of a unit listed earlier is
  // passed over.
  size_t at = window.find(key, window.find(R"("name": "编辑框1")"));
  size_t end = window.find('"', at + key.size());
  // The key ends with the opening quote, so the replaced span is the value between the quotes. For
  // an empty value its length is 0 and the address is simply inserted.
  window.replace(at + key.size(), end - at - key.size(), address);
  files.Put(runtime::kWindowTemplateFile, window);
  return files;
}

// Each test gets a program of its own, started when the fixture is built, so a test may move the
// window, drag it or close it without affecting the next one.
class StartWindow : public testing::Test {
 protected:
  gui::ProgramUnderTest program_;
  runtime::units::Form& form() { return program_.form(); }
  GdkWindow* client() { return gtk_widget_get_window(form().client()); }
};

TEST_F(StartWindow, UnitsStartWhereTheTemplatePutsThemWithTheEditorToolsHidden) {
  struct Row {
    UnitId unit;
    int left, top, width, height;
    bool visible;  // the visible flag after the hiding step
    bool drawn;    // whether anything of it is on the screen
  };
  const Row rows[] = {
      {UnitId::组合框2, 584, 205, 48, 20, false, false},      {UnitId::颜色, 539, 205, 40, 25, false, false},
      {UnitId::返回首页, 539, 40, 96, 40, false, false},      {UnitId::超文本浏览框2, 281, 32, 256, 336, true, true},
      {UnitId::官方网址, 539, 328, 96, 40, true, true},       {UnitId::大小, 539, 180, 40, 25, false, false},
      {UnitId::网址导航, 584, 272, 48, 48, true, true},       {UnitId::组合框1, 584, 180, 48, 20, false, false},
      {UnitId::保存笔记, 539, 130, 96, 40, false, false},     {UnitId::通用对话框2, 136, 0, 26, 26, false, false},
      {UnitId::通用对话框1, 176, 0, 26, 26, false, false},    {UnitId::打开笔记, 539, 85, 96, 40, true, true},
      {UnitId::新建笔记, 539, 40, 96, 40, true, true},        {UnitId::图形按钮2, 579, 0, 28, 28, true, true},
      {UnitId::图形按钮1, 607, 0, 28, 28, true, true},        {UnitId::超文本浏览框1, 5, 32, 299, 336, true, true},
      {UnitId::控制时钟, 840, 56, 38, 35, false, false},      {UnitId::标签1, 752, 88, 64, 24, false, false},
      {UnitId::编辑框1, 816, 96, 281, 16, false, false},      {UnitId::背景条, 7, 376, 625, 16, true, true},
      {UnitId::透明标签1, 5, 5, 75, 27, true, true},          {UnitId::超级编辑框1, 5, 32, 531, 336, true, true},
      {UnitId::网络连接图1, 5, 32, 531, 336, false, false},   {UnitId::网络连接图2, 400, 272, 80, 80, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<uint32_t>(row.unit));
    EXPECT_EQ(ReadInteger(row.unit, p::Left), row.left);
    EXPECT_EQ(ReadInteger(row.unit, p::Top), row.top);
    EXPECT_EQ(ReadInteger(row.unit, p::Width), row.width);
    EXPECT_EQ(ReadInteger(row.unit, p::Height), row.height);
    EXPECT_EQ(ReadInteger(row.unit, p::Visible), row.visible ? 1 : 0);
    GtkWidget* box = form().Find(row.unit)->box();
    EXPECT_EQ(gtk_widget_is_visible(box) != 0, row.drawn);
    GtkAllocation allocation;
    gtk_widget_get_allocation(box, &allocation);
    // GTK gives a hidden widget no place, so the allocation is compared only for units that are
    // drawn. For the others the numbers read back as properties are the whole check.
    if (row.drawn) {
      EXPECT_EQ(std::tie(allocation.x, allocation.y, allocation.width, allocation.height),
                std::tie(row.left, row.top, row.width, row.height));
    }
  }
  // The strip lies in the bar, relative to it, and starts beyond its right edge.
  GtkWidget* strip = form().Find(UnitId::滚动条)->box();
  EXPECT_EQ(gtk_widget_get_parent(strip), form().Find(UnitId::背景条)->box());
  // Left is not compared here: the strip moves as the clock ticks, so its value depends on how
  // long the start took.
  EXPECT_EQ(ReadInteger(UnitId::滚动条, p::Top), 1);
  EXPECT_GT(ReadInteger(UnitId::滚动条, p::Width), 0);
  EXPECT_EQ(ReadInteger(UnitId::控制时钟, p::timer::Interval), 50);
}

TEST_F(StartWindow, StackingDecidesWhatThePointerHits) {
  struct Case {
    int x, y;
    UnitId expected;
  };
  // The left pane covers x from 5 to 303 (5 + 299 - 1) and the right one starts at 281. So 290
  // lies in both and tests the order, 280 lies in the left one alone, and 281 and 303 are the two
  // edges of the overlap.
  const Case cases[] = {
      {290, 200, UnitId::超文本浏览框2},  // where the panes overlap, the right one is on top
      {281, 40, UnitId::超文本浏览框2},   {303, 360, UnitId::超文本浏览框2},
      {280, 200, UnitId::超文本浏览框1},  {5, 32, UnitId::超文本浏览框1},
      {535, 367, UnitId::超文本浏览框2},  {560, 150, UnitId::None},  // a tool's place in this view
      {10, 10, UnitId::透明标签1},        {600, 60, UnitId::新建笔记},
      {400, 391, UnitId::背景条},         {620, 10, UnitId::图形按钮1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitAt(form(), c.x, c.y), c.expected) << c.x << "," << c.y;
  }
  // The editor is shown, but lies wholly under the panes.
  for (int x = 5; x <= 535; x += 53) {
    // The steps end exactly on the editor's last pixels: 5 + 10 * 53 = 535 across and 32 + 5 * 67
    // = 367 down. That makes 11 by 6 points, with all four corners among them.
    for (int y = 32; y <= 367; y += 67) EXPECT_NE(UnitAt(form(), x, y), UnitId::超级编辑框1) << x << "," << y;
  }
  // The editor's own flag stays set, so it is the stacking that keeps it out of reach and not
  // hiding.
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::Visible), 1);
}

TEST_F(StartWindow, CentredOnThePrimaryScreen) {
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  int x = 0, y = 0;
  gdk_window_get_origin(client(), &x, &y);
  // The expected origin counts from 0, 0 and leaves out the monitor's own offset, so the test
  // needs the primary monitor at the top left of the desktop.
  EXPECT_EQ(x, (screen.width - 640) / 2);
  EXPECT_EQ(y, (screen.height - 400) / 2);
  // Worked out by hand for known screens, independently of the formula above: (1366 - 640) / 2 =
  // 363 and (768 - 400) / 2 = 184. On other sizes the formula alone decides.
  if (screen.width == 1366 && screen.height == 768) {
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(363, 184));
  }
  if (screen.width == 1024 && screen.height == 768) {
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(192, 184));
  }
  GtkWindow* window = form().window();
  EXPECT_FALSE(gtk_window_get_decorated(window));
  EXPECT_STREQ(gtk_window_get_title(window), "Corvalen");
  EXPECT_NE(gtk_window_get_icon(window), nullptr);
  EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(window));
  EXPECT_EQ(gdk_window_get_width(client()), 640);
  EXPECT_EQ(gdk_window_get_height(client()), 400);
}

TEST(StartWindowScreens, CentredOnASmallerScreen) {
  // The same check on a 1024 x 768 screen of its own.
  std::string command = "CORVALEN_SCREEN=1024x768 " CORVALEN_OWN_DISPLAY " /proc/self/exe "
                        "--gtest_filter=StartWindow.CentredOnThePrimaryScreen >/dev/null 2>&1";
  // Inside the command, /proc/self would mean whichever process opens the path, such as the shell.
  // Naming this process by its number makes the child run this same test binary; the link stays
  // valid because std::system waits. The 14 is the length of "/proc/self/exe".
  std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  command.replace(command.find("/proc/self/exe"), 14, self);
  // The child's output is discarded, so its exit status is the sole result. The filter has to be
  // kept in step with the name of the test it selects, since a run that selects no test can also
  // exit with 0.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(StartWindow, HandPointerOverTheButtonsThatDoSomething) {
  const std::pair<UnitId, bool> units[] = {
      {UnitId::返回首页, true},  {UnitId::新建笔记, true},   {UnitId::打开笔记, true},
      {UnitId::保存笔记, true},  {UnitId::网址导航, true},   {UnitId::官方网址, true},
      {UnitId::图形按钮2, false}, {UnitId::图形按钮1, false}, {UnitId::背景条, false},
  };
  for (auto [unit, hand] : units) {
    EXPECT_EQ(ReadInteger(unit, p::MousePointer), hand ? 32649 : 0);
    GdkWindow* window = gtk_widget_get_window(form().Find(unit)->box());
    // A widget that was never realized has no GDK window, which can be so for the buttons hidden
    // at the start. For those the property is checked and the cursor is not.
    if (window != nullptr) {
      EXPECT_EQ(gdk_window_get_cursor(window) != nullptr, hand) << static_cast<uint32_t>(unit);
    }
  }
}

TEST_F(StartWindow, PictureButtonsShowTheirStatePictures) {
  // A point on the button's face, away from its caption.
  auto face = [&](int left, int top) { return gui::PixelAt(client(), left + 6, top + 20); };
  // This point lies below the bar, which ends at y = 391, so the pointer is over no unit and the
  // buttons show their normal pictures.
  gui::PointerMoveTo(client(), 300, 395);
  gui::Settle();
  uint32_t new_normal = face(539, 40), open_normal = face(539, 85);

  gui::PointerMoveTo(client(), 590, 60);
  gui::Settle();
  uint32_t new_hover = face(539, 40);
  EXPECT_NE(new_hover, new_normal);
  gui::PointerButton(1, true);
  gui::Settle();
  EXPECT_EQ(face(539, 40), new_hover);  // its pressed picture is its hover picture
  // The pointer leaves before the button goes up, so the release does not land on the unit.
  gui::PointerMoveTo(client(), 300, 395);
  gui::PointerButton(1, false);

  gui::PointerMoveTo(client(), 590, 105);
  gui::Settle();
  // The hover picture must be seen to differ first. Otherwise the equality after the press would
  // also hold if the picture had never changed.
  EXPECT_NE(face(539, 85), open_normal);
  gui::PointerButton(1, true);
  gui::Settle();
  EXPECT_EQ(face(539, 85), open_normal);  // its pressed picture is its normal picture
  gui::PointerMoveTo(client(), 300, 395);
  gui::PointerButton(1, false);
  gui::Settle();
  EXPECT_EQ(face(539, 40), new_normal);
}

TEST_F(StartWindow, DraggingMovesTheWindowOnlyFromTheBackgroundAndTheBar) {
  struct Case {
    int x, y;
    bool moves;
  };
  // In order: bare background, the last row of the bar, a label, a button and a browser pane.
  const Case cases[] = {{560, 150, true}, {400, 391, true}, {10, 10, false}, {590, 60, false}, {150, 200, false}};
  for (const auto& c : cases) {
    int before_x = 0, before_y = 0;
    gdk_window_get_origin(client(), &before_x, &before_y);
    gui::PointerMoveTo(client(), c.x, c.y);
    gui::PointerButton(1, true);
    // The targets are relative to the client area, so they shift along once the window follows the
    // drag. The check below therefore asks whether the window moved, not how far.
    for (int step = 1; step <= 4; ++step) gui::PointerMoveTo(client(), c.x + 10 * step, c.y + 5 * step);
    gui::PointerButton(1, false);
    gui::Settle();
    int after_x = 0, after_y = 0;
    gdk_window_get_origin(client(), &after_x, &after_y);
    EXPECT_EQ(after_x != before_x || after_y != before_y, c.moves) << c.x << "," << c.y;
    // Back to where it was for the next case.
    gtk_window_move(form().window(), before_x, before_y);
    gui::Settle();
  }
}

TEST_F(StartWindow, TabMovesTheFocusOnFromTheEditor) {
  gui::Focus(client());
  GtkWidget* editor = form().Find(UnitId::超级编辑框1)->FocusWidget();
  gtk_widget_grab_focus(editor);
  gui::Settle();
  // Without this the checks after the Tab would pass even if the editor had never had the focus.
  ASSERT_EQ(form().FocusedUnit(), form().Find(UnitId::超级编辑框1));
  gui::TapKey(GDK_KEY_Tab);
  gui::Settle();
  EXPECT_NE(form().FocusedUnit(), form().Find(UnitId::超级编辑框1));
  EXPECT_NE(form().FocusedUnit(), nullptr);
  EXPECT_EQ(ReadText(UnitId::超级编辑框1, p::rich_edit::Context).find('\t'), std::string::npos);
}

TEST_F(StartWindow, EscClosesTheWindow) {
  gui::Focus(client());
  gui::TapKey(GDK_KEY_Escape);
  // Closing runs through the event loop, so the test pumps events until the program reports its
  // end.
  EXPECT_TRUE(gui::PumpUntil([&] { return !program_.alive(); }));
}

TEST_F(StartWindow, TheTickerMovesTwoPixelsATick) {
  int before = ReadInteger(UnitId::滚动条, p::Left);
  GtkWidget* strip = form().Find(UnitId::滚动条)->box();
  // Twenty pixels are ten ticks of two, enough to see steady movement without depending on the
  // exact time.
  ASSERT_TRUE(gui::PumpUntil([&] { return ReadInteger(UnitId::滚动条, p::Left) <= before - 20; }));
  int now = ReadInteger(UnitId::滚动条, p::Left);
  // An even distance holds for whatever number of ticks has passed, while a single step of odd
  // size would break it.
  EXPECT_EQ((before - now) % 2, 0);
  gui::Settle();
  GtkAllocation allocation;
  gtk_widget_get_allocation(strip, &allocation);
  EXPECT_LE(allocation.x, before - 20);  // the strip's box itself moved, not just the number
}

TEST_F(StartWindow, NothingTheRoutinesReceivedIsLeftUnreleased) {
  // Counted after the start, so the comparison covers just what the ticks allocate: at least five
  // of them, for ten pixels.
  int64_t blocks = runtime::LiveBlocks();
  int left = ReadInteger(UnitId::滚动条, p::Left);
  ASSERT_TRUE(gui::PumpUntil([&] { return ReadInteger(UnitId::滚动条, p::Left) <= left - 10; }));
  EXPECT_EQ(runtime::LiveBlocks(), blocks);
}

TEST(StartMemory, StartingReleasesEverythingItReceived) {
  int64_t blocks = runtime::LiveBlocks();
  {
    gui::ProgramUnderTest program;
    // Checked while the program is still alive, so the start itself has to release its blocks and
    // cannot leave them to the destructor.
    EXPECT_EQ(runtime::LiveBlocks(), blocks);
  }
}

TEST(Ticker, TextComesFromTheTickerAddress) {
  test_support::LocalHttpServer server;
  server.route("/news.txt", test_support::Response("abc"));
  // The explicit length keeps the zero byte in the body. The caption is expected to stop there, at
  // "ab".
  server.route("/cut.txt", test_support::Response(std::string("ab\0cd", 5)));
  server.route("/missing.txt", test_support::Response("page for a missing file", 404));
  server.route("/empty.txt", test_support::Response(""));
  struct Case {
    std::string address;
    std::string caption;
  };
  // The body becomes the caption whatever the status, as the 404 row shows. A refused connection,
  // an empty body and an empty address all give an empty caption, and the window must still open.
  const Case cases[] = {
      {server.url("/news.txt#part"), "abc"},
      {server.url("/cut.txt"), "ab"},
      {server.url("/missing.txt"), "page for a missing file"},
      {server.url("/empty.txt"), ""},
      {"http://127.0.0.1:1/refused.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The server is shared by all the cases, so its count is taken before each start.
    size_t requests = server.requests().size();
    gui::ProgramUnderTest program(WithTickerAddress(c.address));
    // Read straight after construction without pumping events, so the text has to be there once
    // the start is done.
    EXPECT_EQ(ReadText(UnitId::滚动条, p::label::Caption), c.caption);
    // Six pixels a character: "abc" gives 18 and the 23 characters of the 404 page give 138.
    EXPECT_EQ(ReadInteger(UnitId::滚动条, p::Width), static_cast<int>(6 * c.caption.size()));
    int left = ReadInteger(UnitId::滚动条, p::Left);  // 625 at start, then 2 pixels a tick
    // The clock may already have run before this read. Values from 625 down to 601 in steps of two
    // pass, which allows up to twelve ticks.
    EXPECT_TRUE(left <= 625 && left > 600 && (625 - left) % 2 == 0) << left;
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(program.form().window())));
    if (c.address.empty()) {
      EXPECT_EQ(server.requests().size(), requests);  // no request at all
    }
  }
}

}  // namespace
