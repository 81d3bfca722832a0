#include "game/drone_table.h"

#include "platform/text_bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

const char kFreshLifetime[] = "60000";
const char kNoDroneTip[] = "No (valid) drone selected";

namespace
{

const int kTicksPerMinute = 1200;

// Monikers are looked up as views of the strings that hold them, so building
// the lookups copies no text. A view stays valid while its string is neither
// changed nor moved: the merge changes no moniker and reserves the table first.
using Moniker = std::basic_string_view<wxStringCharType>;

Moniker ViewOf(const wxString& text)
{
    return Moniker(text.wx_str(), text.length());
}

// Life states 0 and 7: the engine no longer lists the creature.
bool NoLongerListed(const wxString& state)
{
    return state.StartsWith("0:") || state.StartsWith("7:");
}

long Lifetime(const wxString& text)
{
    long value = 0;
    return text.ToLong(&value) ? value : 0;
}

bool IsSelected(const wxString& moniker, const wxString& selectedMoniker)
{
    return zv::AsciiEqualNoCase(moniker, selectedMoniker);
}

enum class Status
{
    Alive,
    Dead,
    Exported,
    Warped,
    Unborn
};

// From the row's state: the life state, ":", the type of the last event.
Status StatusOf(const wxString& state)
{
    if (state.StartsWith("3:"))
        return Status::Alive;
    if (state.StartsWith("5:") || state.StartsWith("6:"))
        return Status::Dead;
    if (state.StartsWith("4:"))
        return state.Mid(2) == "5" ? Status::Exported : Status::Warped;
    return Status::Unborn;
}

} // namespace

bool MergeDroneRecords(wxArrayString& table, std::vector<DroneRecord>& records,
                       const wxString& selectedMoniker)
{
    // Both steps look monikers up in hash sets and maps, so a report of n
    // drones against a table of n rows costs n lookups, not n * n comparisons.
    std::unordered_set<Moniker> supported;
    supported.reserve(records.size());
    for (const DroneRecord& record : records)
        if (!NoLongerListed(record.state))
            supported.insert(ViewOf(record.moniker));

    bool released = false;
    const std::size_t rows = DroneRowCount(table);
    std::vector<bool> kept(rows, true);
    bool allKept = true;
    for (std::size_t r = 0; r < rows; ++r)
    {
        const wxString& moniker = table[r * kDroneEntries + kDroneMoniker];
        if (supported.count(ViewOf(moniker)) != 0)
            continue;
        kept[r] = false;
        allKept = false;
        if (IsSelected(moniker, selectedMoniker))
            released = true;
    }
    // Most updates keep every row: then the table's strings move over whole.
    wxArrayString merged;
    if (allKept)
        merged.swap(table);
    else
        for (std::size_t r = 0; r < rows; ++r)
            if (kept[r])
                for (int e = 0; e < kDroneEntries; ++e)
                    merged.push_back(table[r * kDroneEntries + e]);
    // Room for every record as a new row: the strings never move below.
    merged.reserve(merged.size() + records.size() * kDroneEntries);

    // Rows removed below are only marked, so the indices in the map stay true
    // until the table is closed up at the end. A moniker has at most one row:
    // rows are added only for monikers that have none.
    std::unordered_map<Moniker, std::size_t> index;
    index.reserve(DroneRowCount(merged) + records.size());
    for (std::size_t r = 0; r < DroneRowCount(merged); ++r)
        index.emplace(ViewOf(merged[r * kDroneEntries + kDroneMoniker]), r);
    std::vector<bool> removed(DroneRowCount(merged), false);

    for (DroneRecord& record : records)
    {
        const auto found = index.find(ViewOf(record.moniker));
        if (found == index.end())
        {
            // A creature without a body in the world never enters the table.
            if (record.age == "-1")
                continue;
            const std::size_t row = DroneRowCount(merged);
            for (wxString* text : {&record.name, &record.age, &record.assimilatedAge, &record.state,
                                   &record.moniker})
            {
                merged.push_back(wxString());
                merged.back().swap(*text);
            }
            merged.push_back(kFreshLifetime);
            index.emplace(ViewOf(merged[row * kDroneEntries + kDroneMoniker]), row);
            removed.push_back(false);
            continue;
        }
        const std::size_t base = found->second * kDroneEntries;
        if (Lifetime(merged[base + kDroneLifetime]) <= 0)
        {
            removed[found->second] = true;
            index.erase(found);
            continue;
        }
        // The moniker found the row, so it is the row's already.
        merged[base + kDroneName].swap(record.name);
        // The last known age stays when the body is gone; the assimilation age
        // does not, so such a drone shows " from birth" from then on.
        if (record.age != "-1")
            merged[base + kDroneAge].swap(record.age);
        merged[base + kDroneAssimilatedAge].swap(record.assimilatedAge);
        merged[base + kDroneState].swap(record.state);
    }

    wxArrayString result;
    if (std::find(removed.begin(), removed.end(), true) == removed.end())
        result.swap(merged);
    else
    {
        result.reserve(merged.size());
        for (std::size_t r = 0; r < removed.size(); ++r)
            if (!removed[r])
                for (int e = 0; e < kDroneEntries; ++e)
                    result.push_back(merged[r * kDroneEntries + e]);
    }
    table.swap(result);
    return released;
}

