// caos: sends one CAOS text to the running engine and prints its reply.
//   caos 'outs wnam'            one text from the command line
//   caos < install.txt          the text from standard input (a whole "scrp" request too)
//   caos --game NAME ...        another engine's objects
//   caos --cpx [HOST:]PORT ...  the engine behind a CPX server (HOST defaults to 127.0.0.1)
// Exit status: 0 the engine answered, 1 the exchange failed, 2 bad usage.
//
// Add-on authors call it in loops, so it stays a small program: the engine
// link in plain C++, no class library to start.
#include "game/engine_link.h"
#include "platform/cpx.h"

#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>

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

// The whole input as bytes.
std::string ReadAll(std::FILE* in)
{
    std::string bytes;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, in))
        bytes.append(chunk, got);
    return bytes;
}

// Long options only, but for -h; a bad one gets the usage line, not its name.
const option kOptions[] = {{"game", required_argument, nullptr, 'g'},
                           {"cpx", required_argument, nullptr, 'c'},
                           {"help", no_argument, nullptr, 'h'},
                           {nullptr, 0, nullptr, 0}};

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
    std::string game = kGameName;
    EngineRoute route;
    const char* lastValue = nullptr;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;)
    {
        lastValue = optarg;
        if (c == 'g')
            game = optarg;
        else if (c == 'c')
        {
            route.kind = EngineRoute::Kind::Cpx;
            if (!zv::cpx::ParseEndpoint(optarg, route.server))
                return Usage();
        }
        else if (c == 'h')
        {
            Usage();
            return 0;
        }
        else
            return Usage();
    }
    // One text at most; a "--" promises one, even a text that begins with "-"
    // (the last word read is the "--" itself, not the value of an option).
    const int texts = argc - optind;
    const bool textPromised =
        optind > 1 && argv[optind - 1] != lastValue && std::strcmp(argv[optind - 1], "--") == 0;
    if (texts > 1 || (texts == 0 && textPromised))
        return Usage();
    std::string text;
    if (texts == 1)
        text = argv[optind];
    else
        text = ReadAll(stdin);

    // Bytes go through unchanged: the engine speaks its own code page.
    EngineLink link(game, route);
    std::string reply;
    if (!link.Execute(text, reply))
    {
        // One line, the link's own reason.
        std::fprintf(stderr, "caos: %s\n", link.LastFailureText().c_str());
        return 1;
    }
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    if (!reply.empty() && reply.back() != '\n' && isatty(fileno(stdout)))
        std::fputc('\n', stdout);
    return 0;
}
