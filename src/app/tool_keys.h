// The keys of the toolbar's commands: Ctrl+Q Exit, F1 About, Ctrl+I Check drone,
// Ctrl+A Assimilate, Ctrl+U Update, Ctrl+L Clean sweep. The window has no menu
// bar, so the keys are an accelerator table of the frame, and the tooltips say
// which key does what.
#pragma once

#include <wx/accel.h>
#include <wx/string.h>

// The frame's keys; each sends its ID_KEY_ command.
wxAcceleratorTable ToolAcceleratorTable();
// The tool a key command stands for; 0 for any other command.
int ToolOfKeyCommand(int command);
// The tooltip as shown: the tool's text and its key, "About (F1)". A tool
// without a key, or an empty text, is shown as it is.
wxString TipWithKey(int tool, const wxString& tip);
