// SPDX-License-Identifier: MIT
// The units that paint their own box, checked on the real window: pixels read back from the
// X server, the pointer driven through XTest.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Ids.h"
#include "platform/Properties.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/core/values.h"
#include "runtime/units/caption_text.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
namespace property = platform::property;

// Screen colours as PixelAt gives them, 0xRRGGBB.
constexpr uint32_t kWindowColour = 0x2a5c8e;
// The pictures are made of solid, strongly different colours, so a single pixel read back tells
// which picture a unit is painting.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kYellow = 0xffff00;
constexpr uint32_t kMagenta = 0xff00ff, kBlack = 0x000000, kWhite = 0xffffff;
// The colour a label must show when its template asks for the automatic background; only
// kPlainLabel is compared with it.
constexpr uint32_t kButtonFace = 0xf0f0f0;

// A template colour (COLORREF, 0x00BBGGRR) from a screen colour.
int64_t Ref(uint32_t rgb) { return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff); }

// Antialiased text and outlines are only nearly their colour.
bool Near(uint32_t pixel, uint32_t colour, int tolerance = 0x30) {
  // Compares channel by channel, so one channel that is far off is enough to fail. With the
  // default tolerance of 0x30 (48), 0xcfcfcf still counts as white because 255 - 207 is 48, while
  // 0xcecece does not.
  for (int shift : {0, 8, 16}) {
    int a = static_cast<int>((pixel >> shift) & 0xff), b = static_cast<int>((colour >> shift) & 0xff);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

// Ids are a fixed base plus a small index, so two units clash only if they share an index. Id(1)
// is 0x16020001.
constexpr UnitId Id(uint32_t index) { return static_cast<UnitId>(0x16020000u + index); }

// One button for each situation under test: three different pictures, pressed picture equal to the
// normal one, disabled with and without a picture of its own, undecodable normal picture, a
// keyed-out colour, and a toggle.
constexpr UnitId kStates = Id(1), kSamePressed = Id(2), kDisabled = Id(3), kDisabledBare = Id(4);
constexpr UnitId kBroken = Id(5), kKeyed = Id(6), kToggle = Id(7);
constexpr UnitId kTitle = Id(10), kLabel = Id(11), kPlainLabel = Id(12), kMarkup = Id(13);
constexpr UnitId kShape = Id(20), kStrip = Id(21), kTicker = Id(22);
constexpr UnitId kBoxBroken = Id(30), kBoxOwnSize = Id(31), kBoxStretched = Id(32), kBoxCentred = Id(33);

// Encodes a picture in memory, asking the callback for the 0xRRGGBB colour of each pixel. The
// result is a complete PNG file, the form in which the templates and the byte set test hand
// pictures over.
std::vector<uint8_t> Png(int width, int height, const std::function<uint32_t(int, int)>& rgb) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // The stride is counted in bytes and may be wider than the row's pixels, so it is added to the
    // byte pointer before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) row[x] = rgb(x, y);
  }
  // Cairo has to be told that the pixels were changed behind its back before the surface is used
  // again.
  cairo_surface_mark_dirty(surface);
  std::vector<uint8_t> file;
  // Cairo hands the encoded file over in pieces, so the callback appends each piece; the vector
  // travels through the closure pointer because a C callback can't capture.
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* bytes, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), bytes, bytes + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &file);
  // The surface belongs to this function, and the encoded bytes no longer depend on it.
  cairo_surface_destroy(surface);
  return file;
}

