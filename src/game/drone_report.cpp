#include "game/drone_report.h"

#include <algorithm>

DroneReport ParseDroneReport(const wxString& report)
{
    DroneReport parsed;
    const std::size_t fields =
        static_cast<std::size_t>(std::count(report.begin(), report.end(), ';'));
    if (fields < 3)
        return parsed;
    parsed.valid = true;
    const std::size_t trailer = fields - 3;
    const std::size_t used = trailer / 5 * 5;
    parsed.records.resize(trailer / 5);

    // Each field is copied once, straight to where it belongs: a large report
    // is not cut into a list of fields first.
    wxString* const trailerFields[3] = {&parsed.worldName, &parsed.droneCount, &parsed.otherCount};
    std::size_t field = 0;
    wxString::const_iterator start = report.begin();
    for (wxString::const_iterator it = report.begin(); it != report.end(); ++it)
    {
        if (*it != ';')
            continue;
        wxString* target = nullptr;
        if (field < used)
        {
            DroneRecord& record = parsed.records[field / 5];
            wxString* const parts[5] = {&record.name, &record.age, &record.assimilatedAge,
                                        &record.state, &record.moniker};
            target = parts[field % 5];
        }
        else if (field >= trailer)
            target = trailerFields[field - trailer];
        if (target)
            target->assign(start, it);
        ++field;
        start = it + 1;
    }
    return parsed;
}
