// SPDX-License-Identifier: MIT
#include "platform/Program.h"

#include "app/routines.h"

namespace {

using platform::Routine;

// The program's one index: every routine the window template may bind, by name.
constexpr platform::RoutineEntry kRoutines[] = {
    Routine<OnMainWindowCreated>("OnMainWindowCreated"),
    Routine<OnMainWindowDestroying>("OnMainWindowDestroying"),
    Routine<OnColourSelected>("OnColourSelected"),
    Routine<OnBackHomeClicked>("OnBackHomeClicked"),
    Routine<HookWebPane2>("HookWebPane2"),
    Routine<OnWebDirectoryClicked>("OnWebDirectoryClicked"),
    Routine<OnFontSizeSelected>("OnFontSizeSelected"),
    Routine<SaveNote>("SaveNote"),
    Routine<OnOpenNoteClicked>("OnOpenNoteClicked"),
    Routine<OnNewNoteClicked>("OnNewNoteClicked"),
    Routine<OnMinimizeClicked>("OnMinimizeClicked"),
    Routine<OnCloseClicked>("OnCloseClicked"),
    Routine<HookWebPane1>("HookWebPane1"),
    Routine<OnWebPane1RightButtonDown>("OnWebPane1RightButtonDown"),
    Routine<OnTickerTimer>("OnTickerTimer"),
};

// Pairs the start routine with the index of bindable routines. Both are compile-time constants, so
// no initialisation has to run before they are used.
constexpr platform::ProgramEntry kProgram{ProgramStart, kRoutines};

}  // namespace

// The tables above have internal linkage, and this function is the way to reach them. The
// reference is to an object with static storage, so it stays valid for the whole run.
const platform::ProgramEntry& CorvalenProgram() { return kProgram; }
