#include "scripts/cos_preview.h"

#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"

#include <cstdio>

namespace zv
{

namespace
{

void AppendUtf8(std::string& out, wxUniChar::value_type cp)
{
    // Lone surrogates cannot be written as UTF-8; they never come from a file.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendLabelled(std::string& out, const std::string& label, const wxString& text)
{
    const std::string bytes = ToBytes(text);
    out += label + ", " + std::to_string(bytes.size()) +
           (bytes.size() == 1 ? " byte:\n" : " bytes:\n");
    out += bytes;
    out += '\n';
}

} // namespace

CosPreview PreviewCosText(const wxString& file, const wxString& text)
{
    CosPreview preview;
    preview.file = file;
    SplitCosText(text, preview.install, preview.event, preview.remove);
    preview.requests = SplitEventScripts(preview.event);
    return preview;
}

std::string JsonQuote(const wxString& text)
{
    std::string out = "\"";
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar::value_type cp = (*it).GetValue();
        switch (cp)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (cp < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
                out += escaped;
            }
            else
            {
                AppendUtf8(out, cp);
            }
        }
    }
    out += '"';
    return out;
}

std::string FormatPreviewText(const CosPreview& preview)
{
    std::string out = "file: ";
    out += preview.file.utf8_str().data();
    out += '\n';
    AppendLabelled(out, "install part", preview.install);
    AppendLabelled(out, "event part", preview.event);
    AppendLabelled(out, "remove part", preview.remove);
    out += "script-install requests: " + std::to_string(preview.requests.size()) + '\n';
    for (size_t i = 0; i < preview.requests.size(); ++i)
        AppendLabelled(out, "request " + std::to_string(i + 1), preview.requests[i]);
    return out;
}

std::string FormatPreviewJson(const CosPreview& preview)
{
    std::string out = "{\"file\":" + JsonQuote(preview.file);
    out += ",\"install\":" + JsonQuote(preview.install);
    out += ",\"event\":" + JsonQuote(preview.event);
    out += ",\"remove\":" + JsonQuote(preview.remove);
    out += ",\"requests\":[";
    for (size_t i = 0; i < preview.requests.size(); ++i)
    {
        if (i > 0)
            out += ',';
        out += JsonQuote(preview.requests[i]);
    }
    out += "]}\n";
    return out;
}

} // namespace zv
