#include "scripts/cos_preview.h"

#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"

#include <nlohmann/json.hpp>

namespace zv
{

namespace
{

// Byte n becomes code point n: wxString holds the bytes as those characters,
// and its UTF-8 form is what JSON strings are made of.
std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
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

namespace
{

// A name that was no valid Unicode (a lone surrogate in a Windows file name)
// comes out with U+FFFD rather than stopping the output.
template <class Json> std::string Dump(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string JsonQuote(const wxString& text)
{
    return Dump(nlohmann::json(Utf8(text)));
}

std::string FormatPreviewText(const CosPreview& preview)
{
    std::string out = "file: ";
    out += Utf8(preview.file);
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
    nlohmann::ordered_json object;
    object["file"] = Utf8(preview.file);
    object["install"] = Utf8(preview.install);
    object["event"] = Utf8(preview.event);
    object["remove"] = Utf8(preview.remove);
    object["requests"] = nlohmann::ordered_json::array();
    for (const wxString& request : preview.requests)
        object["requests"].push_back(Utf8(request));
    return Dump(object) + "\n";
}

std::string FormatFindingText(const CosFinding& finding)
{
    return Utf8(finding.place.file) + ":" + std::to_string(finding.place.line) + ":" +
           std::to_string(finding.place.column) + ": warning: " + ToBytes(finding.text) + " [" +
           finding.code + "]\n";
}

std::string FormatFindingJson(const CosFinding& finding)
{
    nlohmann::ordered_json object;
    object["file"] = Utf8(finding.place.file);
    object["line"] = finding.place.line;
    object["column"] = finding.place.column;
    object["code"] = finding.code;
    object["text"] = Utf8(finding.text);
    return Dump(object) + "\n";
}

} // namespace zv
