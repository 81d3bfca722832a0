// The picture status bar: its labels, its layout and its pictures as drawn.
#include "window_fixture.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include "resources/status_drone.xpm"

#include <chrono>
#include <ostream>
#include <thread>

namespace
{

class StatusBar : public guitest::WindowFixture
{
  protected:
    PictureStatusBar* Bar() { return m_frame->m_statusBar; }
};

TEST_F(StatusBar, StartsWithNothingLoaded)
{
    EXPECT_EQ(Status(), (std::array<std::string, 3>{"None loaded", "unknown", "unknown"}));
    EXPECT_EQ(Bar()->GetFieldsCount(), 3);
    EXPECT_TRUE(Bar()->HasFlag(wxSTB_SIZEGRIP));
    for (wxStaticText* label : {Bar()->m_worldLabel, Bar()->m_droneLabel, Bar()->m_otherLabel})
    {
        EXPECT_EQ(label->GetParent(), Bar());
        EXPECT_TRUE(label->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
        EXPECT_TRUE(label->HasFlag(wxST_NO_AUTORESIZE));
    }
    // The native field texts are never set.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Bar()->GetStatusText(i).empty());
}

struct TextCase
{
    const char* name;
    const char* text;
    int field;
    std::array<std::string, 3> shown;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusText : public StatusBar, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(StatusText, GoesToItsFieldsLabelOnly)
{
    const TextCase& c = GetParam();
    const wxSize before = Bar()->m_worldLabel->GetSize();
    Bar()->SetStatusText(c.text, c.field);
    EXPECT_EQ(Status(), c.shown);
    // Each label's tooltip holds its whole text, for one its field cuts short.
    const std::array<wxStaticText*, 3> labels{Bar()->m_worldLabel, Bar()->m_droneLabel,
                                              Bar()->m_otherLabel};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(labels[i]->GetToolTipText().ToStdString(), c.shown[i]) << "field " << i;
    EXPECT_EQ(Bar()->m_worldLabel->GetSize(), before) << "a new text does not resize the label";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Bar()->GetStatusText(i).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusText,
    ::testing::Values(
        TextCase{"World",
                 "A much longer ship's name than before",
                 0,
                 {"A much longer ship's name than before", "unknown", "unknown"}},
        TextCase{"Drones", "12", 1, {"None loaded", "12", "unknown"}},
        TextCase{"Others", "3", 2, {"None loaded", "unknown", "3"}},
        TextCase{"EmptyChangesNothing", "", 0, {"None loaded", "unknown", "unknown"}},
        TextCase{"FieldThreeChangesNothing", "x", 3, {"None loaded", "unknown", "unknown"}},
        TextCase{"NegativeFieldChangesNothing", "x", -1, {"None loaded", "unknown", "unknown"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusBar, PicturesAreScaledToTwentyPixelsHigh)
{
    const wxStaticBitmap* pictures[] = {Bar()->m_worldPicture, Bar()->m_dronePicture,
                                        Bar()->m_otherPicture};
    const wxSize sizes[] = {{16, 20}, {35, 20}, {32, 20}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pictures[i]->GetParent(), Bar());
        EXPECT_EQ(pictures[i]->GetBitmap().GetSize(), sizes[i]) << i;
        EXPECT_EQ(pictures[i]->GetSize(), sizes[i]) << i;
    }
}

// Lets the X server and the toolkit settle the sizes after a change; the guard
// only stops a broken test.
template <typename Done> bool Settle(Done done)
{
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until;)
    {
        wxTheApp->Yield(true);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Field widths follow the window: a third, a third and the rest; each picture
// 2 pixels into its field, its label filling the field from 2 pixels after the
// picture to 5 before the field's end, centred in height. The bar lays itself
// out on its own size event.
TEST_F(StatusBar, LayoutFollowsTheWindowWidth)
{
    m_frame->Show();
    int previousFirst = 0;
    for (int width : {520, 937})
    {
        SCOPED_TRACE(width);
        m_frame->SetSize(width, 500);
        ASSERT_TRUE(Settle(
            [&]
            {
                const int w = m_frame->GetClientSize().GetWidth();
                return w > width - 40 && Bar()->GetSize().GetWidth() == w &&
                       Bar()->GetStatusWidth(0) == w / 3;
            }));
        const int w = m_frame->GetClientSize().GetWidth();
        EXPECT_EQ(Bar()->GetStatusWidth(0), w / 3);
        EXPECT_EQ(Bar()->GetStatusWidth(1), w / 3);
        EXPECT_EQ(Bar()->GetStatusWidth(2), -1);

        const wxStaticBitmap* pictures[] = {Bar()->m_worldPicture, Bar()->m_dronePicture,
                                            Bar()->m_otherPicture};
        const wxStaticText* labels[] = {Bar()->m_worldLabel, Bar()->m_droneLabel,
                                        Bar()->m_otherLabel};
        int fieldsEnd = 0;
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            wxRect field;
            ASSERT_TRUE(Bar()->GetFieldRect(i, field));
            fieldsEnd = field.GetRight();
            EXPECT_EQ(pictures[i]->GetPosition(), wxPoint(field.x + 2, field.y));
            const int p = pictures[i]->GetSize().GetWidth();
            const wxRect label = labels[i]->GetRect();
            EXPECT_EQ(label.width, field.width - p - 9);
            EXPECT_EQ(label.x, field.x + field.width - label.width - 5);
            EXPECT_EQ(label.x, field.x + 2 + p + 2);
            EXPECT_EQ(label.y, field.y + (field.height - label.height) / 2);
            EXPECT_GT(label.height, 0);
        }
        // The last field takes the rest of the bar.
        EXPECT_GT(fieldsEnd, w - 40);
        EXPECT_GT(Bar()->m_worldLabel->GetSize().GetWidth(), previousFirst);
        previousFirst = Bar()->m_worldLabel->GetSize().GetWidth();
    }
    m_frame->Hide();
}

// The labels are made before the pictures: a size event between the two must
// not reach the layout, which places both.
TEST_F(StatusBar, SizeEventBeforeThePicturesExistIsIgnored)
{
    wxStaticBitmap* pictures[] = {Bar()->m_worldPicture, Bar()->m_dronePicture,
                                  Bar()->m_otherPicture};
    const wxRect label = Bar()->m_worldLabel->GetRect();
    Bar()->m_worldPicture = Bar()->m_dronePicture = Bar()->m_otherPicture = nullptr;
    wxSizeEvent size(wxSize(900, 30));
    size.SetEventObject(Bar());
    Bar()->ProcessWindowEvent(size);
    Bar()->m_worldPicture = pictures[0];
    Bar()->m_dronePicture = pictures[1];
    Bar()->m_otherPicture = pictures[2];
    EXPECT_EQ(Bar()->m_worldLabel->GetRect(), label);
}

// Reads back what the screen shows of the bar.
wxImage Grab(wxWindow* window)
{
    window->Refresh();
    window->Update();
    for (int i = 0; i < 20 && wxTheApp->Pending(); ++i)
        wxTheApp->Dispatch();
    wxTheApp->Yield(true);
    const wxRect area = window->GetScreenRect();
    wxBitmap shot(area.width, area.height);
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

TEST_F(StatusBar, DronePicturesMagentaShowsTheBarBehindIt)
{
    m_frame->Show();
    m_frame->Raise();
    const wxImage bar = Grab(Bar());
    ASSERT_TRUE(bar.IsOk());

    // Where the picture is fully transparent after scaling: the source is
    // magenta over the whole of the scaled pixel.
    const wxImage source = wxBitmap(status_drone_xpm).ConvertToImage();
    const wxImage shown = Bar()->m_dronePicture->GetBitmap().ConvertToImage();
    ASSERT_TRUE(shown.HasAlpha() || shown.HasMask());
    const wxPoint at = Bar()->m_dronePicture->GetPosition();
    // The bar's own colour, taken just left of the picture in its field.
    const wxColour background(bar.GetRed(at.x - 1, at.y + 10), bar.GetGreen(at.x - 1, at.y + 10),
                              bar.GetBlue(at.x - 1, at.y + 10));
    int transparent = 0, opaque = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
        {
            const bool clear =
                shown.HasAlpha() ? shown.GetAlpha(x, y) == 0 : shown.IsTransparent(x, y);
            const wxColour drawn(bar.GetRed(at.x + x, at.y + y), bar.GetGreen(at.x + x, at.y + y),
                                 bar.GetBlue(at.x + x, at.y + y));
            if (clear)
            {
                ++transparent;
                EXPECT_EQ(drawn, background) << x << "," << y;
            }
            else if (shown.HasAlpha() && shown.GetAlpha(x, y) == 255)
            {
                ++opaque;
                EXPECT_NE(drawn, wxColour(255, 0, 255)) << x << "," << y;
            }
        }
    // Both kinds are there in numbers: the head and the background around it.
    EXPECT_GT(transparent, 100);
    EXPECT_GT(opaque, 200);
    // And the magenta of the source is what became transparent.
    EXPECT_EQ(source.GetRed(0, 0), 255);
    EXPECT_EQ(source.GetGreen(0, 0), 0);
    EXPECT_EQ(source.GetBlue(0, 0), 255);
    EXPECT_TRUE(shown.HasAlpha() ? shown.GetAlpha(0, 0) == 0 : shown.IsTransparent(0, 0));
    m_frame->Hide();
}

} // namespace
