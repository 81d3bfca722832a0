// The names of the engine's objects, the layout of its shared block and the two
// request forms, written once for the client, the engine stand-in and the tests. Plain C++, no
// wxWidgets. Integers in the block are little-endian unsigned 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zv::block
{

// The game the engine runs; its name prefixes the names of the engine's objects.
inline constexpr char kGameName[] = "Docking Station";

// The engine's four named objects: its mutex, the request and result events and
// the mapping that holds the block, each the game's name and a suffix.
struct ObjectNames
{
    std::string mutex;
    std::string request;
    std::string result;
    std::string mapping;
};

inline ObjectNames NamesFor(std::string_view game)
{
    const std::string prefix(game);
    return {prefix + "_mutex", prefix + "_request", prefix + "_result", prefix + "_mem"};
}

// Header fields.
constexpr std::size_t kMagicOffset = 0;     // the four bytes "c2e@", no NUL
constexpr std::size_t kPidOffset = 4;       // the engine's process id
constexpr std::size_t kResultOffset = 8;    // the engine's error flag for the last reply
constexpr std::size_t kLengthOffset = 12;   // request length, NUL counted
constexpr std::size_t kCapacityOffset = 16; // size of the data area
constexpr std::size_t kReservedOffset = 20;
constexpr std::size_t kHeaderSize = 24; // the data area starts here

constexpr char kMagic[4] = {'c', '2', 'e', '@'};
constexpr std::size_t kMagicSize = sizeof kMagic;

// Prefix of the command form: the word and one line feed, no NUL.
constexpr std::string_view kCommandPrefix{"execute\n", 8};
// A text starting with exactly these bytes (case counts) goes in the script form.
constexpr std::string_view kScriptMarker{"scrp", 4};

// Room a text needs beyond its own bytes before it is sent, whatever its form:
// the prefix and the NUL.
constexpr std::size_t kRequestOverhead = kCommandPrefix.size() + 1;

inline bool HasMagic(const unsigned char* block)
{
    return std::memcmp(block + kMagicOffset, kMagic, kMagicSize) == 0;
}

// True when the text travels in the script form (no prefix).
inline bool IsScriptForm(std::string_view text)
{
    return text.substr(0, kScriptMarker.size()) == kScriptMarker;
}

// The data area the stand-in makes unless told otherwise: what an add-on's
// requests are measured against before any engine runs.
constexpr std::size_t kStandInCapacity = std::size_t{1} << 20;

// True when a text of textSize bytes may be sent to a data area of capacity bytes.
inline bool FitsCapacity(std::uint64_t textSize, std::uint64_t capacity)
{
    return textSize + kRequestOverhead <= capacity;
}

// The bytes written to the data area for a text, NUL included; their count is
// the value of the length field.
inline std::string RequestBytes(std::string_view text)
{
    std::string bytes;
    if (!IsScriptForm(text))
        bytes.assign(kCommandPrefix);
    bytes.append(text);
    bytes.push_back('\0');
    return bytes;
}

// The reply text in size bytes of data: the bytes before the first NUL. False
// when there is no NUL: an engine that left none has written garbage or past
// its own block, and the exchange failed.
inline bool ReplyText(const unsigned char* data, std::size_t size, std::string_view& text)
{
    const void* nul = size ? std::memchr(data, '\0', size) : nullptr;
    if (!nul)
        return false;
    text =
        std::string_view(reinterpret_cast<const char*>(data),
                         static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data));
    return true;
}

// A request as the engine reads it back from the data area.
struct DecodedRequest
{
    bool scriptForm = false; // no command prefix
    std::string text;        // without prefix and NUL
};

// Reads a request from length bytes (the length field, bounded by the caller
// to the data area). The text ends at its first NUL, as the engine reads the
// area: a NUL-terminated text, whatever the length field says beyond it.
inline DecodedRequest DecodeRequest(const unsigned char* data, std::size_t length)
{
    std::string_view raw(reinterpret_cast<const char*>(data), length);
    raw = raw.substr(0, raw.find('\0'));
    DecodedRequest request;
    if (raw.substr(0, kCommandPrefix.size()) == kCommandPrefix)
        raw.remove_prefix(kCommandPrefix.size());
    else
        request.scriptForm = true;
    request.text.assign(raw);
    return request;
}

} // namespace zv::block
