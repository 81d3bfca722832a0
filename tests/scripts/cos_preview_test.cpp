#include "platform/text_bytes.h"
#include "scripts/cos_preview.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace
{

using std::string;

// Reads a JSON string value back into bytes: each code point must be one byte.
string CodePointsToBytes(const string& utf8)
{
    string bytes;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0;
        if (lead < 0x80)
        {
            cp = lead;
            i += 1;
        }
        else
        {
            EXPECT_EQ(lead & 0xE0, 0xC0) << "code point above 255 at " << i;
            cp = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
        }
        EXPECT_LT(cp, 256u);
        bytes += static_cast<char>(cp);
    }
    return bytes;
}

string AllBytesButNul()
{
    string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST(CosPreviewJson, EveryByteSurvivesTheRoundTrip)
{
    zv::CosPreview preview;
    preview.file = "dir/a \"b\".cos";
    preview.install = zv::FromBytes(AllBytesButNul());
    preview.event = zv::FromBytes("scrp 1 2 3 4 outs \"a\\\"b\"\r\n endm");
    preview.remove = zv::FromBytes("\x7f\x80\xff");
    preview.requests.Add(zv::FromBytes("scrp 1 2 3 4\n outs \"a\\\"b\"\r\n "));
    preview.requests.Add(wxString());

    const string line = zv::FormatPreviewJson(preview);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one object per line";

    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j.at("file").get<string>(), "dir/a \"b\".cos");
    EXPECT_EQ(CodePointsToBytes(j.at("install").get<string>()), AllBytesButNul());
    EXPECT_EQ(CodePointsToBytes(j.at("event").get<string>()), zv::ToBytes(preview.event));
    EXPECT_EQ(CodePointsToBytes(j.at("remove").get<string>()), "\x7f\x80\xff");
    ASSERT_EQ(j.at("requests").size(), 2u);
    EXPECT_EQ(CodePointsToBytes(j.at("requests")[0].get<string>()),
              zv::ToBytes(preview.requests[0]));
    EXPECT_EQ(j.at("requests")[1].get<string>(), "");
}

TEST(CosPreviewJson, QuoteWritesUtf8AndEscapes)
{
    wxString text = "a\"\\/\t";
    text += wxUniChar(0x01);
    text += wxUniChar(0xE9);
    text += wxUniChar(0x20AC);
    EXPECT_EQ(zv::JsonQuote(text), "\"a\\\"\\\\/\\t\\u0001\xC3\xA9\xE2\x82\xAC\"");
}

TEST(CosPreviewText, LabelsGiveByteCountsAndContentIsRaw)
{
    const zv::CosPreview preview = zv::PreviewCosText(
        "x.cos",
        zv::FromBytes("iscr inst endm scrp 1 2 3 4 outs \"\xE9\r\n\" endm rscr kill endm"));
    EXPECT_EQ(zv::FormatPreviewText(preview),
              "file: x.cos\n"
              "install part, 6 bytes:\n inst \n"
              "event part, 28 bytes:\nscrp 1 2 3 4 outs \"\xE9\r\n\" endm\n"
              "remove part, 6 bytes:\n kill \n"
              "script-install requests: 1\n"
              "request 1, 25 bytes:\nscrp 1 2 3 4\n outs \"\xE9\r\n\" \n");
}

// Runs the built tool in the temporary folder and keeps what it wrote.
class CosPreviewTool : public testing::Test
{
  protected:
    void SetUp() override
    {
#ifndef ZV_COS_PREVIEW_PATH
        GTEST_SKIP() << "cos-preview is not built";
#endif
    }

    int Run(const std::vector<string>& args)
    {
#ifdef ZV_COS_PREVIEW_PATH
        zvtest::ChildOptions options;
        options.args = {ZV_COS_PREVIEW_PATH};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.workingDirectory = m_dir.str();
        zvtest::ChildProcess tool;
        if (!tool.Start(options))
            return -1;
        const int status = tool.Wait();
        m_out = tool.Output();
        m_err = tool.Errors();
        return status;
#else
        (void)args;
        return -1;
#endif
    }

    string File(const string& name, const string& bytes)
    {
        return m_dir.Write(name, bytes).string();
    }

    zvtest::TempDir m_dir;
    string m_out;
    string m_err;
};

const char kFirst[] = "inst\r\nscrp 1 2 3 4\r\n outs \"\xE9\"\r\nendm\r\nrscr kill endm\r\n";
const char kSecond[] = "* only an install part\r\nsetv va00 1\r\n";