// The bytes sit behind a shared pointer to const, so copying a picture into several unit templates
// doesn't copy the file.
runtime::PictureData Picture(std::vector<uint8_t> bytes) {
  return {"", std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
}
runtime::PictureData Solid(int width, int height, uint32_t rgb) {
  return Picture(Png(width, height, [rgb](int, int) { return rgb; }));
}

// Made once: decoded template pictures are shared by file for the life of the process.
struct Pictures {
  // The window is meant to show a single colour, so a tiny picture is enough; that colour is what
  // the tests look for wherever nothing else is painted.
  runtime::PictureData background = Solid(4, 4, kWindowColour);
  // 40 x 30 is exactly the box that Button gives its units, so any point probed inside a button
  // falls on its picture.
  runtime::PictureData red = Solid(40, 30, kRed), green = Solid(40, 30, kGreen), blue = Solid(40, 30, kBlue);
  runtime::PictureData yellow = Solid(40, 30, kYellow);
  // Plain letters with no picture signature, so decoding has to fail.
  runtime::PictureData garbage = Picture({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  // Magenta on the left, red on the right, narrower than its button.
  runtime::PictureData keyed = Picture(Png(30, 30, [](int x, int) { return x < 15 ? kMagenta : kRed; }));
  // The two blue pictures differ from the 40 x 40 picture boxes on purpose: one is smaller and one
  // is twice as wide, so the display modes give visibly different results.
  runtime::PictureData small_blue = Solid(10, 10, kBlue);
  runtime::PictureData wide_blue = Solid(80, 40, kBlue);
};
// Built on the first call, which comes from MakeTemplate while the static template is being
// initialised. Being local to the function, the pictures are ready then whatever the order of the
// other statics.
const Pictures& Pics() {
  static const Pictures pictures;
  return pictures;
}

// Clicks counted per unit. It is global because the click routines are plain functions with no
// fixture to reach; SetUp empties it, and looking up a unit that was never clicked gives 0.
std::map<UnitId, int> clicks;
// A routine takes no argument that says which unit was clicked, so each unit gets its own
// instantiation and the id is part of the function.
template <UnitId U>
void Clicked() {
  ++clicks[U];
}

// A null picture leaves its setting out of the template altogether, which is how the tests get
// buttons that lack a hover, pressed or disabled picture.
runtime::UnitTemplate Button(UnitId id, int left, int top, const runtime::PictureData* normal,
                             const runtime::PictureData* hover, const runtime::PictureData* pressed,
                             const runtime::PictureData* disabled = nullptr) {
  auto unit = gui::MakeUnit(TypeCode::PicBtn, id, left, top, 40, 30);
  unit.pointer = static_cast<int32_t>(platform::MousePointer::Hand);
  const runtime::PictureData* slots[] = {normal, hover, pressed, disabled};
  // The four picture settings are numbered consecutively from 10 in the order of the array, so the
  // pressed picture, at index 2, goes to setting 12.
  for (int slot = 0; slot < 4; ++slot) {
    if (slots[slot] != nullptr) unit.settings[10 + slot] = *slots[slot];
  }
  // No particular colour is keyed out by default; kKeyed overwrites this setting after the button
  // is built.
  unit.settings[static_cast<int32_t>(property::pic_btn::TransparentColour)] = int64_t{platform::kAutomaticColour};
  return unit;
}

runtime::Font TemplateFont() {
  runtime::Font font;
  font.height = -16;
  font.weight = 700;
  font.charSet = 134;
  // Text in templates is GBK while this source is UTF-8, so the face name has to be converted.
  font.faceName = runtime::Utf8ToGbk("宋体");
  return font;
}

// Lays out all units in one 320 x 240 window. Away() parks the pointer at (300, 230) and some
// tests read pixels beside a unit, so a new unit must keep clear of those places as well as of the
// other boxes.
runtime::WindowTemplate MakeTemplate() {
  const Pictures& p = Pics();
  auto window = gui::MakeWindow(320, 240);
  window.self.settings[static_cast<int32_t>(property::window::Picture)] = p.background;
  window.self.settings[static_cast<int32_t>(property::window::PictureMode)] = int64_t{1};
  // A press on the client area would start moving the window and take the pointer with it.
  window.self.settings[static_cast<int32_t>(property::window::DragByClientArea)] = int64_t{0};

  window.units.push_back(Button(kStates, 10, 10, &p.red, &p.green, &p.blue));
  // Normal and pressed are both red but hover is green, so red during a press can't be mistaken
  // for a hover picture that stayed.
  window.units.push_back(Button(kSamePressed, 60, 10, &p.red, &p.green, &p.red));
  window.units.push_back(Button(kDisabled, 110, 10, &p.red, &p.green, &p.blue, &p.yellow));
  window.units.back().disabled = true;
  // Without a fourth picture the button must fall back to its normal one while disabled.
  window.units.push_back(Button(kDisabledBare, 160, 10, &p.red, &p.green, &p.blue));
  window.units.back().disabled = true;
  window.units.push_back(Button(kBroken, 210, 10, &p.garbage, &p.green, &p.blue));
  // With neither a hover nor a pressed picture, only the normal one is probed.
  window.units.push_back(Button(kKeyed, 260, 10, &p.keyed, nullptr, nullptr));
  window.units.back().settings[static_cast<int32_t>(property::pic_btn::TransparentColour)] = Ref(kMagenta);
  window.units.push_back(Button(kToggle, 10, 50, &p.red, &p.green, &p.blue));
  window.units.back().settings[static_cast<int32_t>(property::pic_btn::Kind)] = int64_t{1};
  // kBroken and kKeyed are left out because no test clicks them.
  for (UnitId id : {kStates, kSamePressed, kDisabled, kDisabledBare, kToggle}) {
    // The table is built on the first pass through the loop. An id added to the loop but not to
    // the table makes at() throw, rather than leaving a button silently without its routine.
    static const std::map<UnitId, platform::RoutineEntry> kRoutines = {
        {kStates, platform::Routine<&Clicked<kStates>>("OnStatesClicked")},
        {kSamePressed, platform::Routine<&Clicked<kSamePressed>>("OnSamePressedClicked")},
        {kDisabled, platform::Routine<&Clicked<kDisabled>>("OnDisabledClicked")},
        {kDisabledBare, platform::Routine<&Clicked<kDisabledBare>>("OnDisabledBareClicked")},
        {kToggle, platform::Routine<&Clicked<kToggle>>("OnToggleClicked")},
    };
    gui::Bind(window, id, platform::event::pic_btn::Click, kRoutines.at(id).thunk);
  }

  // No background colour is set here, because the test expects the window's picture to show around
  // the letters.
  auto title = gui::MakeUnit(TypeCode::TransLabel, kTitle, 10, 100, 120, 30);
  title.settings[static_cast<int32_t>(property::trans_label::Caption)] = std::string("Corvalen");
  title.settings[static_cast<int32_t>(property::trans_label::Font)] = TemplateFont();
  title.settings[static_cast<int32_t>(property::trans_label::TextColour)] = Ref(kWhite);
  title.settings[static_cast<int32_t>(property::trans_label::HorizontalAlign)] = int64_t{1};
  title.settings[static_cast<int32_t>(property::trans_label::VerticalAlign)] = int64_t{1};
  window.units.push_back(title);

  // Far too narrow for its caption; nothing lies to its right.
  auto label = gui::MakeUnit(TypeCode::Label, kLabel, 150, 100, 40, 20);
  label.settings[static_cast<int32_t>(property::label::Caption)] = std::string("WWWWWWWWWWWWWWWWWWWW");
  label.settings[static_cast<int32_t>(property::label::BackColour)] = Ref(0xc83232);
  label.settings[static_cast<int32_t>(property::label::TextColour)] = Ref(kBlack);
  label.settings[static_cast<int32_t>(property::label::VerticalAlign)] = int64_t{1};
  window.units.push_back(label);
  // It has no caption, so the whole box must be background and each of its pixels can be compared
  // exactly.
  auto plain = gui::MakeUnit(TypeCode::Label, kPlainLabel, 250, 100, 30, 20);
  plain.settings[static_cast<int32_t>(property::label::BackColour)] = int64_t{platform::kAutomaticColour};
  window.units.push_back(plain);
  auto markup = gui::MakeUnit(TypeCode::Label, kMarkup, 250, 70, 60, 20);
  // Text that a markup parser would change or refuse: the tags would disappear and the bare
  // ampersand is an error. It shows whether captions are taken literally.
  markup.settings[static_cast<int32_t>(property::label::Caption)] = std::string("<b>&x</b>");
  window.units.push_back(markup);

  // Background, outline and fill get three different colours, so one probe in each zone tells
  // which part was painted there.
  auto shape = gui::MakeUnit(TypeCode::ShapeBox, kShape, 150, 140, 60, 40);
  shape.settings[static_cast<int32_t>(property::shape_box::BackColour)] = Ref(0x3040ff);
  shape.settings[static_cast<int32_t>(property::shape_box::Shape)] = int64_t{2};
  shape.settings[static_cast<int32_t>(property::shape_box::LineStyle)] = int64_t{1};
  shape.settings[static_cast<int32_t>(property::shape_box::LineWidth)] = int64_t{1};
  shape.settings[static_cast<int32_t>(property::shape_box::LineColour)] = Ref(kBlack);
  shape.settings[static_cast<int32_t>(property::shape_box::FillColour)] = Ref(0x20c040);
  window.units.push_back(shape);
  // The ticker strip as the shipped window has it: a borderless bar with a label inside.
  auto strip = gui::MakeUnit(TypeCode::ShapeBox, kStrip, 10, 200, 200, 16);
  for (auto number : {property::shape_box::BackColour, property::shape_box::LineColour, property::shape_box::FillColour}) {
    // Written directly as a template colour, without Ref: blue 0xde, green 0xa3, red 0x14. On the
    // screen it is therefore 0x14a3de, the value the strip test expects.
    strip.settings[static_cast<int32_t>(number)] = int64_t{0xdea314};
  }
  strip.settings[static_cast<int32_t>(property::shape_box::LineStyle)] = int64_t{0};
  window.units.push_back(strip);
  auto ticker = gui::MakeUnit(TypeCode::Label, kTicker, 3, 1, 60, 14);
  // As a child of the strip its position counts from the strip's corner: (3, 1) inside a strip at
  // (10, 200) is (13, 201) in the window.
  ticker.parent = kStrip;
  // Longer than 60 pixels can hold, so the text would run on over the strip if it weren't cut at
  // the label's box.
  ticker.settings[static_cast<int32_t>(property::label::Caption)] = std::string("news news news news news news");
  ticker.settings[static_cast<int32_t>(property::label::BackColour)] = Ref(0x102030);
  ticker.settings[static_cast<int32_t>(property::label::TextColour)] = Ref(kWhite);
  window.units.push_back(ticker);

  struct BoxCase {
    UnitId id;
    int left;
    const runtime::PictureData* picture;
    int64_t mode;
  };
  // The boxes stand side by side at the same height; the jump from 100 to 220 leaves room for
  // kShape, which covers 150 to 210.
  for (const BoxCase& box : {BoxCase{kBoxBroken, 10, &p.garbage, 0}, BoxCase{kBoxOwnSize, 55, &p.small_blue, 0},
                             BoxCase{kBoxStretched, 100, &p.small_blue, 1}, BoxCase{kBoxCentred, 220, &p.wide_blue, 2}}) {
    auto unit = gui::MakeUnit(TypeCode::PicBox, box.id, box.left, 140, 40, 40);
    unit.settings[static_cast<int32_t>(property::pic_box::BackColour)] = Ref(0xc040a0);
    unit.settings[static_cast<int32_t>(property::pic_box::Picture)] = *box.picture;
    unit.settings[static_cast<int32_t>(property::pic_box::DisplayMode)] = box.mode;
    window.units.push_back(unit);
  }
  return window;
}

// Each test gets a fresh window made from the one shared template, so properties written or
// buttons toggled in one test don't reach the next. The helpers take points relative to a unit and
// turn them into window coordinates.
class DrawnUnitsTest : public testing::Test {
 protected:
  void SetUp() override {
    clicks.clear();
    form_ = std::make_unique<gui::FormUnderTest>(window_template_);
    ASSERT_NE(window(), nullptr);
    // The pointer stays where the last test left it, which may be over a button; without this a
    // test could start with a hover picture.
    Away();
  }

  GdkWindow* window() const { return form_->window(); }
  runtime::units::Unit& unit(UnitId id) { return form_->unit(id); }
  // The box of a unit in window coordinates. It adds the position of one parent only, which is
  // enough for kTicker, the one nested unit; deeper nesting would need a loop.
  GdkRectangle Rect(UnitId id) {
    auto& u = unit(id);
    GdkRectangle rect{u.left(), u.top(), u.width(), u.height()};
    if (u.spec().parent != UnitId::None) {
      auto& parent = unit(u.spec().parent);
      rect.x += parent.left();
      rect.y += parent.top();
    }
    return rect;
  }

  // The pointer on an empty part of the window.
  void Away() { gui::PointerMoveTo(window(), 300, 230); }
  // The default offset is the middle of a 40 x 30 button.
  void Over(UnitId id, int dx = 20, int dy = 15) {
    GdkRectangle r = Rect(id);
    gui::PointerMoveTo(window(), r.x + dx, r.y + dy);
  }

  // Settling lets the click routine run before the caller looks at the counts.
  void Release() {
    gui::PointerButton(1, false);
    gui::Settle();
  }
  void ClickOn(UnitId id) {
    Over(id);
    gui::PointerButton(1, true);
    Release();
  }

  // The colour at a point of a unit once drawing has caught up with `expected` (or given up).
  uint32_t ColourOf(UnitId id, uint32_t expected, int dx = 20, int dy = 15) {
    GdkRectangle r = Rect(id);
    uint32_t seen = 0;
    // Polls because painting follows the event with a delay. It returns as soon as the colour
    // matches, so a colour that was there already proves nothing about a change still on its way;
    // tests for no change call Settle first. After two seconds the last colour seen is returned,
    // and the failure message shows it.
    gui::PumpUntil(
        [&] {
          seen = gui::PixelAt(window(), r.x + dx, r.y + dy);
          return seen == expected;
        },
        std::chrono::seconds(2));
    return seen;
  }

  // Every pixel of a rectangle of the window, 0xRRGGBB, row by row.
  std::vector<uint32_t> Pixels(const GdkRectangle& r) {
    // Unlike ColourOf this waits for no particular colour, so pending drawing has to be finished
    // before the one capture.
    gui::Settle();
    int x = 0, y = 0;
    // The capture is taken from the root window, so it holds what is really on the screen, and the
    // rectangle has to be moved by the window's position there.
    gdk_window_get_origin(window(), &x, &y);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + r.x, y + r.y, r.width, r.height);
    std::vector<uint32_t> pixels;
    if (pixbuf == nullptr) return pixels;
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    // Rows may be padded and pixels may have three or four bytes, so both steps come from the
    // pixbuf rather than from the width.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int row = 0; row < r.height; ++row) {
      for (int column = 0; column < r.width; ++column) {
        const guchar* p = data + row * stride + column * channels;
        pixels.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
      }
    }
    g_object_unref(pixbuf);
    return pixels;
  }

  // Returns null for a unit that shows no caption. The layout is only borrowed from the unit, so
  // callers don't release it.
  PangoLayout* CaptionLayout(UnitId id) {
    auto* shows = dynamic_cast<runtime::units::ShowsCaption*>(&unit(id));
    return shows != nullptr ? shows->caption().layout() : nullptr;
  }

  // Built once, before the tests run, and const because all the windows are made from it.
  static inline const runtime::WindowTemplate window_template_ = MakeTemplate();
  std::unique_ptr<gui::FormUnderTest> form_;
};

// --- picture buttons ---

TEST_F(DrawnUnitsTest, ButtonShowsThePictureOfEachStateAndClicksOnReleaseOverIt) {
  EXPECT_EQ(ColourOf(kStates, kRed), kRed) << "normal";
  Over(kStates);
  EXPECT_EQ(ColourOf(kStates, kGreen), kGreen) << "hover";
  gui::PointerButton(1, true);
  EXPECT_EQ(ColourOf(kStates, kBlue), kBlue) << "pressed";
  // Leaving with the button held must drop the pressed picture but not forget the press, since
  // coming back shows it again.
  Away();
  EXPECT_EQ(ColourOf(kStates, kRed), kRed) << "held, pointer off the button";
  Over(kStates);
  EXPECT_EQ(ColourOf(kStates, kBlue), kBlue) << "held, pointer back";
  EXPECT_EQ(clicks[kStates], 0);
  Release();
  EXPECT_EQ(clicks[kStates], 1);
  // The pointer is still over the button here, yet the normal picture is expected: hover returns
  // only with the next movement.
  EXPECT_EQ(ColourOf(kStates, kRed), kRed) << "just clicked";
  // Two pixels right and one down from the usual point, because a move to the same place would be
  // no movement at all.
  Over(kStates, 22, 16);
  EXPECT_EQ(ColourOf(kStates, kGreen), kGreen) << "moved after the click";
}

TEST_F(DrawnUnitsTest, ReleaseAwayFromTheButtonOrAfterAPressElsewhereDoesNotClick) {
  Over(kStates);
  gui::PointerButton(1, true);
  // The press began on the button but ends outside it, so the release must cancel the click.
  Away();
  Release();
  EXPECT_EQ(clicks[kStates], 0);
  EXPECT_EQ(ColourOf(kStates, kRed), kRed);

  gui::PointerButton(1, true);  // on the empty window
  Over(kStates);
  EXPECT_EQ(ColourOf(kStates, kRed), kRed) << "a press elsewhere shows no hover";
  // The mirror case: the release is over the button, but the press was not.
  Release();
  EXPECT_EQ(clicks[kStates], 0);
}

TEST_F(DrawnUnitsTest, PressedPictureFollowsTheSlots) {
  struct Case {
    UnitId id;
    uint32_t pressed;
  };
  for (const Case& c : {Case{kStates, kBlue}, Case{kSamePressed, kRed}}) {
    Over(c.id);
    gui::PointerButton(1, true);
    EXPECT_EQ(ColourOf(c.id, c.pressed), c.pressed);
    Release();
    // Clears the hover state before the next button is tried.
    Away();
  }
  EXPECT_EQ(clicks[kSamePressed], 1);
}

TEST_F(DrawnUnitsTest, DisabledButtonShowsItsPictureAndNeverClicks) {
  struct Case {
    UnitId id;
    uint32_t shown;  // with the pointer over it and the button pressed
  };
  // The first has a disabled picture, yellow; the second has none and keeps showing its normal
  // red.
  for (const Case& c : {Case{kDisabled, kYellow}, Case{kDisabledBare, kRed}}) {
    EXPECT_EQ(ColourOf(c.id, c.shown), c.shown);
    Over(c.id);
    // The expected colour is already on the screen, so ColourOf would return at once; settling
    // first gives a wrong hover picture time to appear.
    gui::Settle();
    EXPECT_EQ(ColourOf(c.id, c.shown), c.shown) << "no hover";
    gui::PointerButton(1, true);
    gui::Settle();
    EXPECT_EQ(ColourOf(c.id, c.shown), c.shown) << "no press";
    Release();
    EXPECT_EQ(clicks[c.id], 0);
    Away();
  }

  // Enabled again, it clicks.
  ASSERT_TRUE(unit(kDisabled).WriteProperty(property::Disabled, TypedValue::Logical(false)));
  EXPECT_EQ(ColourOf(kDisabled, kRed), kRed);
  ClickOn(kDisabled);
  EXPECT_EQ(clicks[kDisabled], 1);
}

TEST_F(DrawnUnitsTest, ToggleButtonFlipsSelectedAndShowsItsPressedPictureWhileSelected) {
  // Reads the property again on each call, so the same lambda serves before and after the clicks.
  auto selected = [&] { return unit(kToggle).ReadProperty(property::pic_btn::Selected); };
  ASSERT_EQ(selected().type, TypeCode::Logical);
  EXPECT_FALSE(selected().AsLogical());
  ClickOn(kToggle);
  EXPECT_EQ(clicks[kToggle], 1);
  EXPECT_TRUE(selected().AsLogical());
  // The pointer is moved off so that neither hover nor the click just made decides the picture,
  // only the selected state.
  Away();
  EXPECT_EQ(ColourOf(kToggle, kBlue), kBlue);
  ClickOn(kToggle);
  EXPECT_FALSE(selected().AsLogical());
  Away();
  EXPECT_EQ(ColourOf(kToggle, kRed), kRed);
}

TEST_F(DrawnUnitsTest, TransparentColourShowsTheWindowAndUndecodablePicturesShowBlack) {
  // The keyed picture is 30 pixels wide in a 40 pixel button: columns 0 to 14 are magenta and
  // keyed out, 15 to 29 are red, and 30 to 39 have no picture. The probes at 5, 20 and 35 take one
  // of each.
  EXPECT_EQ(ColourOf(kKeyed, kWindowColour, 5, 15), kWindowColour) << "keyed-out pixels";
  EXPECT_EQ(ColourOf(kKeyed, kRed, 20, 15), kRed) << "the rest of the picture";
  EXPECT_EQ(ColourOf(kKeyed, kBlack, 35, 15), kBlack) << "beside the picture";
  EXPECT_EQ(ColourOf(kBroken, kBlack), kBlack);
}

TEST_F(DrawnUnitsTest, ButtonPictureWrittenAsByteSetIsShownAndReadBack) {
  const auto& file = *Pics().yellow.bytes;
  platform::ByteSet* set = runtime::NewByteSet(file);
  EXPECT_TRUE(platform::WriteUnitProperty(platform::WindowId::Start, kStates, property::pic_btn::NormalPicture,
                                          TypedValue::Bytes(set)));
  // Freed before the colour is checked, so the button can show yellow only if it kept its own copy
  // of the bytes.
  platform::RuntimeFree(set);
  EXPECT_EQ(ColourOf(kStates, kYellow), kYellow);

  TypedValue read = platform::ReadUnitProperty(platform::WindowId::Start, kStates, property::pic_btn::NormalPicture);
  ASSERT_EQ(read.type, TypeCode::ByteSet);
  auto bytes = runtime::BytesOf(read.AsBytes());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), file);
  // A byte set read from a property belongs to the reader, who has to free it.
  platform::RuntimeFree(read.AsBytes());

  // A value of the wrong type is refused, while a null byte set is accepted and removes the
  // picture; the button then paints black and reads back as null.
  EXPECT_FALSE(unit(kStates).WriteProperty(property::pic_btn::NormalPicture, TypedValue::Integer(1)));
  EXPECT_TRUE(unit(kStates).WriteProperty(property::pic_btn::NormalPicture, TypedValue::Bytes(nullptr)));
  EXPECT_EQ(ColourOf(kStates, kBlack), kBlack);
  EXPECT_EQ(unit(kStates).ReadProperty(property::pic_btn::NormalPicture).AsBytes(), nullptr);
}

