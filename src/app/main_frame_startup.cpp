#include "app/main_frame.h"

// Hook: the start-up install check arrives with the installer's dialogs.
void MainFrame::StartupFileCheck() {}
