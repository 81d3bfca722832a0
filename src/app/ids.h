// Command identifiers of the main window. 5001 and 5013 are the library's own
// wxID_CLOSE and wxID_ABOUT.
#pragma once

#include <wx/defs.h>

enum
{
    ID_CONNECT = 5999,
    ID_DISCONNECT = 6000,
    ID_UPDATE = 6001,
    ID_ASSIMILATE = 6002,
    ID_CLEAN = 6003,
    ID_CHECK_DRONE = 6004,
    ID_START_GAME = 6005,
    ID_DRONE_LIST = 6006
};
