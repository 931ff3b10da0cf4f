// SPDX-License-Identifier: MIT
#include "runtime/session.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Services.h"
#include "runtime/commands/commands.h"
#include "runtime/commands/http_client.h"
#include "runtime/core/constant_pool.h"
#include "runtime/core/events.h"
#include "runtime/core/fatal.h"
#include "runtime/core/registry.h"
#include "runtime/core/template_parse.h"
#include "runtime/core/template_validate.h"
#include "runtime/units/form.h"
#include "runtime/units/gtk_modal.h"
#include "runtime/user32/user32.h"

namespace runtime {
namespace {

// State of the one runtime in the process. It owns the loaded forms and the parsed program; the
// exit routine and the hosts named in the options are borrowed.
struct Session {
  StartOptions options;
  std::unique_ptr<ProgramTemplate> program;
  std::vector<std::unique_ptr<units::Form>> forms;
  void (*exit_routine)() = nullptr;
  bool exit_routine_ran = false;
  bool loop_running = false;
  bool started = false;
  std::unique_ptr<units::GtkModalHost> gtk_host;
};

// Built on first use, so PrepareRuntime can fill in the options before anything else has run.
Session& Current() {
  static Session session;
  return session;
}

// Drops a destroyed form from the session and ends the message loop when no live form is left.
void OnFormDestroyed(units::Form& form) {
  Session& session = Current();
  // The form object goes once the loop is back: its own handlers are still on the stack.
  g_idle_add(
      [](gpointer data) -> gboolean {
        Session& current = Current();
        // Compares addresses without touching the form, which RunMessageLoop may already have
        // erased.
        std::erase_if(current.forms, [data](const auto& candidate) { return candidate.get() == data; });
        return G_SOURCE_REMOVE;
      },
      &form);
  bool last = true;
  for (const auto& candidate : session.forms) {
    // The form being destroyed is left out of the count, whatever its own flag says by now.
    if (candidate.get() != &form && !candidate->destroyed()) last = false;
  }
  // gtk_main_quit is only valid inside gtk_main; before the loop starts, RunMessageLoop itself
  // notices that nothing is left.
  if (last && session.loop_running) gtk_main_quit();
}


// unit, [at once]: only a window can be destroyed here.
platform::TypedValue DestroyWindowOrUnit(int32_t count, const platform::TypedValue* args) {
  platform::TypedValue unit = ArgumentAt(count, args, 0);
  units::Form* form = FindLoadedForm(unit.UnitWindow());
  // The value must name the window itself: a unit inside it, or a window that is not loaded, is
  // ignored.
  if (form == nullptr || unit.UnitOf() != form->spec().self.id) return {};
  platform::TypedValue at_once = ArgumentAt(count, args, 1);
  if (!at_once.IsOmitted() && at_once.value != 0) {
    form->RequestClose();
  } else {
    form->PostDestroy();
  }
  return {};
}

// Brings up the services, then reads and validates the template before it fills the pool, bindings
// and commands from it. LoadStartWindow depends on the program stored here. A second call does
// nothing until ResetRuntimeForTests.
void StartRuntime() {
  Session& session = Current();
  if (session.started) return;
  session.started = true;

  // Unlike gtk_init, this returns false when there is no display instead of ending the process, so
  // the start goes on without a GTK host.
  if (gtk_init_check(nullptr, nullptr)) {
    if (session.options.modalHost == nullptr) {
      session.gtk_host = std::make_unique<units::GtkModalHost>();
      SetModalHost(session.gtk_host.get());
    }
  }
  // A host from the options is used even when GTK did not start, and stays the caller's.
  if (session.options.modalHost != nullptr) SetModalHost(session.options.modalHost);
  http::GlobalInit();
  if (!session.options.programDirectory.empty()) {
    // The error_code overload keeps a missing directory from throwing; the start then goes on in
    // the old one.
    std::error_code ignored;
    std::filesystem::current_path(session.options.programDirectory, ignored);
  }

  Result<ProgramTemplate> parsed = ParseProgram(session.options.files, FileUrl(session.options.dataFolder));
  if (!parsed) {
    std::fprintf(stderr, "corvalen: %s\n", parsed.error().message.c_str());
    Fatal(kTemplateUnreadable);
  }
  session.program = std::make_unique<ProgramTemplate>(parsed.release());
  // Stays an empty span when the options name no program entry.
  std::span<const platform::RoutineEntry> routines;
  if (session.options.program != nullptr) routines = session.options.program->routines;
  Status valid = Validate(*session.program, routines);
  if (!valid) {
    std::fprintf(stderr, "corvalen: %s\n", valid.error().message.c_str());
    Fatal(kTemplateUnreadable);
  }

  Pool().Load(session.program->pool);
  for (const auto& window : session.program->windows) RegisterBindings(window.id, window.bindings);
  if (session.program->icon) units::Form::SetProgramIcon({"icon", session.program->icon});
  units::Form::SetDestroyedHandler(OnFormDestroyed);
  RegisterTextCommands();
  RegisterDialogCommands();
  RegisterFileCommands();
  RegisterInternetCommands();
  RegisterAppInterfaceCommands();
  // Registered from here because the command looks its window up among this session's forms.
  RegisterCoreCommand(platform::CoreCommand::DestroyWindowOrUnit, DestroyWindowOrUnit);
}

}  // namespace

units::Form* FindLoadedForm(platform::WindowId id) {
  for (const auto& form : Current().forms) {
    // A destroyed form stays in the list until the loop is idle, so it has to be skipped.
    if (form->id() == id && !form->destroyed()) return form.get();
  }
  return nullptr;
}

// Only stores the options; they take effect in StartRuntime, so this must come first.
void PrepareRuntime(StartOptions options) { Current().options = std::move(options); }

void RunOrderlyExit() {
  Session& session = Current();
  if (session.exit_routine != nullptr && !session.exit_routine_ran) {
    // Set before the call, so a routine that itself leads back here is not run twice.
    session.exit_routine_ran = true;
    session.exit_routine();
  }
  http::GlobalCleanup();
}

std::string DataFolderFor(const std::string& executable) {
  // Resolves links and accepts a path that does not fully exist. Two steps up from
  // /opt/app/bin/program give /opt/app, hence /opt/app/share/corvalen.
  std::filesystem::path path = std::filesystem::weakly_canonical(executable);
  return (path.parent_path().parent_path() / "share" / "corvalen").string();
}

std::string FileUrl(const std::string& absolutePath) {
  if (absolutePath.empty()) return {};
  // Gives null for a path that is not absolute, which becomes an empty string here; g_free accepts
  // null too.
  gchar* url = g_filename_to_uri(absolutePath.c_str(), nullptr, nullptr);
  std::string result = url ? url : "";
  g_free(url);
  return result;
}

void ResetRuntimeForTests() {
  Session& session = Current();
  // The forms go before the program whose templates they were built from.
  session.forms.clear();
  session.program.reset();
  session.exit_routine = nullptr;
  session.exit_routine_ran = false;
  session.started = false;
  session.loop_running = false;
  ClearBindings();
  SetModalHost(nullptr);
}

}  // namespace runtime

