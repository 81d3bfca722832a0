// The drone list: a report-view list whose rows are the drone table's display
// rows. It is virtual: the control asks for a cell's text when it draws it, so
// refilling a thousand rows measures and stores no text at all.
#pragma once

#include "game/drone_table.h"

#include <vector>
#include <wx/listctrl.h>

class DroneListCtrl : public wxListCtrl
{
  public:
    DroneListCtrl(wxWindow* parent, wxWindowID id, long style);

    // Shows these rows, row j as list item j.
    void ShowRows(std::vector<DroneRow> rows);
    // Empties the list and forgets the rows.
    void Clear();

  protected:
    wxString OnGetItemText(long item, long column) const override;

  private:
    std::vector<DroneRow> m_rows;
};
