// What the virus check shows and which monikers it will send: plain logic for
// GameLink::CheckDroneForVirus and the Check drone command.
#pragma once

#include <wx/string.h>

// The box for a command with no drone to check.
extern const char kNotValidDroneCaption[];
extern const char kNotValidDroneText[];

// How a drone is named in the check's boxes: its moniker in single quotes, with
// its name in brackets after it only when the name is not empty and differs from
// the moniker (ASCII case aside).
wxString DroneDisplayText(const wxString& moniker, const wxString& name);

// True for a moniker the game could have made: at least one character, each a
// letter of the game's code page, a digit or a dash. The moniker goes into a
// CAOS string literal, where a quote or a backslash would end it early and let
// the rest run as CAOS.
bool IsCheckableMoniker(const wxString& moniker);
