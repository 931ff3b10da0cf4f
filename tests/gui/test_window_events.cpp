// SPDX-License-Identifier: MIT
// The window's own events on the roads of start and end, and the message box on the desktop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Services.h"
#include "runtime/core/registry.h"
#include "runtime/units/gtk_modal.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::TypedValue;
using platform::UnitId;
namespace event = platform::event;

// Numbers of the events whose handlers ran, in the order they ran. The Record handlers share it,
// and most tests compare it whole, so a missing, extra or swapped event fails them.
std::vector<int> raised;
bool may_close = true;

// The number is a template argument because a bound routine has no other way to say which event it
// stands for: Record<0> and Record<3> are separate functions with one body. Only event 1 needs an
// answer, read from may_close at call time.
template <int Event>
TypedValue Record(int32_t, const TypedValue*) {
  raised.push_back(Event);
  if (Event == 1) return TypedValue::Logical(may_close);
  return {};
}

// The numbers given to Record here are the ones in the tests' expected lists: {12, 1, 2} reads as
// CloseRequested, MayClose, BeingDestroyed.
runtime::WindowTemplate WindowWithEvents() {
  runtime::WindowTemplate window = gui::MakeWindow(200, 120);
  gui::Bind(window, UnitId::Window, event::window::CreationComplete, Record<0>);
  gui::Bind(window, UnitId::Window, event::window::MayClose, Record<1>);
  gui::Bind(window, UnitId::Window, event::window::BeingDestroyed, Record<2>);
  gui::Bind(window, UnitId::Window, event::window::Moved, Record<3>);
  gui::Bind(window, UnitId::Window, event::window::Resized, Record<4>);
  gui::Bind(window, UnitId::Window, event::window::CloseRequested, Record<12>);
  return window;
}

class WindowEvents : public testing::Test {
 protected:
  // Both globals outlive a test, and one test leaves may_close false, so they are reset before the
  // next one opens its form.
  void SetUp() override {
    raised.clear();
    may_close = true;
  }
  runtime::WindowTemplate spec_ = WindowWithEvents();
};

TEST_F(WindowEvents, StartRaisesCreationMovedResizedThenShows) {
  // The false leaves the form unstarted, so the test can see that nothing is raised until Start()
  // is called.
  gui::FormUnderTest form(spec_, false);
  EXPECT_TRUE(raised.empty());
  form.form().Start();
  // Must stop the test when fewer than three events came, as begin() + 3 would then run past the
  // end. Events after the third are allowed and not compared.
  ASSERT_GE(raised.size(), 3u);
  EXPECT_EQ(std::vector<int>(raised.begin(), raised.begin() + 3), (std::vector<int>{0, 3, 4}));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(form.form().window())));
}

TEST_F(WindowEvents, EscAsksThenDestroysWithEventTwo) {
  gui::FormUnderTest form(spec_);
  // Drops what opening the form recorded, so that the exact comparison covers the close alone.
  raised.clear();
  gui::Focus(form.window());
  gui::TapKey(GDK_KEY_Escape);
  ASSERT_TRUE(gui::PumpUntil([&] { return form.form().destroyed(); }));
  EXPECT_EQ(raised, (std::vector<int>{12, 1, 2}));
}

TEST_F(WindowEvents, EscWithAModifierDoesNotClose) {
  gui::FormUnderTest form(spec_);
  raised.clear();
  gui::Focus(form.window());
  // Three separate Escape presses, one with each modifier held, so a close caused by just one of
  // them is enough to fail the test.
  for (guint modifier : {GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_Alt_L}) gui::TapKey(GDK_KEY_Escape, {modifier});
  gui::Settle();
  EXPECT_FALSE(form.form().destroyed());
  EXPECT_TRUE(raised.empty());
}

TEST_F(WindowEvents, AMayCloseRoutineThatSaysNoKeepsTheWindow) {
  gui::FormUnderTest form(spec_);
  raised.clear();
  // Can be set after the form is open, since Record<1> looks at the flag only when MayClose is
  // raised.
  may_close = false;
  form.form().RequestClose();
  gui::Settle();
  // The list ends at 1: a refusal stops the close before BeingDestroyed (2) is raised.
  EXPECT_EQ(raised, (std::vector<int>{12, 1}));
  EXPECT_FALSE(form.form().destroyed());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(form.form().window())));
}

TEST_F(WindowEvents, APostedDestructionSkipsTheCloseRequest) {
  gui::FormUnderTest form(spec_);
  raised.clear();
  form.form().PostDestroy();
  EXPECT_FALSE(form.form().destroyed());  // not before the loop is back
  ASSERT_TRUE(gui::PumpUntil([&] { return form.form().destroyed(); }));
  // Neither 12 nor 1 appears, so a posted destruction does not ask the MayClose routine and cannot
  // be refused by it.
  EXPECT_EQ(raised, (std::vector<int>{2}));
}

