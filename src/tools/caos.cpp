// caos: sends one CAOS text to the running engine and prints its reply.
//   caos 'outs wnam'            one text from the command line
//   caos < install.txt          the text from standard input (a whole "scrp" request too)
//   caos --game NAME ...        another engine's objects
//   caos --cpx [HOST:]PORT ...  the engine behind a CPX server (HOST defaults to 127.0.0.1)
// Exit status: 0 the engine answered, 1 the exchange failed, 2 bad usage.
#include "game/caos_connection.h"
#include "game/game_link.h"
#include "platform/cpx.h"
#include "platform/text_bytes.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{

int Usage()
{
    std::fprintf(stderr,
                 "usage: caos [--game NAME | --cpx [HOST:]PORT] [CAOS-TEXT]   (no text: read "
                 "it from standard input)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The request and the reply are the engine's bytes: no "\r" added before
    // "\n", none taken away, and no end of input at a Ctrl-Z byte.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    // The one line that says why ends in "\n" as everywhere else, for the
    // scripts that read it.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    wxInitializer init;
    if (!init.IsOk())
    {
        std::fprintf(stderr, "caos: cannot initialise the library\n");
        return 1;
    }
    // The link logs its failures for the window; here the one line below says it.
    wxLogNull quiet;

    std::string game = kGameName;
    EngineRoute route;
    std::string text;
    bool haveText = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--game") == 0)
        {
            if (++i >= argc)
                return Usage();
            game = argv[i];
        }
        else if (std::strcmp(argv[i], "--cpx") == 0)
        {
            route.kind = EngineRoute::Kind::Cpx;
            if (++i >= argc || !zv::cpx::ParseEndpoint(argv[i], route.server))
                return Usage();
        }
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            Usage();
            return 0;
        }
        else if (!haveText &&
                 (std::strncmp(argv[i], "--", 2) != 0 || std::strcmp(argv[i], "--") == 0))
        {
            if (std::strcmp(argv[i], "--") == 0 && ++i >= argc)
                return Usage();
            text = argv[i];
            haveText = true;
        }
        else
            return Usage();
    }
    if (!haveText)
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

    // Bytes go through unchanged: the engine speaks its own code page.
    CaosConnection connection(zv::FromBytes(game), route);
    wxString reply;
    if (!connection.Connect() || !connection.Execute(zv::FromBytes(text), reply))
    {
        // One line, the link's own reason.
        std::fprintf(stderr, "caos: %s\n", connection.LastFailureText().c_str());
        return 1;
    }
    const std::string bytes = zv::ToBytes(reply);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (!bytes.empty() && bytes.back() != '\n' && isatty(fileno(stdout)))
        std::fputc('\n', stdout);
    return 0;
}