namespace platform {

void RuntimeHelperDispatch(RuntimeHelper code, void (*routine)()) {
  switch (code) {
    case RuntimeHelper::StartRuntime:
      runtime::StartRuntime();
      break;
    case RuntimeHelper::RegisterExitRoutine:
      // A later registration replaces an earlier one; RunOrderlyExit calls the one held then.
      runtime::Current().exit_routine = routine;
      break;
  }
}

void LoadStartWindow(WindowId window) {
  runtime::Session& session = runtime::Current();
  const runtime::WindowTemplate* spec = session.program ? session.program->FindWindow(window) : nullptr;
  // Also taken when StartRuntime has not stored a program. The lines below rely on Fatal not
  // returning.
  if (spec == nullptr) runtime::Fatal(runtime::kStartWindowFailed);
  std::unique_ptr<runtime::units::Form> form = runtime::units::Form::Build(*spec);
  if (!form) runtime::Fatal(runtime::kStartWindowFailed);
  runtime::units::Form* started = form.get();
  // The form joins the list before Start, so that code run by Start can find it and its
  // destruction is counted.
  session.forms.push_back(std::move(form));
  runtime::user32::AddForm(*started);
  started->Start();
}

void RunMessageLoop() {
  runtime::Session& session = runtime::Current();
  bool any = false;
  for (const auto& form : session.forms) any = any || !form->destroyed();
  // With no live form, nothing would ever call gtk_main_quit and the loop would not end.
  if (!any) return;
  session.loop_running = true;
  gtk_main();
  session.loop_running = false;
  // Windows destroyed as the loop ended go now, while the toolkit is still whole.
  std::erase_if(session.forms, [](const auto& form) { return form->destroyed(); });
}

void RuntimeExit(int32_t exitCode) {
  runtime::RunOrderlyExit();
  // _exit skips the stdio flush as well as atexit handlers and static destructors, so buffered
  // output must go out here.
  std::fflush(stdout);
  std::fflush(stderr);
  // The window is not destroyed on this road: no event of its is raised.
  _exit(exitCode);
}

intptr_t CallDllCommand(DllCommand command, int32_t count, const intptr_t* args) {
  return runtime::user32::CallDllCommand(command, count, args);
}

}  // namespace platform
