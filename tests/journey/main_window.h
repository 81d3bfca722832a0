// The client's main window as a person sees it: which tools are lit, what the
// status bar and the drone list show, read from the window's pixels. Tools are
// found by their own pictures (an enabled tool shows its picture unchanged, a
// disabled one dimmed); texts are compared by their ink with other texts of
// the same window, never with a stored image.
#pragma once

#include "journey/desktop.h"

#include <map>
#include <string>
#include <vector>

namespace journey
{

enum class Tool
{
    Exit,
    Start,
    Connect,
    Disconnect,
    Assimilate,
    Clean,
    Update,
    CheckDrone,
    About
};

class MainWindowView
{
  public:
    // Learns where the tools are from a picture in which Exit, Start
    // Docking Station, Disconnect and About are lit; false when they are not.
    bool LearnToolbar(const Picture& picture);

    bool Lit(const Picture& picture, Tool tool) const;
    // Where to click a tool, inside the window.
    std::pair<int, int> Centre(Tool tool) const;

    // The ink of status field 0, 1 or 2 (world, drones, other creatures).
    std::vector<std::string> StatusInk(const Picture& picture, int field) const;

    // The drone list's rows as the picture shows them.
    struct Rows
    {
        std::vector<Rect> rows;   // one per listed drone, top to bottom
        std::vector<int> columns; // left edges of the four columns, and the right edge
    };
    static Rows DroneRows(const Picture& picture);
    // The ink of one cell.
    static std::vector<std::string> CellInk(const Picture& picture, const Rows& rows, int row,
                                            int column);

    // A point inside the log pane, where a click lands in its text.
    static std::optional<std::pair<int, int>> LogPanePoint(const Picture& picture);

  private:
    std::map<Tool, int> m_x; // left edge of each tool's picture
    int m_toolbarHeight = 0;
};

} // namespace journey
