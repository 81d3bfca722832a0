// cos-preview: shows add-on authors how the client cuts their COS files, the
// install, event and remove parts and every script-install request, without a
// running game; with --check, where that cut or the game breaks the add-on.
#include "platform/command_line.h"
#include "scripts/cos_file.h"
#include "scripts/cos_preview.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{

const char kUsage[] =
    "usage: cos-preview [--check] [--json] FILE...\n"
    "Prints, for each COS file in order, its install, event and remove parts and\n"
    "the script-install requests cut from its event part, as the client sends them.\n"
    "  --check  instead, checks the files as one add-on and prints what would break\n"
    "           it, one \"FILE:LINE:COLUMN: warning: TEXT [CODE]\" line each.\n"
    "  --json   one JSON object per line: for each file its file, install, event,\n"
    "           remove, requests; with --check for each finding its file, line,\n"
    "           column, code, text. Byte n of a text is written as code point n.\n"
    "Exit status: 0; with --check 1 when there are warnings; 2 when a file could\n"
    "not be read (the others are still shown) or the arguments are wrong.\n";

enum Option
{
    kCheck = zv::kFirstLongOption,
    kJson,
    kHelp
};

const option kOptions[] = {{"check", no_argument, nullptr, kCheck},
                           {"json", no_argument, nullptr, kJson},
                           {"help", no_argument, nullptr, kHelp},
                           {nullptr, 0, nullptr, 0}};

bool WriteAll(const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Reads one file as the client reads a script file; says on stderr why it cannot.
bool ReadFile(const std::string& name, const wxString& path, wxString& text)
{
    bool read = false;
    std::string reason = "name not valid in this locale";
    if (!path.empty())
    {
        // The file class would log its own error line; ours says it once.
        wxLogNull quiet;
        read = zv::ReadCosFile(path, text);
        const int error = static_cast<int>(wxSysErrorCode());
        if (!read)
            reason = error != 0 ? std::strerror(error) : "read error";
    }
    if (!read)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "cos-preview: cannot read '%s': %s\n", name.c_str(), reason.c_str());
    }
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    // File names on the command line are in the user's encoding.
    std::setlocale(LC_CTYPE, "");
#ifdef _WIN32
    // Parts go out byte for byte; "\n" must not grow a "\r".
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
    {
        std::fputs("cos-preview: cannot initialise wxWidgets\n", stderr);
        return 2;
    }

    bool json = false;
    bool check = false;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;)
    {
        if (c == kJson)
            json = true;
        else if (c == kCheck)
            check = true;
        else if (c == 'h' || c == kHelp)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else
        {
            std::fprintf(stderr, "cos-preview: unknown option '%s'\n%s",
                         zv::RefusedOption(argv).c_str(), kUsage);
            return 2;
        }
    }
    const std::vector<std::string> files(argv + optind, argv + argc);
    if (files.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    int status = 0;
    bool shownOne = false;
    std::vector<zv::CosSource> sources;
    for (const std::string& name : files)
    {
        const wxString path(name.c_str(), *wxConvCurrent);
        wxString text;
        if (!ReadFile(name, path, text))
        {
            status = 2;
            continue;
        }
        if (check)
        {
            sources.push_back({path, text});
            continue;
        }
        const zv::CosPreview preview = zv::PreviewCosText(path, text);
        std::string out;
        if (json)
            out = zv::FormatPreviewJson(preview);
        else
        {
            if (shownOne)
                out += '\n';
            out += zv::FormatPreviewText(preview);
        }
        shownOne = true;
        if (!WriteAll(out))
            break;
    }
    if (check)
    {
        // The files are one add-on: a script installed twice is found across files.
        const std::vector<zv::CosFinding> findings = zv::CheckCosFiles(sources);
        for (const zv::CosFinding& finding : findings)
            if (!WriteAll(json ? zv::FormatFindingJson(finding) : zv::FormatFindingText(finding)))
                break;
        if (status == 0 && !findings.empty())
            status = 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fputs("cos-preview: cannot write the output\n", stderr);
        return 2;
    }
    return status;
}
