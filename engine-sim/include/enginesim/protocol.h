// One exchange with the engine as the engine sees it: the request read from
// the shared block and the reply written back. Shared by the interpreter and
// the transport, so the engine needs nothing of the transport to run requests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace enginesim
{

struct Request
{
    bool scriptForm = false;  // no "execute\n" prefix: a script installation
    std::string text;         // the CAOS text, without prefix and NUL
    std::uint32_t length = 0; // the length field as the client wrote it
};

struct Reply
{
    std::string text;
    bool error = false; // the engine's error flag in the block's header
};

// Whatever answers requests: the interpreter in the stand-in, a canned
// answerer in tests of the transport alone.
using Handler = std::function<Reply(const Request&)>;

} // namespace enginesim
