#include "game/drone_report.h"

DroneReport ParseDroneReport(const wxString& report)
{
    // One pass over the text: cutting the head off again and again would copy
    // the rest of a large report for every field.
    std::vector<wxString> fields;
    wxString::const_iterator start = report.begin();
    for (wxString::const_iterator it = report.begin(); it != report.end(); ++it)
    {
        if (*it == ';')
        {
            fields.emplace_back(start, it);
            start = it + 1;
        }
    }

    DroneReport parsed;
    if (fields.size() < 3)
        return parsed;
    parsed.valid = true;
    const std::size_t trailer = fields.size() - 3;
    parsed.worldName = fields[trailer];
    parsed.droneCount = fields[trailer + 1];
    parsed.otherCount = fields[trailer + 2];

    const std::size_t count = trailer / 5;
    parsed.records.reserve(count);
    for (std::size_t r = 0; r < count; ++r)
    {
        const wxString* f = &fields[r * 5];
        parsed.records.push_back(DroneRecord{f[0], f[1], f[2], f[3], f[4]});
    }
    return parsed;
}
