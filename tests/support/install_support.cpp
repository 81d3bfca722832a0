#include "support/install_support.h"
#include "install/game_directories.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

namespace zvtest
{

std::string Le32(std::int32_t v)
{
    std::uint32_t u = static_cast<std::uint32_t>(v);
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return b;
}

std::string ScriptSectionImage(const std::vector<ListScript>& scripts)
{
    std::string out = Le32(static_cast<std::int32_t>(scripts.size()));
    for (const ListScript& s : scripts)
    {
        out += Le32(static_cast<std::int32_t>(s.name.size())) + s.name + Le32(s.stamp);
        out += Le32(static_cast<std::int32_t>(s.worlds.size()));
        for (const std::string& w : s.worlds)
            out += Le32(static_cast<std::int32_t>(w.size())) + w;
    }
    return out;
}

std::string ListImage(const std::vector<ListData>& data, const std::vector<ListScript>& scripts)
{
    std::string dataSection = Le32(static_cast<std::int32_t>(data.size()));
    for (const ListData& d : data)
        dataSection +=
            Le32(static_cast<std::int32_t>(d.name.size())) + d.name + Le32(d.stamp) + Le32(0);
    return Le32(4) + Le32(static_cast<std::int32_t>(dataSection.size())) + dataSection +
           ScriptSectionImage(scripts);
}

TreeImage ImageOf(const std::filesystem::path& root)
{
    TreeImage image;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        std::string name = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory())
            image[name + "/"] = std::string();
        else
            image[name] = TempDir::Read(entry.path());
    }
    return image;
}

InstallFixture::InstallFixture()
{
    std::filesystem::create_directories(m_dir.path() / "client" / "files");
    for (int i = 0; i < GameFolderCount; ++i)
        std::filesystem::create_directories(m_dir.path() / "game" /
                                            GameDirectories::DefaultName(GameFolder(i)));
    g_programDir = wxString((m_dir.path() / "client").string());
    g_gameDir = wxString((m_dir.path() / "game").string());
}

InstallFixture::~InstallFixture()
{
    g_programDir.clear();
    g_gameDir.clear();
}

void InstallFixture::AddSource(const std::string& name, const std::string& bytes,
                               std::int32_t stamp)
{
    std::filesystem::path p = m_dir.Write("client/files/" + name, bytes);
    const wxDateTime when(static_cast<time_t>(stamp));
    wxFileName(p.string()).SetTimes(&when, &when, nullptr);
}

void InstallFixture::WriteList(const std::string& bytes)
{
    m_dir.Write("client/filelist.hxl", bytes);
}

std::string InstallFixture::ReadList() const
{
    return TempDir::Read(m_dir.path() / "client" / "filelist.hxl");
}

bool InstallFixture::ListExists() const
{
    return std::filesystem::exists(m_dir.path() / "client" / "filelist.hxl");
}

bool InstallFixture::TempExists() const
{
    return std::filesystem::exists(m_dir.path() / "client" / "filelist.tmp");
}

std::vector<std::string> InstallFixture::Listing() const
{
    std::vector<std::string> names;
    wxDir dir(wxString((m_dir.path() / "client" / "files").string()));
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = dir.GetNext(&name))
        names.push_back(name.ToStdString());
    return names;
}

} // namespace zvtest
