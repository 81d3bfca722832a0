// A Wine prefix as Wine leaves it, small: system.reg, drive_c, and the drive
// links of dosdevices ("c:" leading to ../drive_c, as Wine makes it).
#pragma once

#include "support/temp_dir.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace zvtest
{

// The system.reg lines of the game's key and its folder (a Windows path in
// UTF-8, single backslashes), escaped as Wine writes them: a backslash doubled,
// a letter above 127 as \x and its hex digits, four when a hex digit follows.
inline std::string GameKeyLines(const std::string& folder, bool view32 = false)
{
    std::string escaped;
    for (size_t i = 0; i < folder.size();)
    {
        unsigned char c = static_cast<unsigned char>(folder[i]);
        if (c < 0x80)
        {
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
            ++i;
            continue;
        }
        const int length = c >= 0xE0 ? 3 : 2;
        unsigned code = c & (length == 3 ? 0x0F : 0x1F);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(folder[i + k]) & 0x3F);
        i += length;
        const bool hexFollows =
            i < folder.size() && std::isxdigit(static_cast<unsigned char>(folder[i]));
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, hexFollows ? "\\x%04x" : "\\x%x", code);
        escaped += buffer;
    }
    return std::string("[Software\\\\") + (view32 ? "Wow6432Node\\\\" : "") +
           "Creature Labs\\\\Docking Station\\\\InstallBlast] 1700000000\n"
           "#time=1da0c0ffee00000\n"
           "\"Directory\"=\"" +
           escaped + "\"\n";
}

// Makes a prefix below dir (name: its folder) with the given system.reg text.
inline std::filesystem::path MakePrefix(const TempDir& dir, const std::string& name,
                                        const std::string& systemReg)
{
    namespace fs = std::filesystem;
    const fs::path prefix = dir.path() / name;
    dir.Write(name + "/system.reg", "WINE REGISTRY Version 2\n;; All keys relative to "
                                    "\\\\Machine\n\n#arch=win64\n\n" +
                                        systemReg);
    fs::create_directories(prefix / "drive_c" / "windows");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    return prefix;
}

// A game folder (holding machine.cfg) at relative below the prefix's drive C.
inline std::filesystem::path MakeGame(const std::filesystem::path& prefix,
                                      const std::string& relative,
                                      const std::string& machineCfg = "")
{
    const std::filesystem::path game = prefix / "drive_c" / std::filesystem::u8path(relative);
    std::filesystem::create_directories(game);
    std::ofstream(game / "machine.cfg", std::ios::binary) << machineCfg;
    return game;
}

} // namespace zvtest