// --- labels ---

TEST_F(DrawnUnitsTest, TransparentLabelDrawsWhiteTextOverTheWindowBackground) {
  const GdkRectangle r = Rect(kTitle);
  auto pixels = Pixels(r);
  // Pixels gives an empty vector when the capture fails, so the size must be certain before the
  // indexing below.
  ASSERT_EQ(pixels.size(), static_cast<size_t>(r.width * r.height));
  // Corners and the left and right margins of the centred caption are the window's picture.
  for (int y = 0; y < r.height; ++y) {
    for (int x : {0, 1, r.width - 2, r.width - 1}) EXPECT_EQ(pixels[y * r.width + x], kWindowColour) << x << "," << y;
  }
  int white = 0;
  // Antialiasing leaves few pixels exactly white, so nearly white ones are counted; the window
  // colour is far outside the tolerance.
  for (uint32_t pixel : pixels) white += Near(pixel, kWhite) ? 1 : 0;
  EXPECT_GT(white, 20);
}

TEST_F(DrawnUnitsTest, LabelFillsItsBackgroundAndClipsItsCaptionAtItsBox) {
  const GdkRectangle r = Rect(kLabel);
  int background = 0, dark = 0;
  for (uint32_t pixel : Pixels(r)) {
    if (pixel == 0xc83232) ++background;
    if (Near(pixel, kBlack)) ++dark;
  }
  // The box is 40 x 20, so more than 400 of its 800 pixels must be pure background behind the
  // letters.
  EXPECT_GT(background, r.width * r.height / 2);
  EXPECT_GT(dark, 0) << "the caption is drawn";
  // The 40 columns right of the label, 190 to 229, hold no unit, so any other colour there is
  // caption that escaped the box.
  for (uint32_t pixel : Pixels({r.x + r.width, r.y, 40, r.height})) ASSERT_EQ(pixel, kWindowColour);

  for (uint32_t pixel : Pixels(Rect(kPlainLabel))) ASSERT_EQ(pixel, kButtonFace) << "the automatic background";
}

