#include "journey/main_window.h"

#include <algorithm>

#include "resources/tool_about.xpm"
#include "resources/tool_assimilate.xpm"
#include "resources/tool_clean.xpm"
#include "resources/tool_connect.xpm"
#include "resources/tool_disconnect.xpm"
#include "resources/tool_drone.xpm"
#include "resources/tool_exit.xpm"
#include "resources/tool_start.xpm"
#include "resources/tool_update.xpm"

namespace journey
{

namespace
{

const Sprite& PictureOf(Tool tool)
{
    static const std::map<Tool, Sprite> pictures = {
        {Tool::Exit, Sprite::FromXpm(tool_exit_xpm)},
        {Tool::Start, Sprite::FromXpm(tool_start_xpm)},
        {Tool::Connect, Sprite::FromXpm(tool_connect_xpm)},
        {Tool::Disconnect, Sprite::FromXpm(tool_disconnect_xpm)},
        {Tool::Assimilate, Sprite::FromXpm(tool_assimilate_xpm)},
        {Tool::Clean, Sprite::FromXpm(tool_clean_xpm)},
        {Tool::Update, Sprite::FromXpm(tool_update_xpm)},
        {Tool::CheckDrone, Sprite::FromXpm(tool_drone_xpm)},
        {Tool::About, Sprite::FromXpm(tool_about_xpm)}};
    return pictures.at(tool);
}

constexpr Rgb kListGround{0, 100, 0};

// The list's rule lines are a light grey, the theme's.
bool Grey(Rgb c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 8 && c.Luminance() > 80;
}
constexpr Rgb kLogGround{0, 124, 0};
// The toolbar lies in the window's top band; a tool picture is searched a few
// pixels either side of its place, as pictures of other heights sit lower.
constexpr int kToolbarBand = 60;
constexpr int kSlack = 3;
constexpr int kStatusBand = 22;
constexpr int kStatusPictureRoom = 44;
// The size grip's stripes reach 22 pixels in from the right edge; a field's
// ink must not take one of them for text.
constexpr int kSizeGrip = 30;

} // namespace

bool MainWindowView::LearnToolbar(const Picture& picture)
{
    const Rect band{0, 0, picture.Width(), kToolbarBand};
    const auto exit = picture.Find(PictureOf(Tool::Exit), band);
    const auto start = picture.Find(PictureOf(Tool::Start), band);
    const auto disconnect = picture.Find(PictureOf(Tool::Disconnect), band);
    const auto about = picture.Find(PictureOf(Tool::About), band);
    if (!exit || !start || !disconnect || !about)
        return false;
    // The buttons are of one width (every picture is 30 wide), and a
    // separator stands between the groups: Exit | Start Connect Disconnect |
    // Assimilate Clean Update | Check drone | About.
    const int button = (disconnect->first - start->first) / 2;
    const int separator = start->first - exit->first - button;
    m_x[Tool::Exit] = exit->first;
    m_x[Tool::Start] = start->first;
    m_x[Tool::Connect] = start->first + button;
    m_x[Tool::Disconnect] = disconnect->first;
    m_x[Tool::Assimilate] = disconnect->first + button + separator;
    m_x[Tool::Clean] = m_x[Tool::Assimilate] + button;
    m_x[Tool::Update] = m_x[Tool::Clean] + button;
    m_x[Tool::CheckDrone] = m_x[Tool::Update] + button + separator;
    m_x[Tool::About] = m_x[Tool::CheckDrone] + button + separator;
    m_toolbarHeight = kToolbarBand;
    // The About picture where the arithmetic puts it confirms the layout.
    return std::abs(m_x[Tool::About] - about->first) <= kSlack;
}

bool MainWindowView::Lit(const Picture& picture, Tool tool) const
{
    const int x = m_x.at(tool);
    return picture.Find(PictureOf(tool), Rect{x - kSlack, 0, 2 * kSlack + 1, m_toolbarHeight})
        .has_value();
}

std::pair<int, int> MainWindowView::Centre(Tool tool) const
{
    return {m_x.at(tool) + 15, kToolbarBand / 3};
}

std::vector<std::string> MainWindowView::StatusInk(const Picture& picture, int field) const
{
    // The status bar is the window's bottom band, its fields a third of the
    // width each; a field's picture stands at its left and its label, centred
    // in the rest, never comes near it.
    const int w = picture.Width();
    const int left = field * w / 3 + kStatusPictureRoom;
    const int right = field < 2 ? (field + 1) * w / 3 - 2 : w - kSizeGrip;
    return picture.Ink(Rect{left, picture.Height() - kStatusBand, right - left, kStatusBand - 2});
}

MainWindowView::Rows MainWindowView::DroneRows(const Picture& picture)
{
    Rows found;
    // Down the list's left edge: from the first pixel of the list's colour,
    // rows (of that colour or the selection's), each closed by a one-pixel rule line of
    // grey; what is left below the last rule is the empty rest of the list.
    const int x = 1;
    auto rule = [&](int y)
    {
        const Rgb c = picture.At(x, y);
        return Grey(c) && c != picture.At(x, y - 1) && c != picture.At(x, y + 1) &&
               picture.At(picture.Width() / 2, y) == c;
    };
    int y = kToolbarBand;
    while (y < picture.Height() && picture.At(x, y) != kListGround)
        ++y;
    int runStart = y;
    for (; y + 1 < picture.Height(); ++y)
    {
        if (picture.At(x, y) == kLogGround || y - runStart > 40)
            break;
        if (rule(y))
        {
            found.rows.push_back(Rect{0, runStart, picture.Width(), y - runStart});
            runStart = y + 1;
        }
    }
    if (found.rows.empty())
        return found;
    // Across the first row: the column rules.
    const int mid = found.rows.front().y + found.rows.front().h / 2;
    found.columns.push_back(0);
    for (int cx = 2; cx < picture.Width(); ++cx)
    {
        const Rgb c = picture.At(cx, mid);
        if (Grey(c) && picture.At(cx, mid - 3) == c && picture.At(cx, mid + 3) == c)
            found.columns.push_back(cx);
    }
    return found;
}

std::vector<std::string> MainWindowView::CellInk(const Picture& picture, const Rows& rows, int row,
                                                 int column)
{
    if (row >= static_cast<int>(rows.rows.size()) ||
        column + 1 >= static_cast<int>(rows.columns.size()))
        return {};
    const Rect& r = rows.rows[row];
    const int left = rows.columns[column] + 1;
    return picture.Ink(Rect{left, r.y, rows.columns[column + 1] - left - 1, r.h});
}

std::optional<std::pair<int, int>> MainWindowView::LogPanePoint(const Picture& picture)
{
    const int x = picture.Width() / 2;
    for (int y = picture.Height() - 30; y > kToolbarBand; --y)
        if (picture.At(x, y) == kLogGround)
            return std::make_pair(x, y - 4);
    return std::nullopt;
}

} // namespace journey
