#include "app/copy_progress.h"

#include <algorithm>

CopyProgress::CopyProgress(wxWindow* parent, long delayMs) : m_parent(parent), m_delayMs(delayMs) {}

CopyProgress::~CopyProgress() = default;

wxString CopyProgress::Line(size_t index, size_t count, const wxString& name)
{
    return wxString::Format("Copying file %zu of %zu:\n", index, count) + name;
}

void CopyProgress::Copying(size_t index, size_t count, const wxString& name)
{
    if (!m_dialog && m_watch.Time() < m_delayMs)
        return;
    const int maximum = static_cast<int>(std::max<size_t>(count, 1));
    const int done = static_cast<int>(std::min(index - 1, count));
    if (!m_dialog)
    {
        // Room for a long name: the dialog does not grow once it is shown.
        m_dialog = std::make_unique<wxProgressDialog>(
            "Installing files", Line(index, count, name + wxString(' ', 40)), maximum, m_parent,
            wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
    }
    m_dialog->Update(done, Line(index, count, name));
}
