// Parses arbitrary bytes as a registry file. Whatever the text before them, a
// group and a value written after it must read back as written, and they must
// change nothing the text itself says; so must values the client sets in it.
#include "fuzz_check.h"
#include "platform/registry.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    zv::RegistryFile reg = zv::RegistryFile::Parse(text);

    // The client's own questions, on whatever the text holds.
    wxString value = "untouched";
    if (!reg.QueryString(zv::kClientKey, "Directory", value))
        FUZZ_CHECK(value == "untouched");
    if (!reg.KeyExists(zv::kClientKey))
        FUZZ_CHECK(!reg.QueryString(zv::kClientKey, "CaosTransport", value));

    // A group and value after the text, in ASCII so that the text's encoding
    // (UTF-8 or single bytes) reads them the same.
    zv::RegistryFile more =
        zv::RegistryFile::Parse(text + "\n[HKEY_CURRENT_USER\\Probe]\r\n  Name = \" x y \"\n");
    FUZZ_CHECK(more.KeyExists("hkey_current_user\\probe"));
    wxString probe;
    FUZZ_CHECK(more.QueryString("HKEY_CURRENT_USER\\PROBE", "name", probe) && probe == " x y ");
    // The text's own entries stay as they were.
    wxString before, after;
    const bool had = reg.QueryString(zv::kClientKey, "Directory", before);
    FUZZ_CHECK(more.QueryString(zv::kClientKey, "Directory", after) == had && before == after);

    // Values the client writes into the player's file read back as written,
    // whatever the file held, and the rest of the file reads as before.
    const std::string edited =
        zv::SetRegistryFileValues(text, {{zv::kClientKey, "Directory", "/fuzz/z"},
                                         {"HKEY_CURRENT_USER\\Probe", "Name", " q "}});
    zv::RegistryFile changed = zv::RegistryFile::Parse(edited);
    wxString z, q;
    FUZZ_CHECK(changed.QueryString(zv::kClientKey, "DIRECTORY", z) && z == "/fuzz/z");
    FUZZ_CHECK(changed.QueryString("HKEY_CURRENT_USER\\Probe", "Name", q) && q == " q ");
    wxString transport, transportAfter;
    FUZZ_CHECK(reg.QueryString(zv::kClientKey, "CaosTransport", transport) ==
               changed.QueryString(zv::kClientKey, "CaosTransport", transportAfter));
    FUZZ_CHECK(transport == transportAfter);
    return 0;
}
