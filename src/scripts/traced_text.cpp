#include "scripts/traced_text.h"

#include <algorithm>

namespace zv
{

TracedText::TracedText(const wxString& text, std::size_t file) : m_text(text)
{
    AddRun(0, Origin{file, 0});
}

TracedText::TracedText(wxString&& text, std::size_t file)
{
    m_text.swap(text);
    AddRun(0, Origin{file, 0});
}

TracedText TracedText::Added(const wxString& text)
{
    TracedText added;
    added.m_text = text;
    added.AddRun(0, Origin{});
    return added;
}

void TracedText::AddRun(std::size_t at, Origin origin)
{
    if (!m_runs.empty())
    {
        Run& last = m_runs.back();
        // A run that carries on where the last one stopped adds nothing.
        const bool continues =
            last.origin.file == origin.file &&
            (!origin.Known() || last.origin.offset + (at - last.at) == origin.offset);
        if (continues)
            return;
        if (last.at == at)
        {
            last.origin = origin;
            return;
        }
    }
    m_runs.push_back(Run{at, origin});
}

Origin TracedText::At(std::size_t i) const
{
    auto run = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                [](std::size_t index, const Run& r) { return index < r.at; });
    if (run == m_runs.begin())
        return Origin{};
    --run;
    Origin origin = run->origin;
    if (origin.Known())
        origin.offset += i - run->at;
    return origin;
}

Origin TracedText::FirstKnownFrom(std::size_t i) const
{
    if (i >= m_text.length())
        return Origin{};
    auto run = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                [](std::size_t index, const Run& r) { return index < r.at; });
    if (run != m_runs.begin())
    {
        const Run& here = *(run - 1);
        if (here.origin.Known())
            return Origin{here.origin.file, here.origin.offset + (i - here.at)};
    }
    for (; run != m_runs.end() && run->at < m_text.length(); ++run)
        if (run->origin.Known())
            return run->origin;
    return Origin{};
}

TracedText TracedText::Sub(std::size_t from, std::size_t count) const
{
    TracedText sub;
    sub.Append(*this, from, count);
    return sub;
}

void TracedText::Append(const TracedText& other, std::size_t from, std::size_t count)
{
    if (from >= other.m_text.length())
        return;
    count = std::min(count, other.m_text.length() - from);
    if (count == 0)
        return;
    const std::size_t base = m_text.length();
    m_text.append(other.m_text, from, count);
    AddRun(base, other.At(from));
    auto run = std::upper_bound(other.m_runs.begin(), other.m_runs.end(), from,
                                [](std::size_t index, const Run& r) { return index < r.at; });
    for (; run != other.m_runs.end() && run->at < from + count; ++run)
        AddRun(base + run->at - from, run->origin);
}

void TracedText::Append(const TracedText& other)
{
    const std::size_t base = m_text.length();
    m_text += other.m_text;
    for (const Run& r : other.m_runs)
        if (r.at < other.m_text.length())
            AddRun(base + r.at, r.origin);
}

void TracedText::Insert(std::size_t at, const TracedText& other)
{
    TracedText joined = Sub(0, at);
    joined.Append(other);
    joined.Append(Sub(at));
    *this = std::move(joined);
}

std::size_t SourceFiles::Add(const wxString& name, const wxString& text)
{
    File file;
    file.name = name;
    file.lineStarts.push_back(0);
    for (std::size_t i = text.find('\n'); i != wxString::npos; i = text.find('\n', i + 1))
        file.lineStarts.push_back(i + 1);
    m_files.push_back(std::move(file));
    return m_files.size() - 1;
}

Place SourceFiles::Locate(const Origin& origin) const
{
    Place place;
    if (!origin.Known() || origin.file >= m_files.size())
        return place;
    const File& file = m_files[origin.file];
    place.file = file.name;
    // The last line start at or before the offset.
    const auto next =
        std::upper_bound(file.lineStarts.begin(), file.lineStarts.end(), origin.offset);
    place.line = static_cast<std::size_t>(next - file.lineStarts.begin());
    place.column = origin.offset - *(next - 1) + 1;
    return place;
}

} // namespace zv
