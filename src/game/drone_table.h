// The drone table: the window's memory of the drones between two reports, six
// strings a row, and what the list shows of it. Plain logic; the window maps
// the results onto its list, its tools and its selection.
#pragma once

#include "game/drone_report.h"

#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

// The six entries of a row; row j starts at entry j * kDroneEntries.
enum DroneEntry
{
    kDroneName,
    kDroneAge,            // last known age in ticks, never "-1"
    kDroneAssimilatedAge, // ticks, or "-1"
    kDroneState,          // life state ":" last event type
    kDroneMoniker,        // the row's key
    kDroneLifetime,       // ms the row may stay once its drone no longer lives
    kDroneEntries
};

// A fresh lifetime, given to every row whose drone lives or is unborn.
extern const char kFreshLifetime[];

inline std::size_t DroneRowCount(const wxArrayString& table)
{
    return table.size() / kDroneEntries;
}

// Drops rows the report no longer supports (moniker missing, or reported as
// "0:" or "7:"), then brings rows up to date, adds drones with a body and drops
// rows whose lifetime ran out. Monikers are compared exactly. True when the row
// of selectedMoniker (compared ignoring case) was dropped by the first step.
// The records' texts are taken over, not copied: the records are used up.
bool MergeDroneRecords(wxArrayString& table, std::vector<DroneRecord>& records,
                       const wxString& selectedMoniker);

// One row of the list control, its four columns.
struct DroneRow
{
    wxString label; // the name, or the moniker when the name is empty
    wxString age;
    wxString assimilatedAge;
    wxString status;
};

// The list's four columns for table row `row` (list row j shows table row j).
// The list asks for them as it draws, so a refresh builds no texts at all.
DroneRow DisplayRow(const wxArrayString& table, std::size_t row);

// Brings the lifetimes up to date as the list shows the table: fresh for a
// living or unborn drone, pollInterval less for one that is dead or gone.
// True when the selected drone's row shows it no longer living in the world.
bool DisplayDroneTable(wxArrayString& table, int pollInterval, const wxString& selectedMoniker);

// Ticks as " %ih %im" (hours and minutes, 1200 ticks a minute); " unknown"
// unless the whole text is an unsigned decimal number.
wxString FormatAge(const wxString& ticks);

// What choosing list row index makes of the selection.
struct DroneChoice
{
    bool valid = false; // a drone that lives in the world
    wxString moniker;   // empty when not valid
    wxString name;      // empty when not valid
    bool enableCheck = false;
    wxString checkTip;
};

// Only a drone that lives in the world ("3:") can be checked, and only while
// the poll runs. An index outside the table counts as no valid drone.
DroneChoice ChooseDrone(const wxArrayString& table, long index, bool polling);

// The Check drone tool's tooltips.
extern const char kNoDroneTip[];
wxString CheckDroneTip(const wxString& label);
