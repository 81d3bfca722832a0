// The user's choice of the way to the engine: the value "CaosTransport" under
// the client's own registry key (on Linux, in the registry file). The client
// takes no arguments, so the choice lives beside its other settings.
#pragma once

#include "game/engine_transport.h"
#include "platform/registry.h"

#include <string>
#include <wx/string.h>

// The registry value's name.
extern const char kTransportValue[];

// Reads a choice: empty or "shm" for the shared memory; "cpx" for a CPX server
// at 127.0.0.1:19960; "cpx:PORT" or "cpx:HOST:PORT" (an IPv6 address in
// brackets). The words match without ASCII case. False, route untouched, for
// any other text.
bool ParseEngineRoute(const std::string& value, EngineRoute& route);

// The route the registry names: shared memory when the value is missing. A
// value that is not understood gives shared memory too, and problem a line
// for the log that says so.
EngineRoute ReadEngineRoute(zv::RegistrySource& registry, wxString& problem);
