// SPDX-License-Identifier: MIT
#include "tests/gui/harness/gui_harness.h"

#include <gtest/gtest.h>
// X11 after gtest: its macros (None, Bool, Status) would break gtest's templates.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <thread>

#include "platform/Services.h"
#include "runtime/core/events.h"
#include "runtime/session.h"
#include "runtime/units/unit.h"

namespace gui {

// Drives real windows on an X display: it builds a single form or starts the whole program, sends
// pointer and key input through XTest, and reads pixels and unit properties back. Message boxes,
// file dialogs and popup menus go to one scripted host, which records each request and answers at
// once instead of waiting for a user. Nothing arrives unless the GTK main loop runs, so the input
// helpers pump it after each event and tests wait with Settle or PumpUntil. main installs the host
// and the warning listener before the first test.
int ScriptedModal::ShowMessageBox(const runtime::MessageBoxRequest& request) {
  boxes.push_back(request);
  // Runs after the request is recorded and before an answer is taken, so the callback can inspect
  // the box and still queue its answer.
  if (whileModal) whileModal();
  if (boxAnswers.empty()) return 0;
  int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedModal::RunFileDialog(const runtime::FileDialogRequest& request) {
  dialogs.push_back(request);
  // With no answer queued the dialog returns nullopt; a queued nullopt gives the same result but
  // is used up.
  if (dialogAnswers.empty()) return std::nullopt;
  auto answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  return answer;
}

int ScriptedModal::PopupMenu(const runtime::PopupMenuRequest& request) {
  popups.push_back(request);
  return -1;
}

// Assigns in place, which clears records, queued answers and the callback while the host keeps the
// address the runtime was given.
void ScriptedModal::Reset() { *this = ScriptedModal{}; }

ScriptedModal& Modal() {
  static ScriptedModal modal;
  return modal;
}

// The smallest start window a form can be tested with. State and EscCloses are set to 1, as in the
// shipped template; other settings stay absent.
runtime::WindowTemplate MakeWindow(int width, int height) {
  runtime::WindowTemplate window;
  window.id = platform::WindowId::Start;
  window.self.type = platform::TypeCode::Window;
  window.self.id = platform::UnitId::Window;
  window.self.width = width;
  window.self.height = height;
  window.self.settings[static_cast<int32_t>(platform::property::window::State)] = int64_t{1};
  window.self.settings[static_cast<int32_t>(platform::property::window::EscCloses)] = int64_t{1};
  return window;
}

runtime::UnitTemplate MakeUnit(platform::TypeCode type, platform::UnitId id, int left, int top, int width, int height) {
  runtime::UnitTemplate unit;
  unit.type = type;
  unit.id = id;
  unit.left = left;
  unit.top = top;
  unit.width = width;
  unit.height = height;
  return unit;
}

// The thunk is stored directly, so no routine table is consulted and the name is only a label.
void Bind(runtime::WindowTemplate& window, platform::UnitId unit, platform::Event event, platform::RoutineThunk thunk) {
  window.bindings.push_back({unit, static_cast<int32_t>(event), "test", thunk});
}

FormUnderTest::FormUnderTest(const runtime::WindowTemplate& spec, bool show) {
  // Bindings are shared by the whole process, so those of an earlier form go first. The new ones
  // are registered before the form is built and started, so events raised on the way find their
  // routines.
  runtime::ClearBindings();
  runtime::RegisterBindings(spec.id, spec.bindings);
  form_ = runtime::units::Form::Build(spec);
  // A constructor cannot return a failure, so this records one and leaves form_ null; unit() and
  // window() must not be used after that.
  if (!form_) {
    ADD_FAILURE() << "the form could not be built";
    return;
  }
  if (show) {
    form_->Start();
    Settle();
  }
}

// The form goes before the bindings, so events raised while it is torn down still find their
// routines. Settle then handles what the teardown left in the queue.
FormUnderTest::~FormUnderTest() {
  form_.reset();
  runtime::ClearBindings();
  Settle();
}

runtime::units::Unit& FormUnderTest::unit(platform::UnitId id) { return *form_->Find(id); }

// GTK returns null here until the window is realized.
GdkWindow* FormUnderTest::window() const { return gtk_widget_get_window(GTK_WIDGET(form_->window())); }

runtime::ProgramFiles ProgramUnderTest::Shipped() {
  return runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
}

// The order matters: clear what an earlier test left, prepare with the options, start the runtime,
// then load the start window. The optional exit routine is registered before the window loads, so
// it is in place for anything the window does.
ProgramUnderTest::ProgramUnderTest(runtime::ProgramFiles files, bool withExitRoutine) {
  runtime::ResetRuntimeForTests();
  runtime::StartOptions options;
  options.program = &CorvalenProgram();
  options.files = std::move(files);
  options.dataFolder = CORVALEN_DATA_DIR;
  options.modalHost = &Modal();
  runtime::PrepareRuntime(std::move(options));
  platform::RuntimeHelperDispatch(platform::RuntimeHelper::StartRuntime);
  if (withExitRoutine) platform::RuntimeHelperDispatch(platform::RuntimeHelper::RegisterExitRoutine, [] {});
  platform::LoadStartWindow(platform::WindowId::Start);
  Settle();
}

ProgramUnderTest::~ProgramUnderTest() {
  runtime::ResetRuntimeForTests();
  // Installed again after the reset, because main does this only once and later tests still need
  // the scripted host.
  runtime::SetModalHost(&Modal());
  Settle();
}

// Dereferences the lookup, so call it only while alive() is true.
runtime::units::Form& ProgramUnderTest::form() { return *runtime::FindLoadedForm(platform::WindowId::Start); }

bool ProgramUnderTest::alive() { return runtime::FindLoadedForm(platform::WindowId::Start) != nullptr; }

void Pump(std::chrono::milliseconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    // Passing FALSE keeps GLib from blocking: the inner loop handles what is ready, and the short
    // sleep then avoids spinning until the time is up.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds returns without pumping,
  // and one met in the last pass still counts as success.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Settle() {
  // Waits until the X server has handled the requests sent so far. After the pump a second sync
  // covers what the handlers sent, and the last loop takes in the events that came back.
  gdk_display_sync(gdk_display_get_default());
  Pump(std::chrono::milliseconds(60));
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

namespace {

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void Flush() {
  XSync(XDisplay(), False);
  Pump(std::chrono::milliseconds(20));
}

}  // namespace

// Takes window coordinates and adds the window's origin, since XTest moves in screen coordinates:
// with an origin of 50, 50 the point 10, 5 becomes 60, 55.
void PointerMoveTo(GdkWindow* window, int x, int y) {
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  XTestFakeMotionEvent(XDisplay(), -1, origin_x + x, origin_y + y, CurrentTime);
  Flush();
}

void PointerButton(int button, bool press) {
  XTestFakeButtonEvent(XDisplay(), static_cast<unsigned>(button), press ? True : False, CurrentTime);
  Flush();
}

void Click(GdkWindow* window, int x, int y, int button) {
  PointerMoveTo(window, x, y);
  PointerButton(button, true);
  PointerButton(button, false);
}

void Key(guint keyval, bool press) {
  // A key code names a physical key, so a symbol that needs Shift has to get it as a modifier
  // through TapKey.
  KeyCode code = XKeysymToKeycode(XDisplay(), keyval);
  XTestFakeKeyEvent(XDisplay(), code, press ? True : False, CurrentTime);
  Flush();
}

// Releases the modifiers in reverse: Control and Shift with S go down in that order, then S, Shift
// and Control come up.
void TapKey(guint keyval, std::vector<guint> modifiers) {
  for (guint modifier : modifiers) Key(modifier, true);
  Key(keyval, true);
  Key(keyval, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
}

void Focus(GdkWindow* window) {
  GdkWindow* toplevel = gdk_window_get_toplevel(window);
  XSetInputFocus(XDisplay(), GDK_WINDOW_XID(toplevel), RevertToParent, CurrentTime);
  gdk_window_focus(toplevel, GDK_CURRENT_TIME);
  Flush();
}

uint32_t PixelAt(GdkWindow* window, int x, int y) {
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  GdkWindow* root = gdk_get_default_root_window();
  // Reads from the root window, so the result is what the screen shows there, including another
  // window lying on top.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, origin_x + x, origin_y + y, 1, 1);
  // Pixels fill only the low 24 bits, so this value cannot be confused with a colour. Red 14,
  // green a3 and blue de in hex give 0x14a3de.
  if (pixbuf == nullptr) return 0xffffffffu;
  const guchar* pixel = gdk_pixbuf_read_pixels(pixbuf);
  uint32_t value = (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
  g_object_unref(pixbuf);
  return value;
}

int32_t ReadInteger(platform::UnitId unit, platform::Property property) {
  return platform::ReadUnitProperty(platform::WindowId::Start, unit, property).AsInteger();
}

std::string ReadText(platform::UnitId unit, platform::Property property) {
  platform::TypedValue value = platform::ReadUnitProperty(platform::WindowId::Start, unit, property);
  std::string text(value.AsText() ? value.AsText() : "");
  // The text read is a runtime block that belongs to the caller, so it is copied first and then
  // freed.
  platform::RuntimeFree(value.AsText());
  return text;
}

test_support::Response Html(std::string body) {
  test_support::Response response("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body +
                                  "</body></html>");
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  return response;
}

std::string Evaluate(WebKitWebView* view, const char* script) {
  struct Result {
    bool done = false;
    std::string text;
  };
  // Shared with the callback, so a script that finishes after the wait has timed out still writes
  // to live memory. The callback gets its own heap-held reference and deletes it when done.
  auto result = std::make_shared<Result>();
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        std::unique_ptr<std::shared_ptr<Result>> result(static_cast<std::shared_ptr<Result>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          (*result)->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          (*result)->text = std::string("error: ") + error->message;
          g_error_free(error);
        }
        (*result)->done = true;
      },
      new std::shared_ptr<Result>(result));
  EXPECT_TRUE(gui::PumpUntil([&] { return result->done; })) << script;
  return result->text;
}

namespace {

// Atomic because GLib may log from any thread.
std::atomic<int> warnings{0};

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) ++warnings;
  return g_log_writer_default(level, fields, count, nullptr);
}

// A GTK warning during a test fails that test.
class WarningListener final : public testing::EmptyTestEventListener {
  int before_ = 0;
  // The count only grows, so a test is judged by the difference between its start and its end.
  void OnTestStart(const testing::TestInfo&) override { before_ = warnings.load(); }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (warnings.load() != before_) {
      std::fprintf(stderr, "%s.%s: GTK or GLib warned during this test\n", info.test_suite_name(), info.name());
      ADD_FAILURE_AT(info.file(), info.line()) << "GTK or GLib warned during this test";
    }
  }
};

}  // namespace

int WarningCount() { return warnings.load(); }

}  // namespace gui

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Set before GTK starts, so messages from its start-up pass through the writer too; they come
  // before any test and fail none.
  g_log_set_writer_func(gui::Writer, nullptr, nullptr);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: the GUI tests need one (test.sh runs them under Xvfb)\n");
    return 1;
  }
  runtime::SetModalHost(&gui::Modal());
  // gtest takes ownership of the listener and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new gui::WarningListener);
  return RUN_ALL_TESTS();
}
