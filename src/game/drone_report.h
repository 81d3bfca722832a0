// The engine's answer to the drone query, cut into records and the trailer.
// Plain logic: the window only shows what comes out of here.
#pragma once

#include <vector>
#include <wx/string.h>

// One creature as the drone query reports it, fields in report order.
struct DroneRecord
{
    wxString name;
    wxString age;            // ticks, or "-1" when it has no body in the world
    wxString assimilatedAge; // ticks, or "-1"
    wxString state;          // life state ":" last event type
    wxString moniker;
};

struct DroneReport
{
    // False when the report holds fewer than the three trailer fields: nothing
    // in it can be trusted, so the window treats it like a failed exchange.
    bool valid = false;
    std::vector<DroneRecord> records;
    wxString worldName;
    wxString droneCount;
    wxString otherCount;
};

// Fields end at ";" (no escaping; text after the last ";" is dropped). The last
// three fields are the trailer, the ones before it whole five-field records;
// fields left over after the last whole record are ignored.
DroneReport ParseDroneReport(const wxString& report);