std::vector<std::pair<int, int>> unit_events;  // (event, first argument)

template <int Event>
TypedValue RecordUnit(int32_t count, const TypedValue* args) {
  // An event without arguments is stored with 0, the same as one whose first argument is 0. The
  // focus events in the test below are expected as 0.
  unit_events.emplace_back(Event, count > 0 ? args[0].AsInteger() : 0);
  return {};
}

TEST(UnitEvents, FocusAndKeysReachTheFocusedUnit) {
  runtime::WindowTemplate window = gui::MakeWindow(200, 120);
  runtime::UnitTemplate box = gui::MakeUnit(platform::TypeCode::EditBox, UnitId::编辑框1, 10, 10, 150, 20);
  box.tabStop = true;
  window.units.push_back(box);
  gui::Bind(window, UnitId::编辑框1, event::FocusGained, RecordUnit<-7>);
  gui::Bind(window, UnitId::编辑框1, event::FocusLost, RecordUnit<-8>);
  gui::Bind(window, UnitId::编辑框1, event::KeyDown, RecordUnit<-9>);
  gui::Bind(window, UnitId::编辑框1, event::KeyUp, RecordUnit<-10>);
  gui::Bind(window, UnitId::编辑框1, event::Character, RecordUnit<-11>);
  gui::FormUnderTest form(window);
  gui::Focus(form.window());
  gtk_widget_grab_focus(form.unit(UnitId::编辑框1).FocusWidget());
  gui::Settle();
  // The unit already has the focus here. Starting the record now and then taking the focus away
  // and giving it back yields one loss and one gain in a known order.
  unit_events.clear();
  gtk_window_set_focus(form.form().window(), nullptr);
  gui::Settle();
  gtk_widget_grab_focus(form.unit(UnitId::编辑框1).FocusWidget());
  gui::Settle();
  gui::TapKey(GDK_KEY_a);
  gui::Settle();
  // The key events carry 'A' (65), the code of the key, while Character carries 'a' (97), the
  // character typed. Character has to come between KeyDown and KeyUp.
  const std::vector<std::pair<int, int>> expected = {{-8, 0}, {-7, 0}, {-9, 'A'}, {-11, 'a'}, {-10, 'A'}};
  EXPECT_EQ(unit_events, expected);
}

// The returned number takes the place of the character: 'a' (97) gives 65, which is 'A', '1'
// passes unchanged, and 'q' gives 0, which swallows it.
TypedValue Uppercase(int32_t count, const TypedValue* args) {
  int32_t code = count > 0 ? args[0].AsInteger() : 0;
  return TypedValue::Integer(code == 'q' ? 0 : (code >= 'a' && code <= 'z' ? code - 32 : code));
}

TEST(UnitEvents, ACharacterRoutineReplacesOrSwallowsTheCharacter) {
  runtime::WindowTemplate window = gui::MakeWindow(200, 120);
  window.units.push_back(gui::MakeUnit(platform::TypeCode::EditBox, UnitId::编辑框1, 10, 10, 150, 20));
  gui::Bind(window, UnitId::编辑框1, event::Character, Uppercase);
  gui::FormUnderTest form(window);
  gui::Focus(form.window());
  gtk_widget_grab_focus(form.unit(UnitId::编辑框1).FocusWidget());
  gui::Settle();
  for (guint key : {GDK_KEY_a, GDK_KEY_q, GDK_KEY_b, GDK_KEY_1}) gui::TapKey(key);
  gui::Settle();
  // Of a, q, b and 1, the q leaves nothing behind and the digit is untouched.
  EXPECT_EQ(gui::ReadText(UnitId::编辑框1, platform::property::edit_box::Content), "AB1");
}

int chosen = 0;
TypedValue Chosen(int32_t, const TypedValue*) {
  ++chosen;
  return {};
}

// Looks among the direct children of the window's single child and returns null when no menu bar
// is there. The list belongs to the caller and is freed, but the widgets in it are only borrowed.
GtkWidget* MenuBarOf(runtime::units::Form& form) {
  GtkWidget* column = gtk_bin_get_child(GTK_BIN(form.window()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(column));
  GtkWidget* bar = nullptr;
  for (GList* child = children; child; child = child->next) {
    if (GTK_IS_MENU_BAR(child->data)) bar = GTK_WIDGET(child->data);
  }
  g_list_free(children);
  return bar;
}

TEST(Menu, HiddenItemsGiveNoBarAndStillAnswerTheirProperties) {
  runtime::WindowTemplate window = gui::MakeWindow(200, 120);
  // Both rows have 1 as their fourth value and stay hidden; the next test has 0 there and gets a
  // bar.
  window.menu = {{"右键菜单", UnitId::右键菜单, 0, 1, "", "", nullptr}, {"禁止", UnitId::禁止, 1, 1, "", "", nullptr}};
  gui::FormUnderTest form(window);
  EXPECT_EQ(MenuBarOf(form.form()), nullptr);
  // A missing bar must not take up room either: the client area keeps the full 120 asked for.
  EXPECT_EQ(gdk_window_get_height(gtk_widget_get_window(form.form().client())), 120);
  auto read = [](UnitId item, int property) {
    return platform::ReadUnitProperty(platform::WindowId::Start, item, platform::Property{property}).AsInteger();
  };
  EXPECT_EQ(read(UnitId::右键菜单, 3), 0);  // visible
  EXPECT_EQ(read(UnitId::禁止, 3), 0);
  EXPECT_EQ(read(UnitId::禁止, 2), 0);  // disabled
  EXPECT_EQ(read(UnitId::禁止, 1), 0);  // checked
}

TEST(Menu, AShownTopItemMakesABarWhoseItemsRunTheirRoutines) {
  runtime::WindowTemplate window = gui::MakeWindow(200, 120);
  // The third value sets the nesting: "Go" with 1, following "File" with 0, becomes an item of
  // File's submenu, so the bar holds one top item.
  window.menu = {{"File", UnitId::右键菜单, 0, 0, "", "", nullptr},
                 {"Go", UnitId::禁止, 1, 0, "", "chosen", Chosen}};
  gui::FormUnderTest form(window);
  GtkWidget* bar = MenuBarOf(form.form());
  ASSERT_NE(bar, nullptr);
  GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
  ASSERT_EQ(g_list_length(tops), 1u);
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(tops->data));
  g_list_free(tops);
  ASSERT_NE(submenu, nullptr);
  GList* items = gtk_container_get_children(GTK_CONTAINER(submenu));
  ASSERT_EQ(g_list_length(items), 1u);
  chosen = 0;
  // Activates the item directly, without opening the menu on screen. The counter was just set to
  // 0, so 1 means the routine ran exactly once.
  gtk_menu_item_activate(GTK_MENU_ITEM(items->data));
  g_list_free(items);
  EXPECT_EQ(chosen, 1);
  // Hiding the top item takes the bar away with everything below it.
  platform::WriteUnitProperty(platform::WindowId::Start, UnitId::右键菜单, platform::Property{3}, TypedValue::Logical(false));
  EXPECT_EQ(MenuBarOf(form.form()), nullptr);
}

// The desktop's message box, answered through its real buttons and keys.
class DesktopMessageBox : public testing::Test {
 protected:
  // Acts on the box once it is up, from inside its own loop.
  static int Show(std::function<void(GtkWidget*)> act) {
    // Static because g_timeout_add takes a plain function pointer, and a lambda with captures does
    // not convert to one. A second call to Show replaces the action of the first.
    static std::function<void(GtkWidget*)> pending;
    pending = std::move(act);
    // Has to be set up before ShowMessageBox, which does not return until the box is answered; the
    // timer then fires inside the box's loop. It fires once, so the box must be visible by then
    // for the action to run.
    g_timeout_add(300, [](gpointer) -> gboolean {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
          pending(GTK_WIDGET(item->data));
          // The action may close the box, and the list holds no references to its windows, so the
          // walk ends here instead of looking at further entries.
          break;
        }
      }
      g_list_free(windows);
      return G_SOURCE_REMOVE;
    }, nullptr);
    runtime::units::GtkModalHost host;
    runtime::MessageBoxRequest request{"笔记是否保存？", "信息提示", 4, runtime::BoxIcon::None};
    return host.ShowMessageBox(request);
  }
};

TEST_F(DesktopMessageBox, YesIsTheDefaultAndNoAnswersSix) {
  EXPECT_EQ(Show([](GtkWidget* box) {
              EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "信息提示");
              EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
              EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), nullptr);
              gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);  // closing is no answer
              // The delay gives the loop time to deal with the delete response first. Had that
              // ended the box, Show would not return No. The box travels as the data pointer
              // because this lambda cannot capture it.
              g_timeout_add(200, [](gpointer data) -> gboolean {
                gtk_dialog_response(GTK_DIALOG(data), static_cast<int>(platform::MessageBoxResult::No));
                return G_SOURCE_REMOVE;
              }, box);
            }),
            static_cast<int>(platform::MessageBoxResult::No));
  // Both keys are sent in one go, so a result of Yes also proves that the Escape before it did not
  // end the box.
  EXPECT_EQ(Show([](GtkWidget* box) {
              gui::Focus(gtk_widget_get_window(box));
              gui::TapKey(GDK_KEY_Escape);  // not an answer: the box stays
              gui::TapKey(GDK_KEY_Return);  // the default button
            }),
            static_cast<int>(platform::MessageBoxResult::Yes));
}

}  // namespace