TEST_F(DrawnUnitsTest, CaptionsArePlainTextWhateverTheyHold) {
  gui::Settle();
  PangoLayout* layout = CaptionLayout(kMarkup);
  ASSERT_NE(layout, nullptr);
  EXPECT_STREQ(pango_layout_get_text(layout), "<b>&x</b>");
  // Parsing markup would have left attributes on the layout.
  EXPECT_EQ(pango_layout_get_attributes(layout), nullptr);

  // Written captions are GBK and copied; the layout shows them converted.
  std::string caption = runtime::Utf8ToGbk("颜色 & <i>");
  ASSERT_TRUE(platform::WriteUnitProperty(platform::WindowId::Start, kTitle, property::trans_label::Caption,
                                          TypedValue::Text(caption.c_str())));
  // Overwrites the caller's buffer after the write; a unit that had kept the pointer would now
  // show a row of x.
  caption.assign(caption.size(), 'x');
  gui::Settle();
  EXPECT_STREQ(pango_layout_get_text(CaptionLayout(kTitle)), "颜色 & <i>");
  TypedValue read = platform::ReadUnitProperty(platform::WindowId::Start, kTitle, property::trans_label::Caption);
  ASSERT_EQ(read.type, TypeCode::Text);
  EXPECT_EQ(std::string(read.AsText()), runtime::Utf8ToGbk("颜色 & <i>"));
  platform::RuntimeFree(read.AsText());

  EXPECT_EQ(unit(kPlainLabel).ReadProperty(property::label::Caption).AsText(), nullptr) << "empty reads as absent";
}

