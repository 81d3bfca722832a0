#include "game/drone_table.h"

#include "platform/text_bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

// A record's or row's state is the life state, ":", the last event type. True
// when it begins with the life state digit and the colon. (Compared by hand:
// a narrow literal would be converted to a wide string at every call, and
// this runs for every drone of every refresh.)
bool LifeStateIs(const wxString& state, wchar_t digit)
{
    return state.length() >= 2 && state[0] == digit && state[1] == L':';
}

// Life states 0 and 7: the engine no longer lists the creature.
bool NoLongerListed(const wxString& state)
{
    return LifeStateIs(state, L'0') || LifeStateIs(state, L'7');
}

// Age and assimilation age of a creature without a body in the world.
bool NoBody(const wxString& ticks)
{
    return ticks == L"-1";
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
    if (LifeStateIs(state, L'3'))
        return Status::Alive;
    if (LifeStateIs(state, L'5') || LifeStateIs(state, L'6'))
        return Status::Dead;
    if (LifeStateIs(state, L'4'))
        return state.length() == 3 && state[2] == L'5' ? Status::Exported : Status::Warped;
    return Status::Unborn;
}

} // namespace

bool MergeDroneRecords(wxArrayString& table, std::vector<DroneRecord>& records,
                       const wxString& selectedMoniker)
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const wxString fresh(kFreshLifetime);

    // Each record's row is looked up once, in a hash map of the table's rows,
    // so a report of n drones against a table of n rows costs n lookups, not
    // n * n comparisons. A moniker has at most one row: rows are added only
    // for monikers that have none.
    const std::size_t rows = DroneRowCount(table);
    std::unordered_map<Moniker, std::size_t> index;
    index.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r)
        index.emplace(ViewOf(table[r * kDroneEntries + kDroneMoniker]), r);
    std::vector<std::size_t> rowOf(records.size(), kNone);
    std::vector<bool> supported(rows, false);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const auto found = index.find(ViewOf(records[i].moniker));
        if (found == index.end())
            continue;
        rowOf[i] = found->second;
        if (!NoLongerListed(records[i].state))
            supported[found->second] = true;
    }

    // Rows the report no longer supports go first.
    bool released = false;
    std::vector<std::size_t> movedTo(rows, kNone);
    wxArrayString merged;
    merged.reserve((rows + records.size()) * kDroneEntries);
    for (std::size_t r = 0; r < rows; ++r)
    {
        const std::size_t base = r * kDroneEntries;
        if (!supported[r])
        {
            if (IsSelected(table[base + kDroneMoniker], selectedMoniker))
                released = true;
            continue;
        }
        movedTo[r] = DroneRowCount(merged);
        for (int e = 0; e < kDroneEntries; ++e)
        {
            merged.push_back(wxString());
            merged.back().swap(table[base + e]);
        }
    }

    // Rows removed below are only marked, so row numbers stay true until the
    // table is closed up at the end. Rows added for this report are found
    // through their own map (the table's map knows their monikers as gone).
    std::vector<bool> removed(DroneRowCount(merged), false);
    std::unordered_map<Moniker, std::size_t> added;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        DroneRecord& record = records[i];
        std::size_t row = rowOf[i] == kNone ? kNone : movedTo[rowOf[i]];
        if (row != kNone && removed[row])
            row = kNone;
        if (row == kNone && !added.empty())
        {
            const auto found = added.find(ViewOf(record.moniker));
            if (found != added.end() && !removed[found->second])
                row = found->second;
        }
        if (row == kNone)
        {
            // A creature without a body in the world never enters the table.
            if (NoBody(record.age))
                continue;
            row = DroneRowCount(merged);
            for (wxString* text : {&record.name, &record.age, &record.assimilatedAge, &record.state,
                                   &record.moniker})
            {
                merged.push_back(wxString());
                merged.back().swap(*text);
            }
            merged.push_back(fresh);
            removed.push_back(false);
            // The reserved room keeps the new moniker's string in place.
            added[ViewOf(merged[row * kDroneEntries + kDroneMoniker])] = row;
            continue;
        }
        const std::size_t base = row * kDroneEntries;
        if (Lifetime(merged[base + kDroneLifetime]) <= 0)
        {
            removed[row] = true;
            continue;
        }
        // The moniker found the row, so it is the row's already.
        merged[base + kDroneName].swap(record.name);
        // The last known age stays when the body is gone; the assimilation age
        // does not, so such a drone shows " from birth" from then on.
        if (!NoBody(record.age))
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
                {
                    result.push_back(wxString());
                    result.back().swap(merged[r * kDroneEntries + e]);
                }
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
    shown.assimilatedAge = NoBody(assimilated) ? wxString(" from birth") : FormatAge(assimilated);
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
    if (!LifeStateIs(table[base + kDroneState], L'3'))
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
