// Command identifiers of the main window. Exit and About use the library's own
// wxID_CLOSE and wxID_ABOUT, whatever their values in the library's version
// (5001 and 5014 in wxWidgets 3.2); the others are the client's own.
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

// The keyboard's way to the tools: each key sends its own command, which reaches
// its tool only while that tool is lit.
enum
{
    ID_KEY_EXIT = 6100,
    ID_KEY_ABOUT,
    ID_KEY_CHECK_DRONE,
    ID_KEY_ASSIMILATE,
    ID_KEY_UPDATE,
    ID_KEY_CLEAN,
    ID_KEY_LAST = ID_KEY_CLEAN
};

// The timer that watches the link thread while it is busy.
enum
{
    ID_LINK_WATCH = 6200
};
