// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zvtest
{

class TempDir
{
  public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // Below another folder, such as /dev/shm for a test that must not wait for a disk.
    explicit TempDir(const std::filesystem::path& base)
    {
        std::random_device rd;
        for (;;)
        {
            m_path = base / ("zorvani-test-" + std::to_string(rd()));
            if (std::filesystem::create_directory(m_path))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

    // Writes a file below the folder (creating parent folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const
    {
        auto p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string Read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path m_path;
};

} // namespace zvtest
