#include "journey/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace journey
{

namespace
{

using Clock = std::chrono::steady_clock;

// Looking again while waiting for a window: often enough that a step never
// waits long for a window that is there, seldom enough not to load the machine.
constexpr auto kLookAgain = std::chrono::milliseconds(100);

// The program's full path from the PATH (the child-process helper takes
// paths); empty when it is not there.
std::string Which(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return "";
}

// xdotool takes a title as a regular expression; this one matches the title exactly.
std::string ExactTitle(const std::string& title)
{
    std::string pattern = "^";
    for (char c : title)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

std::vector<unsigned long> Ids(const std::string& text)
{
    std::vector<unsigned long> ids;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ids.push_back(std::strtoul(line.c_str(), nullptr, 10));
    return ids;
}

// Skips blanks and comments of a PPM header, then reads one number.
bool PpmNumber(const std::string& bytes, std::size_t& at, int& value)
{
    while (at < bytes.size() &&
           (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#'))
    {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        else
            ++at;
    }
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
        return false;
    value = 0;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) &&
           value < 100000)
        value = value * 10 + (bytes[at++] - '0');
    return true;
}

} // namespace

Sprite Sprite::FromXpm(const char* const* xpm)
{
    Sprite sprite;
    int w = 0, h = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &w, &h, &colours, &perPixel) != 4 || perPixel < 1)
        return sprite;
    std::map<std::string, std::optional<Rgb>> palette;
    for (int i = 1; i <= colours; ++i)
    {
        const std::string line = xpm[i];
        const std::string key = line.substr(0, perPixel);
        const std::size_t hash = line.find("c #", perPixel);
        if (hash != std::string::npos && line.size() >= hash + 9)
        {
            const unsigned long v = std::strtoul(line.substr(hash + 3, 6).c_str(), nullptr, 16);
            palette[key] = Rgb{static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        }
        else if (line.find("c None", perPixel) != std::string::npos)
            palette[key] = std::nullopt;
        else
            return sprite;
    }
    for (int y = 0; y < h; ++y)
    {
        const std::string row = xpm[1 + colours + y];
        if (row.size() < static_cast<std::size_t>(w * perPixel))
            return Sprite();
        for (int x = 0; x < w; ++x)
        {
            const auto colour = palette.find(row.substr(x * perPixel, perPixel));
            if (colour == palette.end())
                return Sprite();
            sprite.pixels.push_back(colour->second);
        }
    }
    sprite.w = w;
    sprite.h = h;
    return sprite;
}

Picture Picture::FromPpm(const std::string& bytes)
{
    Picture picture;
    std::size_t at = 2;
    int w = 0, h = 0, maximum = 0;
    if (bytes.compare(0, 2, "P6") != 0 || !PpmNumber(bytes, at, w) || !PpmNumber(bytes, at, h) ||
        !PpmNumber(bytes, at, maximum) || maximum != 255)
        return picture;
    ++at; // the one blank after the header
    const std::size_t size = static_cast<std::size_t>(w) * h;
    if (bytes.size() < at + 3 * size)
        return picture;
    picture.m_pixels.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        picture.m_pixels[i] = Rgb{static_cast<std::uint8_t>(bytes[at + 3 * i]),
                                  static_cast<std::uint8_t>(bytes[at + 3 * i + 1]),
                                  static_cast<std::uint8_t>(bytes[at + 3 * i + 2])};
    picture.m_w = w;
    picture.m_h = h;
    return picture;
}

std::optional<std::pair<int, int>> Picture::Find(const Sprite& sprite, Rect area) const
{
    const int top = std::max(0, area.y), left = std::max(0, area.x);
    const int bottom = std::min(area.Bottom(), m_h - sprite.h + 1);
    const int right = std::min(area.Right(), m_w - sprite.w + 1);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            bool same = true;
            for (int sy = 0; same && sy < sprite.h; ++sy)
                for (int sx = 0; same && sx < sprite.w; ++sx)
                {
                    const auto& want = sprite.pixels[static_cast<std::size_t>(sy) * sprite.w + sx];
                    same = !want || *want == At(x + sx, y + sy);
                }
            if (same)
                return std::make_pair(x, y);
        }
    return std::nullopt;
}

namespace
{

// Pixels that stand out from the area's commonest colour. Edge pixels that a
// glyph only grazes are left out: how much of such a pixel a glyph covers
// rounds differently on another background.
struct InkTest
{
    Rgb ground;
    bool operator()(Rgb c) const
    {
        return std::max({std::abs(c.r - ground.r), std::abs(c.g - ground.g),
                         std::abs(c.b - ground.b)}) > 48;
    }
};

} // namespace

std::optional<Rect> Picture::InkBox(Rect area) const
{
    Rgb ground;
    return Measure(area, ground);
}

