// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Commands.h"
#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/units/combo_box_popup.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
using runtime::units::ComboPopup;
namespace property = platform::property;
namespace combo = platform::property::combo_box;

// Drives combo box units with real X pointer and key input and checks what the program can read
// back and when its ItemChosen routine runs. Each fixture fills a window template, binds a
// recording routine, builds the form and gives it focus; a test then writes properties, drops a
// list, clicks or types, and pumps the main loop before looking at the results. The routine
// appends to one global list, so that list is cleared before a step whose events are counted.
// Choices made by the user must raise one event, after the list has closed and from the main loop,
// while values written by the program must raise none.
constexpr UnitId kSizes = UnitId::组合框1;
constexpr UnitId kColours = UnitId::组合框2;
// The size given to both lists of the first fixture. The field height also serves as the offset
// from a field's top to its dropped list, and as the field's share of the 160-pixel total.
constexpr int kFieldWidth = 48;
constexpr int kFieldHeight = 20;

std::string Gbk(const char* utf8) { return runtime::Utf8ToGbk(utf8); }

// What the bound routine saw when it ran.
struct Chosen {
  UnitId unit;
  int selection;
  bool listOpen;
  bool inEvent;  // run from inside the handling of an input event, not from the main loop
  bool pointerGrabbed;
};
// Outlives the fixtures, so entries from one test would be counted in the next without the clear
// in each SetUp.
std::vector<Chosen> chosen;

// The unit is a template argument because the routine's own parameters are not used to find out
// who raised the event; each binding therefore gets its own instance of the function.
template <UnitId unit>
TypedValue OnItemChosen(int32_t, const TypedValue*) {
  TypedValue selection = platform::ReadUnitProperty(WindowId::Start, unit, combo::Selection);
  // GTK returns a copy that the caller must free, or null when no event is being handled. After
  // the free only the null test matters, and the event's contents are not read.
  GdkEvent* current = gtk_get_current_event();
  if (current != nullptr) gdk_event_free(current);
  GdkDisplay* display = gdk_display_get_default();
  // True while this application still holds the pointer. A list that ran the routine before
  // releasing its grab would be caught here even if its window had already gone.
  bool grabbed = gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  chosen.push_back({unit, selection.AsInteger(), ComboPopup::Dropped() != nullptr, current != nullptr, grabbed});
  return {};
}

// A text read: the GBK bytes, or nothing when absent. Releases the value.
std::optional<std::string> Taken(TypedValue value) {
  EXPECT_EQ(value.type, platform::TypeCode::Text);
  // An absent text is a null pointer and is kept apart from an empty string. There is nothing to
  // release in that case, so it returns before the free.
  if (value.AsText() == nullptr) return std::nullopt;
  // The bytes are copied before the runtime's block is released; the returned string no longer
  // depends on it.
  std::string text = value.AsText();
  platform::RuntimeFree(value.AsText());
  return text;
}

std::optional<std::string> Read(UnitId unit, platform::Property which) {
  return Taken(platform::ReadUnitProperty(WindowId::Start, unit, which));
}

// Gives the zero-based index of the selected item, or -1 when nothing is selected.
int Selection(UnitId unit) {
  return platform::ReadUnitProperty(WindowId::Start, unit, combo::Selection).AsInteger();
}

// The result tells whether the property took the value. A value of an unsuitable type gives false,
// as with a text for the selection or an integer for the items.
bool Write(UnitId unit, platform::Property which, TypedValue value) {
  return platform::WriteUnitProperty(WindowId::Start, unit, which, value);
}

// Asks through the core command rather than a property, naming the list by window, unit and type.
// An index out of range and an empty item both come back as nullopt.
std::optional<std::string> ItemText(UnitId unit, TypedValue index) {
  return Taken(platform::CallCoreCommand(platform::CoreCommand::GetComboItemText,
                                         {TypedValue::Unit(WindowId::Start, unit, platform::TypeCode::ComboBox), index}));
}

// Gives the event's idle time to run, then some, so a second event would show.
void LetEventsRun() { gui::Pump(std::chrono::milliseconds(150)); }

// The font's row height without the template's extra item height; a caller working out real row
// positions has to add that itself.
int NormalRowHeightOf(GtkWidget* widget) { return runtime::units::NormalRowHeight(widget, nullptr); }

// The two lists of the program's window, on a window as dark as its background.
class ComboBoxTest : public testing::Test {
 protected:
  // Units and bindings go into the template before the form is built, because the form is
  // constructed from it. Focus comes last, since it needs the form's window and the key tests
  // depend on it.
  void SetUp() override {
    chosen.clear();
    spec_ = gui::MakeWindow();
    spec_.self.settings[static_cast<int32_t>(property::window::Colour)] = int64_t{0x202020};
    AddList(kSizes, 180, {"8", "9", "10", "12", "15", "18", "20", "24", "26", "28", "36", "48", "72"});
    AddList(kColours, 205, {Gbk("黑色"), Gbk("红色"), Gbk("橙色"), Gbk("黄色"), Gbk("绿色")});
    gui::Bind(spec_, kSizes, platform::event::combo_box::ItemChosen, &OnItemChosen<kSizes>);
    gui::Bind(spec_, kColours, platform::event::combo_box::ItemChosen, &OnItemChosen<kColours>);
    form_ = std::make_unique<gui::FormUnderTest>(spec_);
    gui::Focus(form_->window());
  }
  // The form goes while its template still exists. A test may already have reset it, which makes
  // this a no-op.
  void TearDown() override { form_.reset(); }

  void AddList(UnitId id, int top, std::vector<std::string> items) {
    runtime::UnitTemplate list = gui::MakeUnit(platform::TypeCode::ComboBox, id, 584, top, kFieldWidth, kFieldHeight);
    list.tabStop = true;
    // Style 2 is the list whose field takes no typing: a digit key there looks for an item instead
    // of entering text.
    list.settings[static_cast<int32_t>(combo::Style)] = int64_t{2};
    list.settings[static_cast<int32_t>(combo::Items)] = std::move(items);
    // The first item starts selected, so tests can tell an untouched list (0) from one that lost
    // its selection (-1).
    list.settings[static_cast<int32_t>(combo::Selection)] = int64_t{0};
    list.settings[static_cast<int32_t>(combo::ExtraItemHeight)] = int64_t{1};
    list.settings[static_cast<int32_t>(combo::TextColour)] = int64_t{0x000000};
    list.settings[static_cast<int32_t>(combo::BackColour)] = int64_t{0xffffff};
    spec_.units.push_back(std::move(list));
  }

  GtkWidget* Box(UnitId id) { return form_->unit(id).box(); }
  // Clicks and pixel reads are relative to this window, so (10, 10) falls inside the 48 by 20
  // field.
  GdkWindow* Field(UnitId id) { return gtk_widget_get_window(Box(id)); }

  // The dropped list, or nullptr when the click did not drop it.
  ComboPopup* Drop(UnitId id) {
    gui::Click(Field(id), 10, 10);
    // The result is ignored on purpose: on a time-out the return below gives nullptr, and the
    // callers assert on that. A list that fails to drop therefore costs the full ten-second wait.
    gui::PumpUntil([] { return ComboPopup::Dropped() != nullptr; });
    // The list can exist before it has its final place and size; settling first lets callers
    // measure it and click its rows.
    gui::Settle();
    return ComboPopup::Dropped();
  }
  // Window coordinates of a visible row's middle, or of its last pixel line.
  static int RowY(const ComboPopup& popup, int row, bool lastLine = false) {
    // Rows start one pixel below the window's top and count from the first visible one. With
    // 16-pixel rows and nothing scrolled, row 3 starts at 1 + 3 * 16 = 49, its middle is 57 and
    // its last line is 64.
    int top = 1 + (row - popup.TopRow()) * popup.RowHeight();
    return lastLine ? top + popup.RowHeight() - 1 : top + popup.RowHeight() / 2;
  }
  static GdkWindow* PopupWindow(const ComboPopup& popup) { return gtk_widget_get_window(popup.window()); }
  // Waits for the close instead of testing at once, and gives false if the list is still down
  // after the default time-out.
  static bool Closed() { return gui::PumpUntil([] { return ComboPopup::Dropped() == nullptr; }); }

  void FocusField(UnitId id) {
    gtk_widget_grab_focus(Box(id));
    gui::Settle();
    // A fatal assertion in a helper leaves only the helper; the calling test carries on after the
    // recorded failure.
    ASSERT_TRUE(gtk_widget_has_focus(Box(id)));
  }

  // Declared before the form so that it is destroyed after it: the form needs its template for its
  // whole life.
  runtime::WindowTemplate spec_;
  std::unique_ptr<gui::FormUnderTest> form_;
};

TEST_F(ComboBoxTest, FieldsShowTheTemplateSelection) {
  EXPECT_EQ(Selection(kSizes), 0);
  EXPECT_EQ(Read(kSizes, combo::Content), "8");
  EXPECT_EQ(Selection(kColours), 0);
  EXPECT_EQ(Read(kColours, combo::Content), Gbk("黑色"));
  EXPECT_EQ(Read(kColours, combo::Items), Gbk("黑色\r\n红色\r\n橙色\r\n黄色\r\n绿色"));
  // The unit is exactly its rectangle, however tall its text would like to be.
  EXPECT_EQ(gtk_widget_get_allocated_height(Box(kSizes)), kFieldHeight);
  EXPECT_EQ(gtk_widget_get_allocated_width(Box(kSizes)), kFieldWidth);
  EXPECT_EQ(ComboPopup::Dropped(), nullptr);
}

TEST_F(ComboBoxTest, FocusedFieldIsHighlighted) {
  // Away from the text and the focus dots: inside the field, right of its text.
  for (UnitId focused : {kColours, kSizes}) {
    // Moving the focus from one list to the other checks both directions: the newly focused field
    // must turn blue and the one that lost the focus must go back to white.
    FocusField(focused);
    UnitId other = focused == kSizes ? kColours : kSizes;
    EXPECT_EQ(gui::PixelAt(Field(focused), 30, 10), 0x0078d7u);
    EXPECT_EQ(gui::PixelAt(Field(other), 30, 10), 0xffffffu);
  }
}

TEST_F(ComboBoxTest, ClickDropsListBelowFieldToFullHeight) {
  ComboPopup* dropped = Drop(kSizes);
  ASSERT_NE(dropped, nullptr);
  ComboPopup& popup = *dropped;
  // The open list does not take the keyboard focus from the field.
  EXPECT_TRUE(gtk_widget_has_focus(Box(kSizes)));

  int field_x = 0, field_y = 0, list_x = 0, list_y = 0;
  gdk_window_get_origin(Field(kSizes), &field_x, &field_y);
  gdk_window_get_origin(PopupWindow(popup), &list_x, &list_y);
  EXPECT_EQ(list_x, field_x);
  // The list's top edge touches the field's bottom edge, with no gap and no overlap.
  EXPECT_EQ(list_y, field_y + kFieldHeight);
  // Field and list together are 160 pixels tall, which leaves 140 for the list. The width is only
  // a lower bound, because the list may be wider than its field.
  EXPECT_EQ(kFieldHeight + gtk_widget_get_allocated_height(popup.window()), 160);
  EXPECT_GE(gtk_widget_get_allocated_width(popup.window()), kFieldWidth);
  EXPECT_EQ(popup.Highlighted(), 0);
  EXPECT_EQ(popup.TopRow(), 0);

  // Every row is one pixel taller than the font's line, as the template's extra height says.
  const int rows_with_extra = popup.RowHeight();
  // The first list is closed before the setting changes, so the second drop has to work out its
  // row height afresh.
  gui::TapKey(GDK_KEY_Escape);
  ASSERT_TRUE(Closed());
  ASSERT_TRUE(Write(kSizes, combo::ExtraItemHeight, TypedValue::Integer(0)));
  ComboPopup* again = Drop(kSizes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->RowHeight(), rows_with_extra - 1);
  // The rows shrank by a pixel, but the total stays 160: the list's height is not rounded to whole
  // rows.
  EXPECT_EQ(kFieldHeight + gtk_widget_get_allocated_height(ComboPopup::Dropped()->window()), 160);
}

TEST_F(ComboBoxTest, ListDropsAboveFieldWithoutRoomBelow) {
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  const int screen_height = screen.height;
  // The colours field starts at 205 in the window and is 20 tall, so this leaves 4 pixels under
  // it. On a screen 768 high the window goes to 539 and the field covers 744 to 764, too low for a
  // list below.
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, UnitId::Window, property::Top,
                                          TypedValue::Integer(screen_height - 205 - kFieldHeight - 4)));
  gui::Settle();
  ComboPopup* dropped = Drop(kColours);
  ASSERT_NE(dropped, nullptr);
  ComboPopup& popup = *dropped;
  int field_x = 0, field_y = 0, list_x = 0, list_y = 0;
  gdk_window_get_origin(Field(kColours), &field_x, &field_y);
  gdk_window_get_origin(PopupWindow(popup), &list_x, &list_y);
  // Dropped upwards, the list's bottom edge meets the field's top edge, and the left edges still
  // line up.
  EXPECT_EQ(list_y + gtk_widget_get_allocated_height(popup.window()), field_y);
  EXPECT_EQ(list_x, field_x);
}

TEST_F(ComboBoxTest, ClickOnItemChoosesItAndRaisesOnceAfterClosing) {
  struct Case {
    const char* what;
    int row;
    bool lastLine;
    const char* content;
  };
  // The last pixel line of a row still belongs to it: rows are exactly RowHeight() apart.
  const Case cases[] = {
      {"middle of a row", 3, false, "12"},
      {"last line of a row", 2, true, "10"},
      {"first row, already selected", 0, false, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chosen.clear();
    // Each case starts from the first item whatever the last one chose. The write raises no event,
    // so it does not disturb the count.
    ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(0)));
    ComboPopup* dropped = Drop(kSizes);
    ASSERT_NE(dropped, nullptr);
    ComboPopup& popup = *dropped;
    // Worked out while the list is open, since the row height and top row come from it. For the
    // last line of row 2 with height h, this is 1 + 2h + h - 1 = 3h; the next pixel would belong
    // to row 3.
    int y = RowY(popup, c.row, c.lastLine);
    gui::Click(PopupWindow(popup), 10, y);
    ASSERT_TRUE(Closed());
    LetEventsRun();
    // Exactly one event, even for the row that was already selected: a click on an item is a
    // choice whether or not the selection changes.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].unit, kSizes);
    EXPECT_EQ(chosen[0].selection, c.row);
    // The order the program relies on: the list is gone, the pointer is released and the input
    // event is finished before the routine runs.
    EXPECT_FALSE(chosen[0].listOpen);
    EXPECT_FALSE(chosen[0].inEvent);
    EXPECT_FALSE(chosen[0].pointerGrabbed);
    EXPECT_EQ(Selection(kSizes), c.row);
    EXPECT_EQ(Read(kSizes, combo::Content), c.content);
  }
}

TEST_F(ComboBoxTest, HoverAndKeysMoveTheHighlightAndEnterChooses) {
  struct Case {
    const char* what;
    std::vector<guint> keys;
    int expected;
  };
  // The sizes list has 13 items, so End lands on 12 and Up from there on 11. Each case starts with
  // row 0 highlighted, and moving up from it does not wrap round.
  const Case cases[] = {
      {"down twice", {GDK_KEY_Down, GDK_KEY_Down}, 2},
      {"end", {GDK_KEY_End}, 12},
      {"end then up", {GDK_KEY_End, GDK_KEY_Up}, 11},
      {"home after page down", {GDK_KEY_Page_Down, GDK_KEY_Home}, 0},
      {"up at the first item stays", {GDK_KEY_Up}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chosen.clear();
    ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(0)));
    ASSERT_NE(Drop(kSizes), nullptr);
    for (guint key : c.keys) gui::TapKey(key);
    EXPECT_EQ(ComboPopup::Dropped()->Highlighted(), c.expected);
    // The highlight and the selection are separate while the list is open. Enter turns the one
    // into the other, and that is when the single event is raised.
    EXPECT_EQ(Selection(kSizes), 0) << "moving in the open list chooses nothing yet";
    gui::TapKey(GDK_KEY_Return);
    ASSERT_TRUE(Closed());
    LetEventsRun();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].selection, c.expected);
    EXPECT_FALSE(chosen[0].listOpen);
    EXPECT_FALSE(chosen[0].inEvent);
  }

  // The pointer highlights what it hovers; Enter then chooses that.
  chosen.clear();
  ComboPopup* dropped = Drop(kColours);
  ASSERT_NE(dropped, nullptr);
  ComboPopup& popup = *dropped;
  gui::PointerMoveTo(PopupWindow(popup), 10, RowY(popup, 3));
  // A second move of two pixels along the same row gives a motion that starts inside the list, not
  // just the pointer's arrival in it.
  gui::PointerMoveTo(PopupWindow(popup), 12, RowY(popup, 3));
  EXPECT_EQ(popup.Highlighted(), 3);
  gui::TapKey(GDK_KEY_Return);
  ASSERT_TRUE(Closed());
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].unit, kColours);
  EXPECT_EQ(chosen[0].selection, 3);
  EXPECT_EQ(Read(kColours, combo::Content), Gbk("黄色"));
}

TEST_F(ComboBoxTest, EscAndClicksOutsideCloseWithoutChoosing) {
  enum class Close { Esc, OnWindow, OnField, OnOtherList, OffWindow };
  struct Case {
    const char* what;
    UnitId list;
    Close close;
  };
  // The sizes list drops over the colours field, so the colours list is the one dropped for a
  // click on the other list.
  const Case cases[] = {
      {"Esc", kSizes, Close::Esc},
      {"click on the window", kSizes, Close::OnWindow},
      {"click on the field", kSizes, Close::OnField},
      {"click on the other list", kColours, Close::OnOtherList},
      {"click off the window", kSizes, Close::OffWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chosen.clear();
    ASSERT_NE(Drop(c.list), nullptr);
    // Two steps down put the highlight on row 2, away from the selection. If closing took the
    // highlight as a choice, the selection would read 2 instead of 0.
    gui::TapKey(GDK_KEY_Down);
    gui::TapKey(GDK_KEY_Down);
    switch (c.close) {
      case Close::Esc: gui::TapKey(GDK_KEY_Escape); break;
      case Close::OnWindow: gui::Click(form_->window(), 300, 100); break;
      case Close::OnField: gui::Click(Field(c.list), 10, 10); break;
      // The sizes field lies above the colours list, so this click lands on a field that would
      // itself drop a list if the click were passed on.
      case Close::OnOtherList: gui::Click(Field(kSizes), 10, 10); break;
      case Close::OffWindow: gui::Click(form_->window(), -40, 100); break;
    }
    ASSERT_TRUE(Closed());
    // Allows for a late event or a list reopened by the closing click; checking straight after the
    // close could miss either.
    LetEventsRun();
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(Selection(kSizes), 0);
    EXPECT_EQ(Selection(kColours), 0);
    EXPECT_EQ(ComboPopup::Dropped(), nullptr) << "the closing click opened a list";
    // Esc went to the list, not to the window, which closes on Esc.
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(form_->form().window())));
  }
}

TEST_F(ComboBoxTest, KeysOnTheFocusedFieldDropTheList) {
  struct Case {
    const char* what;
    guint key;
    std::vector<guint> modifiers;
  };
  const Case cases[] = {
      {"F4", GDK_KEY_F4, {}},
      {"Alt+Down", GDK_KEY_Down, {GDK_KEY_Alt_L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The focus is set again for every case, so each key is known to reach the closed field and
    // not depend on what the previous list left behind.
    FocusField(kColours);
    gui::TapKey(c.key, c.modifiers);
    ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() != nullptr; }));
    gui::TapKey(GDK_KEY_Escape);
    ASSERT_TRUE(Closed());
  }
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ComboBoxTest, WheelScrollsTheOpenList) {
  ComboPopup* dropped = Drop(kSizes);
  ASSERT_NE(dropped, nullptr);
  ComboPopup& popup = *dropped;
  ASSERT_LT(popup.VisibleRows(), 13) << "the list must overflow for this test";
  gui::PointerMoveTo(PopupWindow(popup), 10, RowY(popup, 1));
  // X reports a wheel step downwards as a press and release of button 5, delivered to the window
  // under the pointer; hence the move onto the list first.
  gui::PointerButton(5, true);
  gui::PointerButton(5, false);
  ASSERT_TRUE(gui::PumpUntil([&] { return popup.TopRow() > 0; }));
  // Read back because the number of rows per wheel step is not fixed here. If it is 3, the click
  // below lands in the first visible row and must choose item 3, not item 0.
  const int top = popup.TopRow();
  // The first visible row after scrolling is the item clicked.
  gui::Click(PopupWindow(popup), 10, RowY(popup, top));
  ASSERT_TRUE(Closed());
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, top);
}

TEST_F(ComboBoxTest, MovesOnTheClosedFieldAreChoices) {
  struct Case {
    const char* what;
    int from;
    guint key;
    int to;  // -1: nothing moves, nothing is raised
  };
  // The digit search starts after the current item: from 24 at index 7, the key 2 finds 26 at
  // index 8, not 20 at index 6. At either end a further step is no choice, so nothing may be
  // raised.
  const Case cases[] = {
      {"down", 0, GDK_KEY_Down, 1},
      {"up", 3, GDK_KEY_Up, 2},
      {"right", 3, GDK_KEY_Right, 4},
      {"end", 1, GDK_KEY_End, 12},
      {"home", 5, GDK_KEY_Home, 0},
      {"up at the first item", 0, GDK_KEY_Up, -1},
      {"down at the last item", 12, GDK_KEY_Down, -1},
      {"a digit finds the next item starting with it", 7, GDK_KEY_2, 8},
  };
  FocusField(kSizes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting item is written first and the record cleared after it, so whatever is counted
    // comes from the key alone.
    ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(c.from)));
    chosen.clear();
    gui::TapKey(c.key);
    // The event comes later from the main loop. The same wait also gives an unwanted event time to
    // appear in the cases that expect none.
    LetEventsRun();
    EXPECT_EQ(ComboPopup::Dropped(), nullptr);
    if (c.to < 0) {
      EXPECT_TRUE(chosen.empty());
      EXPECT_EQ(Selection(kSizes), c.from);
      continue;
    }
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].selection, c.to);
    EXPECT_FALSE(chosen[0].inEvent);
    EXPECT_EQ(Selection(kSizes), c.to);
  }

  // The wheel over the focused field moves one item a step.
  ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(4)));
  chosen.clear();
  gui::PointerMoveTo(Field(kSizes), 10, 10);
  gui::PointerButton(5, true);
  gui::PointerButton(5, false);
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, 5);
  EXPECT_EQ(ComboPopup::Dropped(), nullptr);
}

TEST_F(ComboBoxTest, WrittenSelectionRaisesNothing) {
  EXPECT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(3)));
  EXPECT_EQ(Read(kSizes, combo::Content), "12");
  // A whole number given as a double is accepted and used as the index.
  EXPECT_TRUE(Write(kSizes, combo::Selection, TypedValue::Double(5.0)));
  EXPECT_EQ(Selection(kSizes), 5);
  // One past the last index, 12. The write still succeeds, but it clears the selection, and with
  // it the content reads as absent rather than as the old item.
  EXPECT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(13)));
  EXPECT_EQ(Selection(kSizes), -1);
  EXPECT_EQ(Read(kSizes, combo::Content), std::nullopt);
  EXPECT_FALSE(Write(kSizes, combo::Selection, TypedValue::Text("1")));
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ComboBoxTest, ItemTextCommand) {
  // The blank line between two breaks is an item of its own, which keeps the last colour at index
  // 2.
  ASSERT_TRUE(Write(kColours, combo::Items, TypedValue::Text(Gbk("黑色\r\n\r\n绿色").c_str())));
  struct Case {
    UnitId unit;
    TypedValue index;
    std::optional<std::string> text;
  };
  // Indexes 0 and 12 are the two ends of the sizes list, with -1 and 13 just outside. A double
  // index works like an integer one, and the empty item cannot be told from a missing one by its
  // text.
  const Case cases[] = {
      {kSizes, TypedValue::Integer(0), "8"},
      {kSizes, TypedValue::Integer(12), "72"},
      {kSizes, TypedValue::Double(1.0), "9"},
      {kSizes, TypedValue::Integer(-1), std::nullopt},
      {kSizes, TypedValue::Integer(13), std::nullopt},
      {kColours, TypedValue::Integer(2), Gbk("绿色")},
      {kColours, TypedValue::Integer(1), std::nullopt},  // an empty item
      {kColours, TypedValue::Integer(3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index.AsInteger());
    EXPECT_EQ(ItemText(c.unit, c.index), c.text);
  }
}

TEST_F(ComboBoxTest, ItemsSelectionAndDataRoundTrip) {
  // A selection other than the first makes it visible that replacing the items drops it.
  ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(4)));
  ASSERT_TRUE(Write(kSizes, combo::Items, TypedValue::Text("x\r\ny\r\n\r\nz\r\n")));
  EXPECT_EQ(Selection(kSizes), -1) << "new items keep no selection";
  EXPECT_EQ(Read(kSizes, combo::Content), std::nullopt);
  // The text comes back exactly as written, including the blank item and the final break. The
  // blank item counts, so z is at index 3.
  EXPECT_EQ(Read(kSizes, combo::Items), "x\r\ny\r\n\r\nz\r\n");
  EXPECT_EQ(ItemText(kSizes, TypedValue::Integer(3)), "z");
  ASSERT_TRUE(Write(kSizes, combo::Selection, TypedValue::Integer(3)));
  EXPECT_EQ(Read(kSizes, combo::Content), "z");

  // A null text empties the list and is a valid write, unlike the integer below, which is refused.
  ASSERT_TRUE(Write(kSizes, combo::Items, TypedValue::Text(nullptr)));
  EXPECT_EQ(Read(kSizes, combo::Items), std::nullopt);
  EXPECT_EQ(ItemText(kSizes, TypedValue::Integer(0)), std::nullopt);
  EXPECT_FALSE(Write(kSizes, combo::Items, TypedValue::Integer(1)));

  // Sorted lists keep their items in byte order, the selected item still selected.
  ASSERT_TRUE(Write(kColours, combo::Selection, TypedValue::Integer(1)));
  // Sorting may move the selected item to another index, so the check is on its text and not on
  // its number.
  ASSERT_TRUE(Write(kColours, combo::Sorted, TypedValue::Logical(true)));
  EXPECT_EQ(Read(kColours, combo::Content), Gbk("红色"));
  ASSERT_TRUE(Write(kColours, combo::Items, TypedValue::Text("b\r\nB\r\na\r\nb")));
  // Byte order puts capital B (0x42) before a (0x61) and b (0x62), and duplicates are kept.
  EXPECT_EQ(Read(kColours, combo::Items), "B\r\na\r\nb\r\nb");

  ASSERT_TRUE(Write(kColours, combo::ItemData, TypedValue::Text("1\r\n2")));
  EXPECT_EQ(Read(kColours, combo::ItemData), "1\r\n2");

  // A written content selects the item of that text.
  ASSERT_TRUE(Write(kColours, combo::Content, TypedValue::Text("A")));
  // The sorted items are B, a, b, b. Writing A selects index 1, so the match ignores case.
  EXPECT_EQ(Selection(kColours), 1);
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ComboBoxTest, WindowGoingWhileDroppedGivesThePointerBack) {
  ASSERT_NE(Drop(kSizes), nullptr);
  // Destroys the form with its list still open. The list must go with it and release the pointer,
  // or the rest of the desktop would get no clicks; nothing may touch the form after this line.
  form_.reset();
  gui::Settle();
  GdkDisplay* display = gdk_display_get_default();
  EXPECT_EQ(ComboPopup::Dropped(), nullptr);
  EXPECT_FALSE(gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(gdk_display_get_default_seat(display))));
  LetEventsRun();
  // A choice still waiting in the main loop must not run once its unit is gone.
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ComboBoxTest, DisabledListDoesNotDrop) {
  ASSERT_TRUE(Write(kSizes, property::Disabled, TypedValue::Logical(true)));
  gui::Settle();
  gui::Click(Field(kSizes), 10, 10);
  // A plain settle, since there is no condition to wait for when the list is expected to stay
  // closed.
  gui::Settle();
  EXPECT_EQ(ComboPopup::Dropped(), nullptr);
  EXPECT_NE(gui::PixelAt(Field(kSizes), 28, 10), 0xffffffu) << "a disabled field is greyed";
}

}  // namespace

// The editable styles: 0 drops a list from a field one can type into, 1 shows its list always.
constexpr auto kDropDown = static_cast<UnitId>(0x16010901);
constexpr auto kSimple = static_cast<UnitId>(0x16010902);

// Runs the same kind of checks on fields that hold free text, where the text and the selected item
// can differ. Style 0 and style 1 sit side by side in one window and record into the same global
// list as the first fixture.
class EditableComboTest : public testing::Test {
 protected:
  void SetUp() override {
    chosen.clear();
    spec_ = gui::MakeWindow();
    Add(kDropDown, 0, 100, 20, {"apple", "banana", "cherry", "10", "12"});
    Add(kSimple, 1, 100, 120, {"red", "green", "blue", "grey"});
    // Index 0 is the drop-down, because it was added first. It now has both a content and a
    // selected item, and the content is what the field shows while the selection stays 1.
    spec_.units[0].settings[static_cast<int32_t>(combo::Content)] = std::string("typed");
    gui::Bind(spec_, kDropDown, platform::event::combo_box::ItemChosen, &OnItemChosen<kDropDown>);
    gui::Bind(spec_, kSimple, platform::event::combo_box::ItemChosen, &OnItemChosen<kSimple>);
    form_ = std::make_unique<gui::FormUnderTest>(spec_);
    gui::Focus(form_->window());
  }
  void TearDown() override { form_.reset(); }

  void Add(UnitId id, int64_t style, int width, int height, std::vector<std::string> items) {
    runtime::UnitTemplate list =
        gui::MakeUnit(platform::TypeCode::ComboBox, id, 100 + 200 * static_cast<int>(style), 100, width, height);
    list.tabStop = true;
    list.settings[static_cast<int32_t>(combo::Style)] = style;
    list.settings[static_cast<int32_t>(combo::Items)] = std::move(items);
    list.settings[static_cast<int32_t>(combo::Selection)] = int64_t{1};
    list.settings[static_cast<int32_t>(combo::ExtraItemHeight)] = int64_t{1};
    spec_.units.push_back(std::move(list));
  }

