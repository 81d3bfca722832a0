// A private X server for one run, and what a person does in front of it: find
// a window by its title, press keys, click, look at the screen. Input goes
// through XTest (xdotool), so the program under test gets the same events a
// keyboard and a mouse give it; the screen is read back as pixels.
#pragma once

#include "support/child_process.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journey
{

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    int Luminance() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
};

// A small picture with transparent pixels, such as the program's XPM tool pictures.
struct Sprite
{
    int w = 0, h = 0;
    std::vector<std::optional<Rgb>> pixels; // row by row; nullopt: transparent

    // The picture an XPM array describes (colours as #RRGGBB or None); empty when malformed.
    static Sprite FromXpm(const char* const* xpm);
};

// The pixels of one screenshot.
class Picture
{
  public:
    // A binary PPM (P6, 8 bits); an empty picture when the bytes are not one.
    static Picture FromPpm(const std::string& bytes);

    bool Empty() const { return m_w == 0 || m_h == 0; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    Rgb At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_w + x]; }

    // The top left corner where the sprite shows exactly (transparent pixels
    // aside) with its corner inside area, scanning rows from the top.
    std::optional<std::pair<int, int>> Find(const Sprite& sprite, Rect area) const;

    // Which pixels of the area stand out from its commonest colour (text on a
    // plain background), cut to the smallest box that holds them. Two areas
    // showing the same text in the same font give the same mask, wherever
    // they lie and whatever their colours.
    std::vector<std::string> Ink(Rect area) const;
    // The smallest box around the area's ink, when it has any.
    std::optional<Rect> InkBox(Rect area) const;

  private:
    // The ink's box, and the area's commonest colour it stands out from.
    std::optional<Rect> Measure(Rect area, Rgb& ground) const;

    int m_w = 0, m_h = 0;
    std::vector<Rgb> m_pixels;
};

class Desktop
{
  public:
    ~Desktop();

    // Finds Xvfb, xdotool, xclip and ImageMagick's import on the PATH; names the first one missing.
    static std::optional<std::string> MissingTool();

    // Starts the X server; false (and why) when it does not come up.
    bool Start(std::string& why);
    // "DISPLAY=:N", for the programs started on this desktop.
    std::string DisplayVariable() const { return "DISPLAY=" + m_display; }

    // The id of a shown window whose title is exactly title, once there is one;
    // 0 when none appears within the guard time, which only stops a hung run.
    unsigned long WaitForWindow(const std::string& title, int guardMs = 120000);
    // True once the window is no longer shown (closed or unmapped).
    bool WaitUntilGone(unsigned long window, int guardMs = 120000);
    // Shown windows with this title now.
    std::vector<unsigned long> Windows(const std::string& title);

    // Gives the window the keyboard and presses the key there ("Return", "Escape").
    bool Key(unsigned long window, const std::string& key);
    // Clicks the left button at x, y inside the window, then moves the pointer
    // off every window so that no tooltip opens over what is looked at next.
    bool Click(unsigned long window, int x, int y);
    // Clicks at x, y inside the window and selects all there (Ctrl+A), as a
    // person marks a text to copy it; the X selection then holds the text.
    bool SelectAllAt(unsigned long window, int x, int y);
    // The text of the X selection (what a middle click would paste).
    std::string Selection();
    // Makes a window this size, as a user dragging its corner would.
    bool Resize(unsigned long window, int w, int h);

    // What the window shows now; an empty picture when it cannot be read.
    Picture Grab(unsigned long window);
    // The window's picture as a PNG file; withBoxes reads the screen where the
    // window lies instead, so that whatever is open over it (a box) shows too.
    bool SavePng(unsigned long window, const std::string& path, bool withBoxes = false);

  private:
    zvtest::RunResult Xdotool(const std::vector<std::string>& args);

    zvtest::ChildProcess m_server;
    std::string m_display;
};

} // namespace journey