TEST_F(CosPreviewTool, TextModeShowsFilesInOrder)
{
    const string a = File("a.cos", kFirst);
    const string b = File("b.cos", kSecond);
    ASSERT_EQ(Run({a, b}), 0);
    EXPECT_EQ(m_out, zv::FormatPreviewText(zv::PreviewCosText(a, zv::FromBytes(kFirst))) + "\n" +
                         zv::FormatPreviewText(zv::PreviewCosText(b, zv::FromBytes(kSecond))));
    EXPECT_EQ(m_err, "");
}

TEST_F(CosPreviewTool, UnreadableFileGivesStatusTwoAndTheOthersAreShown)
{
    const string a = File("a.cos", kFirst);
    const string b = File("b.cos", kSecond);
    const string missing = (m_dir.path() / "missing.cos").string();
    ASSERT_EQ(Run({"--json", a, missing, b}), 2);

    std::istringstream lines(m_out);
    std::vector<nlohmann::json> objects;
    for (string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].at("file"), a);
    EXPECT_EQ(objects[0].at("requests").size(), 1u);
    EXPECT_EQ(objects[1].at("file"), b);
    EXPECT_EQ(objects[1].at("install"), "setv va00 1");

    EXPECT_EQ(std::count(m_err.begin(), m_err.end(), '\n'), 1) << m_err;
    EXPECT_NE(m_err.find(missing), string::npos) << m_err;
}

TEST_F(CosPreviewTool, WrongArgumentsGiveStatusTwo)
{
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(m_out, "");
    const string file = File("a.cos", kFirst);
    // The line names the word as written, a letter for a short option.
    for (const char* wrong : {"--jsn", "--json=yes", "-x"})
    {
        EXPECT_EQ(Run({wrong, file}), 2) << wrong;
        EXPECT_EQ(m_out, "");
        EXPECT_EQ(m_err.rfind("cos-preview: unknown option '" + string(wrong) + "'", 0), 0u)
            << m_err;
        EXPECT_NE(m_err.find("\nusage: "), string::npos) << m_err;
    }
}

TEST_F(CosPreviewTool, HelpOnStandardOutputAndOptionsAfterTheFiles)
{
    for (const char* help : {"--help", "-h"})
    {
        ASSERT_EQ(Run({help}), 0) << help;
        EXPECT_EQ(m_out.rfind("usage: cos-preview [--check] [--json] FILE...\n", 0), 0u) << m_out;
        EXPECT_EQ(m_err, "");
    }
    const string a = File("a.cos", kFirst);
    ASSERT_EQ(Run({a, "--json"}), 0);
    EXPECT_EQ(m_out, zv::FormatPreviewJson(zv::PreviewCosText(a, zv::FromBytes(kFirst))));
}

// One add-on: a script that never reaches "endm" in the first file, and a file
// that cannot be read among them.
TEST_F(CosPreviewTool, CheckExitStatusFollowsTheFindings)
{
    const string clean = File("clean.cos", kFirst);
    const string broken = File("broken.cos", "\r\nscrp 1 2 3 5 stop\r\n");
    const string missing = (m_dir.path() / "missing.cos").string();

    EXPECT_EQ(Run({"--check", clean}), 0);
    EXPECT_EQ(m_out, "");

    const string line = broken + ":2:1: warning: event script never reaches \"endm\": the client "
                                 "does not send it [no-endm]\n";
    EXPECT_EQ(Run({"--check", broken, clean}), 1);
    EXPECT_EQ(m_out, line);
    EXPECT_EQ(m_err, "");

    // An unreadable file outranks the findings, which are still shown.
    EXPECT_EQ(Run({"--check", missing, broken}), 2);
    EXPECT_EQ(m_out, line);
    EXPECT_NE(m_err.find(missing), string::npos) << m_err;

    ASSERT_EQ(Run({"--json", "--check", broken}), 1);
    ASSERT_EQ(m_out.find('\n'), m_out.size() - 1) << "one object per line";
    const nlohmann::json j = nlohmann::json::parse(m_out);
    EXPECT_EQ(j,
              (nlohmann::json{{"file", broken},
                              {"line", 2},
                              {"column", 1},
                              {"code", "no-endm"},
                              {"text", "event script never reaches \"endm\": the client does not "
                                       "send it"}}));
}

TEST_F(CosPreviewTool, DoubleDashEndsOptions)
{
    File("--json", kSecond);
    ASSERT_EQ(Run({"--", "--json"}), 0);
    EXPECT_NE(m_out.find("install part, 11 bytes:\nsetv va00 1\n"), string::npos) << m_out;
}

} // namespace
