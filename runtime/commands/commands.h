// SPDX-License-Identifier: MIT
#pragma once

// The runtime's commands that need no window, registered when the runtime starts.
namespace runtime {

// ToBytes, ToText, ToNumber, TextLength.
void RegisterTextCommands();
// ShowMessageBox, through the modal host.
void RegisterDialogCommands();
// ReadFileBytes, WriteBytesToFile.
void RegisterFileCommands();
// HttpGet.
void RegisterInternetCommands();
// OpenAddress.
void RegisterAppInterfaceCommands();

}  // namespace runtime