  GdkWindow* Field(UnitId id) { return gtk_widget_get_window(form_->unit(id).box()); }
  // In these styles the widget that takes the focus is the text entry inside the unit, so it can
  // be cast to GtkEntry and GtkEditable.
  GtkWidget* Entry(UnitId id) { return form_->unit(id).FocusWidget(); }
  void ClickText(UnitId id) {
    gui::Click(Field(id), 10, 10);
    gui::Settle();
    ASSERT_TRUE(gtk_widget_has_focus(Entry(id)));
  }
  void Type(const char* keys) {
    // Takes one byte as one character, which holds for ASCII only; a multi-byte text would be
    // typed as wrong keys.
    for (const char* key = keys; *key != '\0'; ++key) gui::TapKey(gdk_unicode_to_keyval(static_cast<guint32>(*key)));
  }
  // The list of the simple style: the unit's own rows below its field.
  GtkWidget* SimpleRows() {
    GtkWidget* rows = nullptr;
    // Visits internal children too, which the ordinary child list may leave out. The callback is a
    // plain C function without captures, so the result travels through the data pointer; it stays
    // null if no box is found.
    gtk_container_forall(GTK_CONTAINER(form_->unit(kSimple).box()), [](GtkWidget* child, gpointer data) {
      if (GTK_IS_BOX(child)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(child));
        *static_cast<GtkWidget**>(data) = GTK_WIDGET(children->data);
        // Only the list nodes belong to the caller. The widget picked from them stays owned by its
        // container and is valid as long as the form is.
        g_list_free(children);
      }
    }, &rows);
    return rows;
  }

  runtime::WindowTemplate spec_;
  std::unique_ptr<gui::FormUnderTest> form_;
};

TEST_F(EditableComboTest, FieldsStartWithContentOrSelectedItem) {
  EXPECT_EQ(Read(kDropDown, combo::Content), "typed");
  EXPECT_EQ(Selection(kDropDown), 1);
  EXPECT_EQ(Read(kSimple, combo::Content), "green");
  // The text fits the 20-pixel unit and keeps clear of the arrow at the right.
  GdkRectangle text;
  gtk_entry_get_text_area(GTK_ENTRY(Entry(kDropDown)), &text);
  EXPECT_GE(text.y, 0);
  EXPECT_LE(text.y + text.height, 20);
  // The text must end at least 13 pixels before the right edge of the 100-pixel unit, at 87 or
  // less.
  EXPECT_LE(text.x + text.width, 100 - 13);
}

TEST_F(EditableComboTest, TypingChangesContentWithoutAnEvent) {
  ClickText(kDropDown);
  // Empties the entry so that the typed keys make up the whole text.
  gtk_editable_delete_text(GTK_EDITABLE(Entry(kDropDown)), 0, -1);
  Type("pear");
  LetEventsRun();
  EXPECT_EQ(Read(kDropDown, combo::Content), "pear");
  EXPECT_EQ(Selection(kDropDown), -1) << "typed text selects no item of a drop-down field";
  EXPECT_TRUE(chosen.empty());

  // The simple style's list follows the text as it is typed.
  ClickText(kSimple);
  gtk_editable_delete_text(GTK_EDITABLE(Entry(kSimple)), 0, -1);
  Type("gre");
  LetEventsRun();
  EXPECT_EQ(Read(kSimple, combo::Content), "gre");
  // The first item starting with the text is taken: "gre" fits green at 1 before grey at 3, and
  // the added y leaves only grey.
  EXPECT_EQ(Selection(kSimple), 1);
  Type("y");
  EXPECT_EQ(Selection(kSimple), 3);
  EXPECT_TRUE(chosen.empty());
}

TEST_F(EditableComboTest, MaxLengthCountsGbkBytesOfTyping) {
  ASSERT_TRUE(Write(kDropDown, combo::MaxLength, TypedValue::Integer(4)));
  ClickText(kDropDown);
  gtk_editable_delete_text(GTK_EDITABLE(Entry(kDropDown)), 0, -1);
  Type("abcdef");
  EXPECT_EQ(Read(kDropDown, combo::Content), "abcd");
  gtk_editable_delete_text(GTK_EDITABLE(Entry(kDropDown)), 2, -1);
  gint at = 2;
  // Each of these characters takes two bytes in GBK. After "ab" the first brings the text to 4
  // bytes, the limit, and the second would make 6, so it is dropped whole and not cut in half.
  gtk_editable_insert_text(GTK_EDITABLE(Entry(kDropDown)), "汉字", -1, &at);
  EXPECT_EQ(Read(kDropDown, combo::Content), "ab" + Gbk("汉"));
  // The program's own texts are not held to it.
  ASSERT_TRUE(Write(kDropDown, combo::Content, TypedValue::Text("longer text")));
  EXPECT_EQ(Read(kDropDown, combo::Content), "longer text");
}

