// Why the client's link to the engine failed, and when that is worth telling.
// Plain C++, no wxWidgets: the connection, the caos tool and the tests share it.
#pragma once

#include <string>

struct EngineRoute;

// Why an exchange with the engine failed, in words a player or a tool's user
// can act on. Plain data: the connection decides what to tell and when.
struct LinkFailure
{
    enum class Kind
    {
        None,
        NotRunning,      // the engine's shared objects cannot be opened
        NoAnswer,        // over shared memory: the engine busy, ended, or its reply damaged
        HostNotFound,    // the CPX server's host name does not resolve (detail: the system's words)
        Refused,         // nothing listens at the CPX server's address
        ConnectTimedOut, // no connection to it before the connect time-out
        Unreachable,     // no connection for another reason
        NoHeader,        // connected, but the server's first header did not come in time
        WrongMagic,      // the block's header is not the engine's
        TooLong,         // the text does not fit the capacity announced (detail: the figures)
        ServerError,     // the CPX server's own failure (detail: its text)
        ReplyTimedOut,   // the request or the whole reply did not get through in time
        BrokenReply      // the reply is not one a client can take (detail: what is wrong)
    };
    Kind kind = Kind::None;
    std::string detail;

    bool operator==(const LinkFailure& other) const
    {
        return kind == other.kind && detail == other.detail;
    }
    bool operator!=(const LinkFailure& other) const { return !(*this == other); }
};

// The failure as one line without a line break, "the CPX server at
// 127.0.0.1:19960 is not listening (connection refused)": where the engine was
// looked for (route, gameName) and what went wrong. Bytes in the engine's code
// page, as the server's own text is.
std::string DescribeFailure(const LinkFailure& failure, const EngineRoute& route,
                            const std::string& gameName);

// Says whether a failure is news: a failure is told once, and again only when
// its reason changes or the link has answered in between. A poll that fails
// the same way every few seconds is told once.
class FailureNotice
{
  public:
    // True when failure differs from the one told last (or none was).
    bool IsNews(const LinkFailure& failure)
    {
        if (m_told && failure == m_last)
            return false;
        m_last = failure;
        m_told = true;
        return true;
    }
    // The link answered: the next failure is news whatever its reason.
    void Answered() { m_told = false; }

  private:
    LinkFailure m_last;
    bool m_told = false;
};
