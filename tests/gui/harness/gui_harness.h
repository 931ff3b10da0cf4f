// SPDX-License-Identifier: MIT
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Program.h"
#include "runtime/core/modal.h"
#include "runtime/core/program_files.h"
#include "runtime/core/template_model.h"
#include "runtime/units/form.h"
#include "tests/support/local_http_server.h"

typedef struct _WebKitWebView WebKitWebView;

// Shared by the tests on the real window. The test main initialises GTK once, turns every
// GTK/GLib warning into a test failure and installs the scripted modal host.
namespace gui {

// Answers modal interactions from a script and records what was asked.
class ScriptedModal final : public runtime::ModalHost {
 public:
  std::vector<runtime::MessageBoxRequest> boxes;
  std::vector<runtime::FileDialogRequest> dialogs;
  std::vector<runtime::PopupMenuRequest> popups;
  std::deque<int> boxAnswers;                         // empty: 0, as a box that cannot be shown
  std::deque<std::optional<std::string>> dialogAnswers;  // empty: cancelled
  std::function<void()> whileModal;                   // run while a box is "open"

  int ShowMessageBox(const runtime::MessageBoxRequest& request) override;
  std::optional<std::string> RunFileDialog(const runtime::FileDialogRequest& request) override;
  int PopupMenu(const runtime::PopupMenuRequest& request) override;
  void Reset();
};
ScriptedModal& Modal();

// A window template made in code.
runtime::WindowTemplate MakeWindow(int width = 640, int height = 400);
runtime::UnitTemplate MakeUnit(platform::TypeCode type, platform::UnitId id, int left, int top, int width, int height);
void Bind(runtime::WindowTemplate& window, platform::UnitId unit, platform::Event event, platform::RoutineThunk thunk);

// A form built from a template, its bindings registered; destroyed with the fixture.
class FormUnderTest {
 public:
  // The template must outlive the form. Shows the window unless told not to.
  explicit FormUnderTest(const runtime::WindowTemplate& spec, bool show = true);
  ~FormUnderTest();
  runtime::units::Form& form() { return *form_; }
  runtime::units::Unit& unit(platform::UnitId id);
  GdkWindow* window() const;

 private:
  std::unique_ptr<runtime::units::Form> form_;
};

// The whole program (the program's routines on the shipped template, or on `files`), loaded
// as the start routine loads it, but without entering the loop: tests pump it.
class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(runtime::ProgramFiles files = Shipped(), bool withExitRoutine = true);
  ~ProgramUnderTest();
  static runtime::ProgramFiles Shipped();
  runtime::units::Form& form();
  bool alive();  // the start window is not destroyed

 private:
  bool ended_ = false;
};

// Pumps the main loop for a while, or until `done` holds (false on time-out).
void Pump(std::chrono::milliseconds duration);
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Lets pending drawing and configuration finish.
void Settle();

// Real input through the X server (XTest), at window coordinates of `window`'s client area.
void PointerMoveTo(GdkWindow* window, int x, int y);
void PointerButton(int button, bool press);
void Click(GdkWindow* window, int x, int y, int button = 1);
void Key(guint keyval, bool press);
void TapKey(guint keyval, std::vector<guint> modifiers = {});
// Gives the toplevel the keyboard focus, as a window manager would on a click.
void Focus(GdkWindow* window);

// Screen pixel of the window's client area, read back from the X server, as 0xRRGGBB.
uint32_t PixelAt(GdkWindow* window, int x, int y);

// A unit property of the start window, as the program reads it (texts released here).
int32_t ReadInteger(platform::UnitId unit, platform::Property property);
std::string ReadText(platform::UnitId unit, platform::Property property);

// A small UTF-8 HTML page for the local server.
test_support::Response Html(std::string body);
// Runs a script in the page and gives its result as text ("error: ..." when it threw).
std::string Evaluate(WebKitWebView* view, const char* script);

// GTK warnings and criticals seen since the process started.
int WarningCount();

}  // namespace gui
