// Two drone reports from arbitrary bytes (cut at the first NUL), parsed and
// merged one after the other into the window's table, with the list shown in
// between. The parse must give back exactly the report's fields; the table
// must keep six strings a row, one row per moniker, no row for a drone
// without a body and no row the last report does not name.
#include "fuzz_check.h"
#include "game/drone_report.h"
#include "game/drone_table.h"
#include "platform/text_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

namespace
{

DroneReport ParseChecked(const wxString& report)
{
    const DroneReport parsed = ParseDroneReport(report);
    const std::size_t fields =
        static_cast<std::size_t>(std::count(report.begin(), report.end(), ';'));
    FUZZ_CHECK(parsed.valid == (fields >= 3));
    if (!parsed.valid)
    {
        FUZZ_CHECK(parsed.records.empty());
        return parsed;
    }
    FUZZ_CHECK(parsed.records.size() == (fields - 3) / 5);
    // The records are the report's first fields, the trailer its last three.
    wxString records;
    for (const DroneRecord& r : parsed.records)
        records << r.name << ';' << r.age << ';' << r.assimilatedAge << ';' << r.state << ';'
                << r.moniker << ';';
    FUZZ_CHECK(report.StartsWith(records));
    const wxString trailer =
        parsed.worldName + ';' + parsed.droneCount + ';' + parsed.otherCount + ';';
    const wxString kept = report.BeforeLast(';') + ';';
    FUZZ_CHECK(kept.EndsWith(trailer));
    FUZZ_CHECK(kept.length() >= records.length() + trailer.length());
    return parsed;
}

void CheckTable(const wxArrayString& table)
{
    FUZZ_CHECK(table.size() % kDroneEntries == 0);
    std::set<wxString> monikers;
    for (std::size_t r = 0; r < DroneRowCount(table); ++r)
    {
        const std::size_t base = r * kDroneEntries;
        FUZZ_CHECK(table[base + kDroneAge] != "-1");
        FUZZ_CHECK(monikers.insert(table[base + kDroneMoniker]).second);
        FUZZ_CHECK(!table[base + kDroneLifetime].empty());
        const DroneRow shown = DisplayRow(table, r);
        FUZZ_CHECK(!shown.label.empty() || table[base + kDroneMoniker].empty());
        FUZZ_CHECK(shown.age.StartsWith(" ") && !shown.status.empty());
        const DroneChoice choice = ChooseDrone(table, static_cast<long>(r), true);
        const wxString& state = table[base + kDroneState];
        FUZZ_CHECK(choice.valid == (state.length() >= 2 && state[0] == '3' && state[1] == ':'));
        FUZZ_CHECK(choice.enableCheck == choice.valid);
    }
    FUZZ_CHECK(!ChooseDrone(table, static_cast<long>(DroneRowCount(table)), true).valid);
    FUZZ_CHECK(!ChooseDrone(table, -1, true).valid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: the poll interval and which drone is selected.
    const int pollInterval = (data[0] & 0x0f) * 2500;
    const std::size_t selectedRecord = data[0] >> 4;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const void* nul = std::memchr(bytes, 0, length);
    const std::size_t firstLength = nul ? static_cast<const char*>(nul) - bytes : length;
    const wxString first = zv::FromBytes(bytes, firstLength);
    const wxString second =
        nul ? zv::FromBytes(bytes + firstLength + 1, length - firstLength - 1) : wxString();

    wxArrayString table;
    DroneReport report = ParseChecked(first);
    const wxString selected = selectedRecord < report.records.size()
                                  ? report.records[selectedRecord].moniker
                                  : wxString("none");
    std::set<wxString> withBody;
    for (const DroneRecord& r : report.records)
        if (r.age != "-1")
            withBody.insert(r.moniker);
    FUZZ_CHECK(!MergeDroneRecords(table, report.records, selected));
    CheckTable(table);
    // From an empty table, the rows are the drones with a body, once each.
    FUZZ_CHECK(DroneRowCount(table) == withBody.size());
    for (std::size_t r = 0; r < DroneRowCount(table); ++r)
        FUZZ_CHECK(table[r * kDroneEntries + kDroneLifetime] == kFreshLifetime);

    DisplayDroneTable(table, pollInterval, selected);
    CheckTable(table);

    std::set<wxString> oldMonikers;
    for (std::size_t r = 0; r < DroneRowCount(table); ++r)
        oldMonikers.insert(table[r * kDroneEntries + kDroneMoniker]);
    report = ParseChecked(second);
    std::set<wxString> named;
    for (const DroneRecord& r : report.records)
        named.insert(r.moniker);
    const bool released = MergeDroneRecords(table, report.records, selected);
    CheckTable(table);
    if (released)
    {
        bool had = false;
        for (const wxString& m : oldMonikers)
            had = had || zv::AsciiEqualNoCase(m, selected);
        FUZZ_CHECK(had);
    }
    for (std::size_t r = 0; r < DroneRowCount(table); ++r)
        FUZZ_CHECK(named.count(table[r * kDroneEntries + kDroneMoniker]) == 1);
    return 0;
}
