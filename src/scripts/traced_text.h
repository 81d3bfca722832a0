// Texts cut from COS files that remember where each character stood, so that a
// failed request or a finding can name the file, line and column an author sees.
#pragma once

#include <wx/debug.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace zv
{

// Where a character came from: a file (an index the caller gives out) and its
// byte offset there. Characters the client adds have no file.
struct Origin
{
    static constexpr std::size_t kNoFile = static_cast<std::size_t>(-1);
    std::size_t file = kNoFile;
    std::size_t offset = 0;

    bool Known() const { return file != kNoFile; }
};

// A wxString of bytes (see platform/text_bytes.h) with the origin of every
// character, kept as runs of characters that stood side by side in one file.
class TracedText
{
  public:
    TracedText() = default;
    TracedText(const TracedText&) = default;
    TracedText& operator=(const TracedText&) = default;
    // wxString has no move of its own, so a text handed over (a part returned, a
    // request put into a list, a list growing) would be copied whole: swapped instead.
    TracedText(TracedText&& other) noexcept { Swap(other); }
    TracedText& operator=(TracedText&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    void Swap(TracedText& other) noexcept
    {
        m_text.swap(other.m_text);
        m_runs.swap(other.m_runs);
    }
    // The text of one file: character i stood at offset i.
    TracedText(const wxString& text, std::size_t file);
    // The same, taking the text over (text is left empty): a file's text is
    // not copied once more.
    TracedText(wxString&& text, std::size_t file);
    // Text of the client's own, with no origin.
    static TracedText Added(const wxString& text);

    const wxString& Text() const { return m_text; }
    std::size_t Length() const { return m_text.length(); }
    bool Empty() const { return m_text.empty(); }
    Origin At(std::size_t i) const;
    // The origin of the first character at or after i that has one.
    Origin FirstKnownFrom(std::size_t i) const;

    TracedText Sub(std::size_t from, std::size_t count = wxString::npos) const;
    void Append(const TracedText& other);
    // Room for length characters, so appends up to it do not move the text.
    void Reserve(std::size_t length) { m_text.reserve(length); }
    // Appends other.Sub(from, count) without building it first.
    void Append(const TracedText& other, std::size_t from, std::size_t count);
    void Insert(std::size_t at, const TracedText& other);

    // Edits the characters in place (line joining); the edit must not change
    // their number, so that every character keeps its origin.
    template <class Edit> void EditInPlace(Edit edit)
    {
        const std::size_t length = m_text.length();
        edit(m_text);
        wxASSERT(m_text.length() == length);
        (void)length;
    }

  private:
    // Characters from `at` up to the next run's `at` came from consecutive
    // bytes starting at `origin` (or all have none).
    struct Run
    {
        std::size_t at;
        Origin origin;
    };
    void AddRun(std::size_t at, Origin origin);

    wxString m_text;
    std::vector<Run> m_runs;
};

// A place in a file as an editor counts it: lines end at "\n", lines and
// columns count from 1, columns in bytes.
struct Place
{
    wxString file;
    std::size_t line = 0;
    std::size_t column = 0;
};

// The files traced texts came from, by index: their names and where their
// lines start, enough to turn an origin into a place.
class SourceFiles
{
  public:
    // Adds a file with its whole text as read; returns its index.
    std::size_t Add(const wxString& name, const wxString& text);
    std::size_t Count() const { return m_files.size(); }
    const wxString& Name(std::size_t file) const { return m_files.at(file).name; }
    Place Locate(const Origin& origin) const;

  private:
    struct File
    {
        wxString name;
        std::vector<std::size_t> lineStarts;
    };
    std::vector<File> m_files;
};

} // namespace zv
