// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/Services.h"

// The program's routines. Each is bound to an event in the window template or called by one
// that is, and talks to the runtime through platform/ alone.

// Life cycle
int32_t ProgramStart();
void InitGlobals();
void CleanupGlobals();
void OnMainWindowCreated();
void OnMinimizeClicked();
void OnCloseClicked();

// Views and the web directory
void ShowEditorView();
void HideEditorTools();
void OnBackHomeClicked();
void OnNewNoteClicked();
void OnWebDirectoryClicked();

// Note files and formatting
void SaveNote();
void OnOpenNoteClicked();
void OnFontSizeSelected();
void OnColourSelected();

// Web panes
void HookWebPane1();
void HookWebPane2();
void OnWebPane1RightButtonDown(int32_t x, int32_t y, int32_t keyFlags);
intptr_t WebPaneWindowProcEntry(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t WebPaneWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void OnMainWindowDestroying();

// Ticker
void StartTicker(const char* const& text, int32_t interval, int32_t step);
void OnTickerTimer();
