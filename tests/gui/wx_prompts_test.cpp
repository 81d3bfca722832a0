// The client's message boxes on the real dialog class: the icon the user sees and
// the answer the caller gets, whatever the user closed the box with.
#include "app/wx_prompts.h"
#include "dialog_expectations.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

struct BoxCase
{
    const char* label;
    long style;     // as the caller passes it
    long icon;      // what the box shows
    int userAnswer; // what the dialog returns
    int answer;     // what the caller gets
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.label;
}

class WxPromptsBox : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(WxPromptsBox, ShowsTheGivenIconAndAnswers)
{
    const BoxCase& c = GetParam();
    const long buttons = c.style & (wxOK | wxCANCEL | wxYES_NO | wxCENTRE);
    zvtest::ExpectBox box({"Caption", "Text", buttons, c.icon, c.userAnswer});
    zvtest::GtestModalHook hook;
    hook.AddExpectation(box);
    EXPECT_EQ(AppPrompts().Message(nullptr, "Caption", "Text", c.style), c.answer);
    hook.CheckUnmetExpectations();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WxPromptsBox,
    ::testing::Values(
        // wxWidgets would show the information icon here.
        BoxCase{"OkWithoutIconShowsNone", wxOK | wxCENTRE, wxICON_NONE, wxID_OK, wxID_OK},
        // ... and a question mark here.
        BoxCase{"YesNoWithoutIconShowsNone", wxYES_NO | wxCENTRE, wxICON_NONE, wxID_NO, wxID_NO},
        BoxCase{"ErrorIconKept", wxOK | wxICON_ERROR | wxCENTRE, wxICON_ERROR, wxID_OK, wxID_OK},
        BoxCase{"ExclamationIconKept", wxOK | wxICON_EXCLAMATION | wxCENTRE, wxICON_WARNING,
                wxID_OK, wxID_OK},
        BoxCase{"InformationIconKept", wxOK | wxICON_INFORMATION | wxCENTRE, wxICON_INFORMATION,
                wxID_OK, wxID_OK},
        BoxCase{"QuestionIconKept", wxYES_NO | wxICON_QUESTION | wxCENTRE, wxICON_QUESTION,
                wxID_YES, wxID_YES},
        // Esc or the close button: a box with only OK can only be acknowledged.
        BoxCase{"OkOnlyClosedCountsAsOk", wxOK | wxCENTRE, wxICON_NONE, wxID_CANCEL, wxID_OK},
        BoxCase{"OkOnlyWithIconClosedCountsAsOk", wxOK | wxICON_ERROR, wxICON_ERROR, wxID_CANCEL,
                wxID_OK},
        // Closing a Yes/No box is No: a caller that acts on anything but No must not
        // take Esc for Yes.
        BoxCase{"YesNoClosedCountsAsNo", wxYES_NO | wxICON_QUESTION, wxICON_QUESTION, wxID_CANCEL,
                wxID_NO},
        BoxCase{"YesNoWithoutIconClosedCountsAsNo", wxYES_NO | wxCENTRE, wxICON_NONE, wxID_CANCEL,
                wxID_NO},
        // Where there is a Cancel button, closing is Cancel.
        BoxCase{"OkCancelClosedStaysCancel", wxOK | wxCANCEL, wxICON_NONE, wxID_CANCEL,
                wxID_CANCEL}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.label); });

} // namespace