// --- shape boxes and picture boxes ---

TEST_F(DrawnUnitsTest, ShapeBoxPaintsItsBackgroundAndFilledShape) {
  // In the 60 x 40 box, (1, 1) is a corner the ellipse doesn't reach, (30, 20) is its centre and
  // (30, 0) is the top of its outline.
  EXPECT_EQ(ColourOf(kShape, 0x3040ff, 1, 1), 0x3040ffu) << "outside the ellipse";
  EXPECT_EQ(ColourOf(kShape, 0x20c040, 30, 20), 0x20c040u) << "inside the ellipse";
  // A thin antialiased line may never be pure black. ColourOf then waits its full time and returns
  // the real colour, which is judged by nearness.
  const uint32_t outline = ColourOf(kShape, kBlack, 30, 0);
  EXPECT_TRUE(Near(outline, kBlack)) << "its outline: " << std::hex << outline;

  // The ticker strip: no outline, and the label inside it painted over it and cut at its own box.
  EXPECT_EQ(ColourOf(kStrip, 0x14a3de, 1, 1), 0x14a3deu);
  // The last pixel of the 200 x 16 strip; an outline would show here and at (1, 1) or close by.
  EXPECT_EQ(ColourOf(kStrip, 0x14a3de, 199, 15), 0x14a3deu);
  const GdkRectangle ticker = Rect(kTicker);
  // These 30 columns right of the ticker label are still inside the strip, so they must show the
  // strip's colour and no spilled text.
  for (uint32_t pixel : Pixels({ticker.x + ticker.width, ticker.y, 30, ticker.height})) ASSERT_EQ(pixel, 0x14a3deu);
  int white = 0;
  for (uint32_t pixel : Pixels(ticker)) white += Near(pixel, kWhite) ? 1 : 0;
  EXPECT_GT(white, 0);
}