DroneRow DisplayRow(const wxArrayString& table, std::size_t row)
{
    const std::size_t base = row * kDroneEntries;
    const wxString& name = table[base + kDroneName];
    const wxString& assimilated = table[base + kDroneAssimilatedAge];
    DroneRow shown;
    shown.label = name.empty() ? table[base + kDroneMoniker] : name;
    shown.age = FormatAge(table[base + kDroneAge]);
    shown.assimilatedAge = assimilated == "-1" ? wxString(" from birth") : FormatAge(assimilated);
    switch (StatusOf(table[base + kDroneState]))
    {
    case Status::Alive:
        shown.status = " alive";
        break;
    case Status::Dead:
        shown.status = " dead";
        break;
    case Status::Exported:
        shown.status = " exported";
        break;
    case Status::Warped:
        shown.status = " warped";
        break;
    case Status::Unborn:
        shown.status = " unborn";
        break;
    }
    return shown;
}

bool DisplayDroneTable(wxArrayString& table, int pollInterval, const wxString& selectedMoniker)
{
    bool released = false;
    const wxString fresh(kFreshLifetime);
    const std::size_t rows = DroneRowCount(table);
    for (std::size_t r = 0; r < rows; ++r)
    {
        const std::size_t base = r * kDroneEntries;
        const Status status = StatusOf(table[base + kDroneState]);
        // Dead or gone: the row counts down its lifetime.
        if (status == Status::Dead || status == Status::Exported || status == Status::Warped)
            table[base + kDroneLifetime] = wxString::Format(
                "%i", static_cast<int>(Lifetime(table[base + kDroneLifetime]) - pollInterval));
        else
            table[base + kDroneLifetime] = fresh;
        if (status != Status::Alive && IsSelected(table[base + kDroneMoniker], selectedMoniker))
            released = true;
    }
    return released;
}

wxString FormatAge(const wxString& ticks)
{
    if (ticks.empty() || ticks.length() > 19)
        return " unknown";
    std::uint64_t value = 0;
    for (wxUniChar c : ticks)
    {
        if (c < '0' || c > '9')
            return " unknown";
        value = value * 10 + static_cast<std::uint64_t>(c.GetValue() - '0');
    }
    const std::uint64_t minutes = value / kTicksPerMinute;
    // Built by hand: this runs twice for every row of every refresh.
    return wxString(L" " + std::to_wstring(minutes / 60) + L"h " + std::to_wstring(minutes % 60) +
                    L"m");
}

DroneChoice ChooseDrone(const wxArrayString& table, long index, bool polling)
{
    DroneChoice choice;
    choice.checkTip = kNoDroneTip;
    if (index < 0 || static_cast<std::size_t>(index) >= DroneRowCount(table))
        return choice;
    const std::size_t base = static_cast<std::size_t>(index) * kDroneEntries;
    if (!table[base + kDroneState].StartsWith("3:"))
        return choice;
    choice.valid = true;
    choice.moniker = table[base + kDroneMoniker];
    choice.name = table[base + kDroneName];
    choice.enableCheck = polling;
    choice.checkTip = CheckDroneTip(choice.name.empty() ? choice.moniker : choice.name);
    return choice;
}

wxString CheckDroneTip(const wxString& label)
{
    return "Check '" + label + "' for the virus";
}
