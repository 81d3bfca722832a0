// Misbehaviour of the transport on demand, for the client's failure paths.
#pragma once

#include <cstdint>

namespace enginesim
{

struct Faults
{
    int replyDelayMs = 0;              // wait this long before answering
    bool wrongMagic = false;           // the block's magic is not the engine's
    std::uint32_t claimedCapacity = 0; // if set, the header claims this instead of the real size
    bool replyWithoutNul = false;      // fill the whole data area, no NUL anywhere
    bool exitWhileWaiting = false;     // end the process when a request arrives, unanswered

    // Over CPX only (the shared block does not see these):
    bool cpxCloseAfterHeader = false;   // close the connection once the first header is out
    bool cpxCloseHalfway = false;       // close it half-way through the reply's data
    bool cpxNeverAnswer = false;        // take the connection and never send anything
    std::uint32_t cpxClaimedLength = 0; // if set, the reply's header claims this many data bytes
};

} // namespace enginesim