TEST_F(EditableComboTest, ArrowDropsListAndChoiceFillsTheField) {
  // Five pixels from the right edge lies on the arrow; a click further left goes to the text and
  // only places the caret.
  gui::Click(Field(kDropDown), 100 - 5, 10);
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() != nullptr; }));
  gui::Settle();
  ComboPopup& popup = *ComboPopup::Dropped();
  EXPECT_EQ(20 + gtk_widget_get_allocated_height(popup.window()), 160);
  // The highlight starts on the selected item even though the field shows a different text.
  EXPECT_EQ(popup.Highlighted(), 1);
  // The middle of row 2 below the one-pixel top edge, with the list not scrolled, which is cherry.
  gui::Click(gtk_widget_get_window(popup.window()), 10, 1 + 2 * popup.RowHeight() + popup.RowHeight() / 2);
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() == nullptr; }));
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, 2);
  EXPECT_FALSE(chosen[0].inEvent);
  EXPECT_EQ(Read(kDropDown, combo::Content), "cherry");
}

TEST_F(EditableComboTest, TypingInTheOpenListHighlightsAndEnterChooses) {
  ClickText(kDropDown);
  gtk_editable_delete_text(GTK_EDITABLE(Entry(kDropDown)), 0, -1);
  gui::TapKey(GDK_KEY_F4);
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() != nullptr; }));
  Type("1");
  // The text "1" first fits 10 at index 3; once it reads "12", the highlight moves on to index 4.
  EXPECT_EQ(ComboPopup::Dropped()->Highlighted(), 3);
  Type("2");
  EXPECT_EQ(ComboPopup::Dropped()->Highlighted(), 4);
  EXPECT_EQ(Read(kDropDown, combo::Content), "12") << "the field keeps taking the typing";
  gui::TapKey(GDK_KEY_Return);
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() == nullptr; }));
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, 4);

  // Esc closes and keeps what was typed.
  chosen.clear();
  gui::TapKey(GDK_KEY_Down, {GDK_KEY_Alt_L});
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() != nullptr; }));
  // Fits no item, so closing with Esc has no match that could pass for a choice.
  Type("x");
  gui::TapKey(GDK_KEY_Escape);
  ASSERT_TRUE(gui::PumpUntil([] { return ComboPopup::Dropped() == nullptr; }));
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
  // Esc was used up by the open list and did not reach the window, which would have closed on it.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(form_->form().window())));
}

TEST_F(EditableComboTest, ArrowKeysInTheFieldChooseAndLeaveTheCaretKeys) {
  ClickText(kDropDown);
  gui::TapKey(GDK_KEY_Down);
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  // The step starts from the selected item, 1, and not from the typed text, which matches no item.
  EXPECT_EQ(chosen[0].selection, 2);
  EXPECT_EQ(Read(kDropDown, combo::Content), "cherry");
  // Home and End move the caret of an editable field; they choose nothing.
  chosen.clear();
  gui::TapKey(GDK_KEY_End);
  gui::TapKey(GDK_KEY_Home);
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(Selection(kDropDown), 2);
  EXPECT_EQ(ComboPopup::Dropped(), nullptr);
}

TEST_F(EditableComboTest, SimpleListShowsItemsAndAClickChooses) {
  GtkWidget* rows = SimpleRows();
  ASSERT_NE(rows, nullptr);
  ASSERT_TRUE(gtk_widget_get_mapped(rows));
  // The font's row height plus the one extra pixel set in the template. A wrong sum would shift
  // the click further with every row.
  const int row_height = NormalRowHeightOf(rows) + 1;
  // The middle of the fourth row, counted from the rows' own window; unlike in the dropped list,
  // no pixel is added for a top edge.
  gui::Click(gtk_widget_get_window(rows), 10, 3 * row_height + row_height / 2);
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, 3);
  EXPECT_FALSE(chosen[0].inEvent);
  EXPECT_EQ(Read(kSimple, combo::Content), "grey");
  // Clicking a row hands the focus to the entry, so the Up key sent next reaches this unit and
  // steps from 3 to 2.
  EXPECT_TRUE(gtk_widget_has_focus(Entry(kSimple)));
  EXPECT_EQ(ComboPopup::Dropped(), nullptr) << "the simple style never drops a list";

  chosen.clear();
  gui::TapKey(GDK_KEY_Up);
  LetEventsRun();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].selection, 2);
  EXPECT_EQ(Read(kSimple, combo::Content), "blue");
}

TEST_F(EditableComboTest, WrittenSelectionAndItemsSetTheFieldWithoutAnEvent) {
  ASSERT_TRUE(Write(kDropDown, combo::Selection, TypedValue::Integer(0)));
  EXPECT_EQ(Read(kDropDown, combo::Content), "apple");
  ASSERT_TRUE(Write(kDropDown, combo::Content, TypedValue::Text("free text")));
  // Unlike the list without typing, where a written content selects the matching item, this style
  // keeps the old index beside the new text.
  EXPECT_EQ(Selection(kDropDown), 0) << "a written text leaves the selection alone";
  ASSERT_TRUE(Write(kDropDown, combo::Items, TypedValue::Text("one\r\ntwo")));
  // New items clear the field as well as the selection, so the free text written before does not
  // survive them.
  EXPECT_EQ(Read(kDropDown, combo::Content), std::nullopt);
  EXPECT_EQ(Selection(kDropDown), -1);
  // Writing -1 is the way to deselect, and it empties the field of the simple style too.
  ASSERT_TRUE(Write(kSimple, combo::Selection, TypedValue::Integer(-1)));
  EXPECT_EQ(Read(kSimple, combo::Content), std::nullopt);
  LetEventsRun();
  EXPECT_TRUE(chosen.empty());
}
