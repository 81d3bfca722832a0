// Feeds arbitrary bytes to SplitCosText and cuts the event part into requests,
// checking what every caller relies on besides "no crash".
#include "fuzz_check.h"
#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"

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
    return 0;
}
