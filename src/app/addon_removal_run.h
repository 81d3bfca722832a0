// `zorvani-client --remove-addon`: the add-on's removal without the main window.
#pragma once

// Finds the client's and the game's folders, asks the game through the install's
// probe and removes the add-on, every box through the client's own prompts and the
// log on the standard error. The process's exit status: 0 when the game holds no
// part of the add-on afterwards, 1 otherwise.
int RunAddonRemoval();
