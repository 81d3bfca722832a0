#include "app/drone_list_ctrl.h"

#include "game/drone_table.h"

DroneListCtrl::DroneListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_VIRTUAL)
{
}

void DroneListCtrl::ShowTable(const wxArrayString& table)
{
    m_table = &table;
    SetItemCount(static_cast<long>(DroneRowCount(table)));
    Refresh();
}

void DroneListCtrl::Clear()
{
    DeleteAllItems();
    m_table = nullptr;
}

wxString DroneListCtrl::OnGetItemText(long item, long column) const
{
    if (!m_table || item < 0 || static_cast<std::size_t>(item) >= DroneRowCount(*m_table))
        return wxString();
    const DroneRow row = DisplayRow(*m_table, static_cast<std::size_t>(item));
    switch (column)
    {
    case 0:
        return row.label;
    case 1:
        return row.age;
    case 2:
        return row.assimilatedAge;
    case 3:
        return row.status;
    default:
        return wxString();
    }
}