TEST_F(DrawnUnitsTest, PictureBoxPlacesItsPictureByModeAndShowsItsBackgroundWithout) {
  constexpr uint32_t kBack = 0xc040a0;
  struct Probe {
    UnitId id;
    int x, y;
    uint32_t expected;
  };
  // The small picture keeps its 10 x 10 size in the top left corner, so (5, 5) is blue and (30,
  // 30) is background. Stretched, the same picture reaches (35, 35). The undecodable one leaves
  // only the background.
  const Probe probes[] = {
      {kBoxBroken, 20, 20, kBack},
      {kBoxOwnSize, 5, 5, kBlue},     {kBoxOwnSize, 30, 30, kBack},
      {kBoxStretched, 35, 35, kBlue}, {kBoxStretched, 2, 37, kBlue},
      // 80 x 40 shrunk to 40 x 20, centred: rows 10 to 29.
      {kBoxCentred, 20, 5, kBack},    {kBoxCentred, 20, 20, kBlue}, {kBoxCentred, 2, 11, kBlue},
      {kBoxCentred, 20, 34, kBack},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(ColourOf(probe.id, probe.expected, probe.x, probe.y), probe.expected)
        << "unit " << std::hex << static_cast<uint32_t>(probe.id) << std::dec << " at " << probe.x << "," << probe.y;
  }
}

}  // namespace
