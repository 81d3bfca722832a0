#include "app/main_frame.h"

// Hook: locating the client's and the game's folders arrives with the installer.
void MainFrame::LocateGame()
{
}
