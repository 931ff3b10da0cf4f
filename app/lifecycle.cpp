// SPDX-License-Identifier: MIT
#include "app/routines.h"
#include "app/values.h"

using namespace platform;
using app::kStartWindow;

// Starts the program and handles its main window's creation, minimising and closing. ProgramStart
// brings up the runtime, registers the cleanup routine, loads the start window and then stays in
// the message loop until that returns. On creation a text fetched over HTTP goes to the ticker and
// the editing tools are hidden; on closing, a modified note can be saved through SaveNote first.
int32_t ProgramStart() {
  RuntimeHelperDispatch(RuntimeHelper::StartRuntime);
  InitGlobals();
  RuntimeHelperDispatch(RuntimeHelper::RegisterExitRoutine, CleanupGlobals);
  LoadStartWindow(kStartWindow);
  RunMessageLoop();
  return 0;
}

// The globals start at 0 by themselves: nothing to set up or tear down.
void InitGlobals() {}
void CleanupGlobals() {}

void OnMainWindowCreated() {
  TypedValue address = ReadUnitProperty(kStartWindow, UnitId::编辑框1, property::edit_box::Content);
  TypedValue body = CallLibraryCommand(command::HttpGet, {app::TextArgument(address)});
  app::Release(address);
  TypedValue text = CallCoreCommand(CoreCommand::ToText, {app::BytesArgument(body)});
  app::Release(body);
  const char* ticker_text = text.AsText();
  // An interval of 0 makes StartTicker use its default of 50. The text is released only after this
  // call, because ticker_text points into it.
  StartTicker(ticker_text, 0, 2);
  app::Release(text);
  HideEditorTools();
}

void OnMinimizeClicked() {
  WriteUnitProperty(kStartWindow, UnitId::Window, property::window::State,
                    TypedValue::Integer(static_cast<int32_t>(WindowState::Minimised)));
}

void OnCloseClicked() {
  // A lambda, so that the flag is read afresh before the question and again after SaveNote.
  auto modified = [] {
    return ReadUnitProperty(kStartWindow, UnitId::超级编辑框1, property::rich_edit::Modified).AsInteger();
  };
  if (modified() != 1) RuntimeExit(0);

  TypedValue answer = CallCoreCommand(
      CoreCommand::ShowMessageBox,
      {GetConstant(Constant::SavePromptQuestion), TypedValue::Integer(static_cast<int32_t>(MessageBoxButtons::YesNo)),
       GetConstant(Constant::SavePromptCaption)});
  if (answer.AsInteger() != static_cast<int32_t>(MessageBoxResult::Yes)) RuntimeExit(0);

  SaveNote();
  if (modified() == 0) {
    CallCoreCommand(CoreCommand::DestroyWindowOrUnit,
                    {app::UnitArgument(UnitId::Window, TypeCode::Window), TypedValue{}});
    return;
  }
  RuntimeExit(0);
}
