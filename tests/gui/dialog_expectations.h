// Modal dialogs answered and checked on the real wxWidgets classes, through the
// library's wxTEST_DIALOG hook: nothing is shown, everything the user would see
// is checked.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace zvtest
{

// Failures of the dialog hook become test failures instead of library asserts.
class GtestModalHook : public wxTestingModalHook
{
  protected:
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg; }
};

// What one message box must look like, and how it is answered.
struct ExpectedBox
{
    wxString caption;
    wxString text;
    long buttons;         // wxOK, wxYES_NO, wxCANCEL and wxCENTRE as given
    long icon;            // the icon the box shows: wxICON_NONE, wxICON_ERROR, ...
    int answer = wxID_OK; // what the user does; wxID_CANCEL for Esc or the close button
    bool loggingOff = false;
    // Checks of the rest of the client while the box is on the screen.
    std::function<void()> whileShown = nullptr;
};

class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox>
{
  public:
    explicit ExpectBox(const ExpectedBox& expected) : m_expected(expected) {}

  protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetCaption(), m_expected.caption);
        EXPECT_EQ(box->GetMessage(), m_expected.text);
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxCENTRE),
                  m_expected.buttons);
        // The icon after the library's own choice, not only the flags passed in.
        EXPECT_EQ(box->GetEffectiveIcon(), m_expected.icon) << m_expected.caption;
        if (m_expected.loggingOff)
        {
            EXPECT_FALSE(wxLog::IsEnabled()) << "logging on while a box is shown";
        }
        if (m_expected.whileShown)
            m_expected.whileShown();
        return m_expected.answer;
    }

  private:
    ExpectedBox m_expected;
};

} // namespace zvtest
