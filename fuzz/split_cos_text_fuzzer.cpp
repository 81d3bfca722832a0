// Feeds arbitrary bytes to SplitCosText and cuts the event part into requests,
// checking what every caller relies on besides "no crash"; then traces the cut
// back to the file and runs the add-on check on it, whose every position must
// be a byte of the file.
#include "fuzz_check.h"
#include "platform/text_bytes.h"
#include "scripts/cos_check.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"
#include "scripts/script_texts.h"

#include <cstdint>
#include <cstring>

namespace
{

bool OnlyBytes(const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        if ((*it).GetValue() == 0 || (*it).GetValue() > 0xff)
            return false;
    return true;
}

size_t CountEndm(const wxString& text)
{
    size_t count = 0;
    for (size_t pos = text.find("endm"); pos != wxString::npos; pos = text.find("endm", pos + 4))
        ++count;
    return count;
}

// Every character of a traced text is the file's byte at its origin, or a blank
// where the file had a line break that the cut joined.
bool TracedToTheFile(const zv::TracedText& part, const char* bytes, size_t textLength)
{
    for (size_t i = 0; i < part.Length(); ++i)
    {
        const zv::Origin origin = part.At(i);
        const wxUniChar::value_type c = part.Text()[i].GetValue();
        if (!origin.Known())
        {
            // Only the line break after a request's header is the client's own.
            if (c != '\n')
                return false;
            continue;
        }
        if (origin.file != 0 || origin.offset >= textLength)
            return false;
        const unsigned char byte = static_cast<unsigned char>(bytes[origin.offset]);
        if (c != byte && !(c == ' ' && (byte == '\n' || byte == '\r')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t textLength = nul ? static_cast<const char*>(nul) - bytes : size;

    wxString install, event, remove;
    zv::SplitCosText(zv::FromBytes(bytes, size), install, event, remove);

    FUZZ_CHECK(OnlyBytes(install) && OnlyBytes(event) && OnlyBytes(remove));
    FUZZ_CHECK(install.length() + event.length() + remove.length() <= textLength);
    FUZZ_CHECK(event.empty() || event.StartsWith("scrp"));
    FUZZ_CHECK(remove.empty() || !event.empty());

    // Line breaks left in the event and remove parts are inside strings, so
    // joining again changes nothing. (The install part may have lost a closing
    // quote with its last four characters, so it is not checked.)
    wxString again = event;
    zv::JoinScriptLines(again);
    FUZZ_CHECK(again == event);
    again = remove;
    zv::JoinScriptLines(again);
    FUZZ_CHECK(again == remove);

    const wxArrayString requests = zv::SplitEventScripts(event);
    FUZZ_CHECK(requests.size() == CountEndm(event));
    for (const wxString& request : requests)
    {
        const size_t scrp = request.find("scrp");
        FUZZ_CHECK(scrp == wxString::npos ||
                   (scrp == 0 && request.find("scrp", 1) == wxString::npos));
        FUZZ_CHECK(request.find("endm") == wxString::npos);
    }

    const wxString text = zv::FromBytes(bytes, textLength);
    zv::SourceFiles files;
    const zv::CosParts parts = zv::SplitCosText(zv::TracedText(text, files.Add("x.cos", text)));
    FUZZ_CHECK(parts.install.Text() == install && parts.event.Text() == event &&
               parts.remove.Text() == remove);
    FUZZ_CHECK(TracedToTheFile(parts.install, bytes, textLength));
    FUZZ_CHECK(TracedToTheFile(parts.event, bytes, textLength));
    FUZZ_CHECK(TracedToTheFile(parts.remove, bytes, textLength));
    const std::vector<zv::TracedText> traced = zv::SplitEventScripts(parts.event);
    FUZZ_CHECK(traced.size() == requests.size());
    for (size_t i = 0; i < traced.size(); ++i)
    {
        FUZZ_CHECK(traced[i].Text() == requests[i]);
        FUZZ_CHECK(TracedToTheFile(traced[i], bytes, textLength));
        FUZZ_CHECK(!zv::DescribeFailedRequest(traced[i], files).empty());
    }

    for (const zv::CosFinding& finding : zv::CheckCosFiles({{"x.cos", text}}))
    {
        FUZZ_CHECK(finding.offset < textLength);
        // Line and column name that byte as an editor counts them.
        size_t line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < finding.offset; ++i)
            if (bytes[i] == '\n')
                ++line, lineStart = i + 1;
        FUZZ_CHECK(finding.place.file == "x.cos");
        FUZZ_CHECK(finding.place.line == line);
        FUZZ_CHECK(finding.place.column == finding.offset - lineStart + 1);
        FUZZ_CHECK(!finding.code.empty() && !finding.text.empty());
    }
    return 0;
}
