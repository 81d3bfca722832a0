// Decodes arbitrary bytes as a file list. What was read must be exactly what
// the bytes hold: re-encoding the kept entries gives the same bytes up to the
// place where reading stopped, a list read whole re-encodes to the very bytes
// it came from, and whatever the decoder keeps decodes again unchanged.
#include "fuzz_check.h"
#include "install/file_list.h"

#include <cstdint>
#include <string>

namespace
{

// n bytes of a at aAt are n bytes of b at bAt, both inside their strings.
bool SameBytes(const std::string& a, std::size_t aAt, const std::string& b, std::size_t bAt,
               std::size_t n)
{
    return aAt <= a.size() && n <= a.size() - aAt && bAt <= b.size() && n <= b.size() - bAt &&
           a.compare(aAt, n, b, bAt, n) == 0;
}

bool SameEntries(const filelist::FileList& a, const filelist::FileList& b)
{
    if (a.formatMark != b.formatMark || a.data.size() != b.data.size() ||
        a.dataSlack != b.dataSlack || a.scripts.size() != b.scripts.size() ||
        a.scriptTail != b.scriptTail)
        return false;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (a.data[i].name != b.data[i].name || a.data[i].stamp != b.data[i].stamp ||
            a.data[i].reserved != b.data[i].reserved)
            return false;
    for (std::size_t i = 0; i < a.scripts.size(); ++i)
        if (a.scripts[i].name != b.scripts[i].name || a.scripts[i].stamp != b.scripts[i].stamp ||
            a.scripts[i].worlds != b.scripts[i].worlds)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace filelist;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Decoded d = Decode(bytes);
    const FileList& list = d.list;

    // Entries kept never claim more than the bytes could hold.
    FUZZ_CHECK(list.data.size() <= size / kMinDataEntry);
    FUZZ_CHECK(list.scripts.size() <= size / kMinScriptEntry);

    const std::string head = EncodeHead(list);
    const std::string all = Encode(list);
    FUZZ_CHECK(SameBytes(all, 0, head, 0, head.size()));
    if (size >= 4)
        FUZZ_CHECK(SameBytes(head, 0, bytes, 0, 4));

    // The data entries as they lie from offset 12.
    const std::size_t dataEntries = head.size() - kHeaderSize - 4 - list.dataSlack.size();
    if (dataEntries > 0)
        FUZZ_CHECK(SameBytes(bytes, kDataCountOffset + 4, head, kDataCountOffset + 4, dataEntries));
    if (!d.hasDataCount)
        FUZZ_CHECK(d.dataDamage == kDataCountOffset && list.data.empty());
    else if (d.dataDamage == kWhole)
        FUZZ_CHECK(list.data.size() == static_cast<std::size_t>(d.dataCount));
    else if (d.dataDamage != kDataCountOffset)
        FUZZ_CHECK(d.dataDamage == kDataCountOffset + 4 + dataEntries &&
                   list.data.size() < static_cast<std::size_t>(d.dataCount));
    if (d.dataSectionWhole)
    {
        // The stated length covers the entries and the slack exactly.
        std::int32_t length = 0;
        FUZZ_CHECK(ReadDataSectionLength(bytes, length, false));
        FUZZ_CHECK(d.dataDamage == kWhole);
        FUZZ_CHECK(head.size() == kHeaderSize + static_cast<std::size_t>(length));
        FUZZ_CHECK(SameBytes(bytes, kDataCountOffset, head, kDataCountOffset,
                             head.size() - kDataCountOffset));
    }

    // The script entries as they lie after the stated data section and its count.
    std::int32_t length = 0;
    if (d.hasScriptCount)
    {
        FUZZ_CHECK(ReadDataSectionLength(bytes, length));
        const std::size_t at = kHeaderSize + static_cast<std::size_t>(length) + 4;
        const std::size_t scriptEntries = all.size() - head.size() - 4 - list.scriptTail.size();
        FUZZ_CHECK(SameBytes(bytes, at, all, head.size() + 4, scriptEntries));
        if (d.scriptDamage == kWhole)
            FUZZ_CHECK(
                list.scripts.size() == static_cast<std::size_t>(d.scriptCount) &&
                at + scriptEntries + list.scriptTail.size() == size &&
                SameBytes(bytes, at + scriptEntries, list.scriptTail, 0, list.scriptTail.size()));
        else
            FUZZ_CHECK(d.scriptDamage == at + scriptEntries &&
                       list.scripts.size() < static_cast<std::size_t>(d.scriptCount) &&
                       list.scriptTail.empty());
    }
    else
        FUZZ_CHECK(list.scripts.empty() && list.scriptTail.empty() && d.scriptDamage != kWhole);

    // Read whole, the list is the bytes.
    if (d.dataDamage == kWhole && d.dataSectionWhole && d.scriptDamage == kWhole)
        FUZZ_CHECK(all == bytes);

    // What was kept is a list of its own: it decodes whole and the same.
    const Decoded again = Decode(all);
    FUZZ_CHECK(again.dataDamage == kWhole && again.dataSectionWhole &&
               again.scriptDamage == kWhole && again.hasScriptCount);
    FUZZ_CHECK(SameEntries(again.list, list));
    return 0;
}
