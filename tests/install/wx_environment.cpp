// For test programs without a window: wxWidgets must be initialised once, or log
// lines are held back as if they came from another thread. (The window's tests
// start the library themselves.)
#include <gtest/gtest.h>
#include <wx/init.h>

namespace
{

class WxEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};

::testing::Environment* const g_wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace
