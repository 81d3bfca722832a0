#include "app/drone_list_ctrl.h"

DroneListCtrl::DroneListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_VIRTUAL)
{
}

void DroneListCtrl::ShowRows(std::vector<DroneRow> rows)
{
    m_rows = std::move(rows);
    SetItemCount(static_cast<long>(m_rows.size()));
    Refresh();
}

void DroneListCtrl::Clear()
{
    DeleteAllItems();
    m_rows.clear();
}

wxString DroneListCtrl::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= m_rows.size())
        return wxString();
    const DroneRow& row = m_rows[static_cast<std::size_t>(item)];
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
