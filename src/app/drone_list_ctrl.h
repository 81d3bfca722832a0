// The drone list: a report-view list that shows the drone table. It is
// virtual: the control asks for a cell's text when it draws it, so a refresh
// of a thousand rows builds, measures and stores no text at all.
#pragma once

#include <wx/arrstr.h>
#include <wx/listctrl.h>

class DroneListCtrl : public wxListCtrl
{
  public:
    DroneListCtrl(wxWindow* parent, wxWindowID id, long style);

    // Shows the table's rows, row j as list item j. The list reads the table
    // as it draws, until Clear or the next ShowTable.
    void ShowTable(const wxArrayString& table);
    // Empties the list and lets go of the table.
    void Clear();

  protected:
    wxString OnGetItemText(long item, long column) const override;

  private:
    const wxArrayString* m_table = nullptr;
};