std::optional<Rect> Picture::Measure(Rect area, Rgb& ground) const
{
    area.x = std::max(0, area.x);
    area.y = std::max(0, area.y);
    area.w = std::min(area.w, m_w - area.x);
    area.h = std::min(area.h, m_h - area.y);
    if (area.w <= 0 || area.h <= 0)
        return std::nullopt;
    std::map<std::uint32_t, int> counts;
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = area.x; x < area.Right(); ++x)
        {
            const Rgb c = At(x, y);
            ++counts[(c.r << 16) | (c.g << 8) | c.b];
        }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](auto& a, auto& b) { return a.second < b.second; });
    const InkTest ink{Rgb{static_cast<std::uint8_t>(commonest->first >> 16),
                          static_cast<std::uint8_t>(commonest->first >> 8),
                          static_cast<std::uint8_t>(commonest->first)}};
    int x0 = area.Right(), x1 = area.x - 1, y0 = area.Bottom(), y1 = area.y - 1;
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = area.x; x < area.Right(); ++x)
            if (ink(At(x, y)))
            {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < x0)
        return std::nullopt;
    ground = ink.ground;
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::vector<std::string> Picture::Ink(Rect area) const
{
    Rgb ground;
    const auto box = Measure(area, ground);
    if (!box)
        return {};
    const InkTest ink{ground};
    std::vector<std::string> rows;
    for (int y = box->y; y < box->Bottom(); ++y)
    {
        std::string row;
        for (int x = box->x; x < box->Right(); ++x)
            row += ink(At(x, y)) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

Desktop::~Desktop()
{
    if (m_server.Running())
    {
        m_server.Terminate();
        m_server.Wait();
    }
}

std::optional<std::string> Desktop::MissingTool()
{
    for (const char* tool : {"Xvfb", "xdotool", "xclip", "import"})
        if (Which(tool).empty())
            return std::string(tool);
    return std::nullopt;
}

bool Desktop::Start(std::string& why)
{
    // The server picks a free display number and writes it once it accepts clients.
    zvtest::ChildOptions options;
    options.args = {Which("Xvfb"), "-displayfd",   "1",         "-screen",
                    "0",           "1280x1024x24", "-nolisten", "tcp"};
    if (!m_server.Start(options))
    {
        why = "Xvfb could not be started";
        return false;
    }
    const auto guard = Clock::now() + std::chrono::seconds(60);
    while (m_server.Output().find('\n') == std::string::npos)
    {
        if (!m_server.Running() || Clock::now() > guard)
        {
            why = "Xvfb did not come up: " + m_server.Errors();
            return false;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
    const std::string out = m_server.Output();
    m_display = ":" + out.substr(0, out.find('\n'));
    return true;
}

zvtest::RunResult Desktop::Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {Which("xdotool")};
    all.insert(all.end(), args.begin(), args.end());
    return zvtest::Run(all, "", {DisplayVariable()});
}

std::vector<unsigned long> Desktop::Windows(const std::string& title)
{
    return Ids(Xdotool({"search", "--onlyvisible", "--name", ExactTitle(title)}).output);
}

unsigned long Desktop::WaitForWindow(const std::string& title, int guardMs)
{
    const auto guard = Clock::now() + std::chrono::milliseconds(guardMs);
    for (;;)
    {
        const auto ids = Windows(title);
        if (!ids.empty())
            return ids.front();
        if (Clock::now() > guard)
            return 0;
        std::this_thread::sleep_for(kLookAgain);
    }
}

bool Desktop::WaitUntilGone(unsigned long window, int guardMs)
{
    const auto guard = Clock::now() + std::chrono::milliseconds(guardMs);
    for (;;)
    {
        const auto shown = Ids(Xdotool({"search", "--onlyvisible", "--name", ""}).output);
        if (std::find(shown.begin(), shown.end(), window) == shown.end())
            return true;
        if (Clock::now() > guard)
            return false;
        std::this_thread::sleep_for(kLookAgain);
    }
}

bool Desktop::Key(unsigned long window, const std::string& key)
{
    const std::string id = std::to_string(window);
    return Xdotool({"windowfocus", "--sync", id, "key", "--clearmodifiers", key}).status == 0;
}

bool Desktop::Click(unsigned long window, int x, int y)
{
    return Xdotool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(x),
                    std::to_string(y), "click", "1", "mousemove", "1279", "1023"})
               .status == 0;
}

bool Desktop::SelectAllAt(unsigned long window, int x, int y)
{
    return Xdotool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(x),
                    std::to_string(y), "click", "1", "key", "--clearmodifiers", "ctrl+a"})
               .status == 0;
}

std::string Desktop::Selection()
{
    return zvtest::Run({Which("xclip"), "-o", "-selection", "primary"}, "", {DisplayVariable()})
        .output;
}

bool Desktop::Resize(unsigned long window, int w, int h)
{
    return Xdotool({"windowsize", "--sync", std::to_string(window), std::to_string(w),
                    std::to_string(h)})
               .status == 0;
}

Picture Desktop::Grab(unsigned long window)
{
    const auto shot = zvtest::Run(
        {Which("import"), "-silent", "-window", std::to_string(window), "-depth", "8", "ppm:-"}, "",
        {DisplayVariable()});
    if (shot.status != 0)
        return Picture();
    return Picture::FromPpm(shot.output);
}

bool Desktop::SavePng(unsigned long window, const std::string& path, bool withBoxes)
{
    std::vector<std::string> args = {Which("import"), "-silent", "-window", std::to_string(window)};
    if (withBoxes)
        args.push_back("-screen");
    args.push_back(path);
    return zvtest::Run(args, "", {DisplayVariable()}).status == 0;
}

} // namespace journey
