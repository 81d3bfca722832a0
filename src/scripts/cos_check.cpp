/*
 * Compares what an author wrote in a set of script files with what the client cuts out of them and
 * sends, and lists the places where the two differ. Each file is read twice: once line by line,
 * which gives a lexeme for each character, and once through the client's own cutting, which gives
 * install, event and remove parts. Each character of those parts can be traced to its place in a
 * file. The checks search the cut text for keywords, then look up the lexeme at the traced place
 * to see whether the author meant a keyword there. Install and remove parts are joined over all
 * files before they are checked as requests, while event scripts are checked one by one. Findings
 * are collected as they turn up, then sorted by place and freed of repeats at the end.
 */
#include "scripts/cos_check.h"

#include "platform/shared_block.h"
#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"
#include "scripts/marks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <tuple>

namespace zv
{

namespace
{

// The carriage return counts as blank here, so a "\r" before a line end is not taken as the last
// letter of a word.
bool IsBlank(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return v == ' ' || v == '\t' || v == '\n' || v == '\v' || v == '\f' || v == '\r';
}

wxString Quoted(const wxString& text)
{
    return "\"" + text + "\"";
}

wxString Number(std::size_t n)
{
    return wxString::Format("%lu", static_cast<unsigned long>(n));
}

// How the game reads a stretch of text: words, string literals ("..." with
// backslash escapes) and comments, which run from a "*" at the start of a word
// to the end of the line.
struct Token
{
    enum class Kind
    {
        Word,
        String,
        Comment
    };
    Kind kind;
    std::size_t begin;
    std::size_t end;
};

// Tokens of text from `from` up to `to`. A string or comment also ends at a line
// end when stopAtLineEnd: an author's file is read line by line.
std::vector<Token> Tokenize(const wxString& text, std::size_t from, std::size_t to,
                            bool stopAtLineEnd)
{
    // Tokens come out in text order, do not overlap, and leave out blanks; begin is inclusive and
    // end exclusive. What lies between two tokens is therefore blank, which ReadAsAuthor relies on
    // when it fills in only the tokens.
    std::vector<Token> tokens;
    std::size_t p = from;
    while (p < to)
    {
        const wxUniChar c = text[p];
        if (IsBlank(c))
        {
            ++p;
            continue;
        }
        const std::size_t begin = p;
        // This test is reached only where a token starts, because a word runs on to the next
        // blank: in "a*b" the star is part of the word, while in "a *b" it opens a comment. The
        // line break itself stays outside the comment.
        if (c == '*')
        {
            while (p < to && text[p] != '\n')
                ++p;
            tokens.push_back({Token::Kind::Comment, begin, p});
            continue;
        }
        if (c == '"')
        {
            ++p;
            while (p < to && !(stopAtLineEnd && text[p] == '\n'))
            {
                const wxUniChar s = text[p];
                // An escape skips two characters, so an escaped quote does not close the string.
                // If the backslash is the last character before the end, p goes one past it, and
                // the std::min below brings it back into range.
                if (s == '\\')
                    p += 2;
                else if (s == '"')
                {
                    ++p;
                    break;
                }
                else
                    ++p;
            }
            p = std::min(p, to);
            tokens.push_back({Token::Kind::String, begin, p});
            continue;
        }
        // A quote inside a word does not open a string: ab"c d" gives the words ab"c and d". After
        // a closing quote, though, the next token may start with no blank between.
        while (p < to && !IsBlank(text[p]))
            ++p;
        tokens.push_back({Token::Kind::Word, begin, p});
    }
    return tokens;
}

// What each byte of a file is to its author and to the game: blank, part of a
// word, of a string or of a comment. Lines whose first non-blank byte is "*"
// are comments whole; the client drops those before it cuts.
enum class Lexeme : unsigned char
{
    Blank,
    Word,
    String,
    Comment
};

// Gives one lexeme per character, indexed by offset in the text, so an Origin's offset can be used
// as an index directly. Because every line is tokenized by itself, an unclosed quote marks only
// the rest of its own line as string. Example: in say "hi" * x, three entries are Word, four are
// String, the last three are Comment, and the gaps stay Blank.
std::vector<Lexeme> ReadAsAuthor(const wxString& text)
{
    std::vector<Lexeme> lexemes(text.length(), Lexeme::Blank);
    std::size_t lineStart = 0;
    while (lineStart < text.length())
    {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == wxString::npos)
            lineEnd = text.length();
        for (const Token& t : Tokenize(text, lineStart, lineEnd, true))
        {
            const Lexeme l = t.kind == Token::Kind::Word     ? Lexeme::Word
                             : t.kind == Token::Kind::String ? Lexeme::String
                                                             : Lexeme::Comment;
            std::fill(lexemes.begin() + t.begin, lexemes.begin() + t.end, l);
        }
        lineStart = lineEnd + 1;
    }
    return lexemes;
}

// Event script headers as the game reads them: "scrp" and four whole numbers
// from 0 to 2147483647, each after blanks, a blank or the end after the last.
struct Header
{
    std::size_t length = 0; // 0: no such header
    std::array<std::int64_t, 4> key{};
};

// The caller passes the position of a "scrp", whose four letters are skipped unread. Only spaces
// and tabs separate the numbers, so a line break inside the header makes it no header. For "scrp 2
// 13 5 9" the key is {2, 13, 5, 9} and the length 13, which is the index of the character right
// after the last digit.
Header ReadHeader(const wxString& text, std::size_t at)
{
    Header header;
    std::size_t p = at + 4;
    const std::size_t n = text.length();
    for (std::int64_t& number : header.key)
    {
        const std::size_t blanks = p;
        while (p < n && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        const std::size_t digits = p;
        std::int64_t value = 0;
        // The bound is tested before each digit, so value stops growing once it passes INT32_MAX
        // and cannot overflow 64 bits. 2147483647 is accepted; 2147483648 leaves the loop too
        // large and is refused below.
        while (p < n && text[p] >= '0' && text[p] <= '9' && value <= INT32_MAX)
            value = value * 10 + (text[p++].GetValue() - '0');
        // The three cases are no blank before the number, no digit after the blanks, and a number
        // out of range. An empty Header has length 0, which callers read as "no header".
        if (p == blanks || p == digits || value > INT32_MAX)
            return Header{};
        number = value;
    }
    if (p < n && text[p] != ' ' && text[p] != '\t')
        return Header{};
    header.length = p - at;
    return header;
}

// "scrp" and the four words after it, for a message about a header.
wxString HeaderWords(const wxString& text, std::size_t at, std::size_t end)
{
    // The "scrp" itself is the first of the five words. The caller's end keeps the quote from
    // running into the "endm", and the cap of 40 characters keeps a long run of letters from
    // flooding the message.
    std::size_t p = at;
    for (int words = 0; words < 5 && p < end; ++words)
    {
        while (p < end && IsBlank(text[p]))
            ++p;
        while (p < end && !IsBlank(text[p]))
            ++p;
    }
    return text.substr(at, std::min<std::size_t>(p - at, 40));
}

std::size_t FirstNonBlank(const wxString& text, std::size_t from, std::size_t to)
{
    while (from < to && IsBlank(text[from]))
        ++from;
    return from;
}

// The blocks the game needs closed within one request.
int OpenerKind(const wxString& word)
{
    // Expects a word already in small letters. The numbers returned here and by CloserKind are the
    // same kinds and also index kClosers and kOpeners, so a new block type has to be added to all
    // four in the same position.
    if (word == "doif")
        return 0;
    if (word == "reps")
        return 1;
    if (word == "enum" || word == "esee" || word == "etch" || word == "epas" || word == "econ")
        return 2;
    if (word == "loop")
        return 3;
    if (word == "subr")
        return 4;
    return -1;
}

int CloserKind(const wxString& word)
{
    if (word == "endi")
        return 0;
    if (word == "repe")
        return 1;
    if (word == "next")
        return 2;
    if (word == "untl" || word == "ever")
        return 3;
    if (word == "retn")
        return 4;
    return -1;
}

// Indexed by the kind of an opener left open, to name what would have closed it; kOpeners below
// serves the opposite case, a closer with nothing to close.
const char* const kClosers[] = {"\"endi\"", "\"repe\"", "\"next\"", "\"untl\" or \"ever\"",
                                "\"retn\""};
const char* const kOpeners[] = {"\"doif\"", "\"reps\"",
                                "\"enum\", \"esee\", \"etch\", \"epas\" or \"econ\"", "\"loop\"",
                                "\"subr\""};

// Holds the state of one check. The constructor reads and cuts the files; Run does the checks. Run
// is meant for one call: findings and noted scripts are not reset, so a second call would report
// every script as a duplicate.
class Checker
{
  public:
    explicit Checker(const std::vector<CosSource>& files)
    {
        for (const CosSource& source : files)
        {
            // The text ends at its first NUL character. It is shortened before anything else sees
            // it, so that the registered source, the lexemes and the cut parts all count offsets
            // in the same text.
            wxString text = source.text;
            const std::size_t nul = text.find(wxUniChar(0));
            if (nul != wxString::npos)
                text.erase(nul);
            File file;
            file.index = m_sources.Add(source.name, text);
            file.lexemes = ReadAsAuthor(text);
            file.parts = SplitCosText(TracedText(text, file.index));
            m_files.push_back(std::move(file));
        }
    }

    std::vector<CosFinding> Run()
    {
        // The install and remove parts of all files are joined, because they are checked as single
        // requests. A "doif" opened in one file's install part and closed in the next file's is
        // therefore balanced. The blanks added between files are the client's text and belong to
        // no file.
        TracedText install;
        TracedText removal;
        for (const File& file : m_files)
        {
            CheckFraming(file);
            CheckRemoveBeforeScripts(file);
            CheckKeywordCase(file);
            CheckEventPart(file);
            CheckRemovePart(file);
            install.Append(file.parts.install);
            install.Append(TracedText::Added(" "));
            removal.Append(file.parts.remove);
            removal.Append(TracedText::Added(" "));
        }
        // The mark the client appends counts towards the length of the removal request, and a
        // comment left open at the end of the last remove part would swallow it.
        removal.Append(TracedText::Added(FromBytes(caos::kClearedMark)));
        CheckRequest(install, "the install text");
        CheckRequest(removal, "the removal text");

        // The checks run by kind, not by position, so findings are put in file and offset order
        // here. That also brings findings with the same place and code next to each other, which
        // lets the loop below drop repeats by looking only one entry back.
        std::sort(m_findings.begin(), m_findings.end(),
                  [](const Found& a, const Found& b)
                  {
                      return std::tie(a.origin.file, a.origin.offset, a.finding.code) <
                             std::tie(b.origin.file, b.origin.offset, b.finding.code);
                  });
        std::vector<CosFinding> out;
        for (std::size_t i = 0; i < m_findings.size(); ++i)
        {
            const Found& f = m_findings[i];
            if (i > 0 && f.origin.file == m_findings[i - 1].origin.file &&
                f.origin.offset == m_findings[i - 1].origin.offset &&
                f.finding.code == m_findings[i - 1].finding.code)
                continue;
            out.push_back(f.finding);
        }
        return out;
    }

  private:
    struct File
    {
        std::size_t index = 0;
        std::vector<Lexeme> lexemes;
        CosParts parts;
    };
    struct Found
    {
        Origin origin;
        CosFinding finding;
    };

    // Text added by the client has no origin, and a finding there would point at nothing the
    // author can change, so it is dropped. Callers may thus pass any origin without checking it
    // first.
    void Report(const Origin& origin, const char* code, const wxString& text)
    {
        if (!origin.Known())
            return;
        Found f;
        f.origin = origin;
        f.finding.place = m_sources.Locate(origin);
        f.finding.offset = origin.offset;
        f.finding.code = code;
        f.finding.text = text;
        m_findings.push_back(std::move(f));
    }

    // Names a place as seen from another: only the line when both are in the same file, otherwise
    // file, line and column.
    wxString Where(const Origin& origin, const Origin& from) const
    {
        const Place place = m_sources.Locate(origin);
        if (origin.file == from.file)
            return "line " + Number(place.line);
        return place.file + ":" + Number(place.line) + ":" + Number(place.column);
    }

    // Null when the keyword the cutting found at `at` is a word of its own for
    // the game; otherwise where it really stands.
    const char* Hidden(const File& file, const TracedText& text, std::size_t at) const
    {
        const Origin o = text.At(at);
        if (!o.Known())
            return nullptr;
        // The four letters must also be neighbours in the file. If the cut removed a character
        // between them, the client sees a keyword where the author's text has two pieces. Passing
        // this loop also makes o.offset up to o.offset + 3 valid indexes for the lexemes read
        // next.
        for (std::size_t k = 1; k < 4; ++k)
        {
            const Origin next = text.At(at + k);
            if (next.file != o.file || next.offset != o.offset + k)
                return "split by a carriage return";
        }
        const auto& lex = file.lexemes;
        for (std::size_t k = 0; k < 4; ++k)
        {
            if (lex[o.offset + k] == Lexeme::String)
                return "inside a string";
            if (lex[o.offset + k] == Lexeme::Comment)
                return "inside a comment";
        }
        // Neighbours are taken from the file rather than from the cut text, and only word
        // characters count: "xscrp" is a longer word, while a "scrp" straight after a closing
        // quote is not.
        const bool before = o.offset > 0 && lex[o.offset - 1] == Lexeme::Word;
        const bool after = o.offset + 4 < lex.size() && lex[o.offset + 4] == Lexeme::Word;
        return before || after ? "inside a longer word" : nullptr;
    }

    void CheckFraming(const File& file)
    {
        const CosParts& parts = file.parts;
        // A length other than four means there is no cut-off ending to judge. The text taken off
        // is quoted so that the author can see which characters of the script are lost.
        if (parts.installEnd.Length() == 4 && parts.installEnd.Text() != "endm")
            Report(parts.installEnd.At(0), "no-endm",
                   "install script starts with \"iscr\" but does not end in \"endm\": the client "
                   "cuts off its last four characters " +
                       Quoted(parts.installEnd.Text()) + " instead");
        // The event part begins with the "scrp" at which the client cut, so position 0 is that
        // keyword. CheckEventPart leaves this position out to avoid a second finding.
        if (!parts.event.Empty())
            if (const char* where = Hidden(file, parts.event, 0))
                Report(parts.event.At(0), "hidden-keyword",
                       wxString("\"scrp\" ") + where +
                           ": the client still sees it, ends the install part here and cuts the "
                           "rest as event scripts");
        if (!parts.removeStart.Empty())
            if (const char* where = Hidden(file, parts.removeStart, 0))
                Report(parts.removeStart.At(0), "hidden-keyword",
                       wxString("\"rscr\" ") + where +
                           ": the client still sees it and sends everything from here on as the "
                           "remove part");
    }

    // The cut starts a remove part only at an "rscr" after the first "scrp": one
    // before it, or in a file without event scripts, stays in the install part.
    void CheckRemoveBeforeScripts(const File& file)
    {
        const TracedText& install = file.parts.install;
        const wxString& i = install.Text();
        for (std::size_t q = i.find("rscr"); q != wxString::npos; q = i.find("rscr", q + 4))
            if (!Hidden(file, install, q))
            {
                // One finding per file is enough, since a later "rscr" in the install part has the
                // same cause. Hidden ones are passed over and do not end the search.
                Report(install.At(q), "remove-in-install",
                       "remove script before any event script: the client cuts a remove part "
                       "only after a \"scrp\", so it sends this one with the install text, and "
                       "Clean sweep never runs it");
                return;
            }
    }

    // The game reads CAOS words in any case; the cut looks for its keywords in
    // small letters only. (A remove part's closing "endm" is taken in any case
    // and is no longer in the part.)
    void CheckKeywordCase(const File& file)
    {
        static const struct
        {
            const char* word;
            const char* missed;
        } kKeywords[] = {
            {"scrp", "starts no event script here"},
            {"rscr", "starts no remove part here"},
            {"endm", "ends no event script here"},
        };
        for (const TracedText* part : {&file.parts.install, &file.parts.event, &file.parts.remove})
        {
            const wxString& text = part->Text();
            for (const Token& t : Tokenize(text, 0, text.length(), false))
            {
                // The word must be exactly four letters in the joined text and also a word in the
                // author's own reading. This leaves out a "Scrp" that the author wrote in a string
                // or comment, even if joining the lines makes it look like code.
                if (t.kind != Token::Kind::Word || t.end - t.begin != 4)
                    continue;
                const wxString word = text.substr(t.begin, 4);
                const Origin o = part->At(t.begin);
                if (!o.Known() || file.lexemes[o.offset] != Lexeme::Word)
                    continue;
                // The exact spelling is skipped because the cut has dealt with it. "Scrp" differs
                // from "scrp" but equals it in small letters, so it is reported.
                for (const auto& k : kKeywords)
                    if (word != k.word && AsciiLower(word) == k.word)
                        Report(o, "keyword-case",
                               Quoted(word) + " is not " + Quoted(k.word) +
                                   " to the client, which looks for it in small letters only: "
                                   "it " +
                                   k.missed + ", though the game reads it as " + Quoted(k.word));
            }
        }
    }

    void CheckEventPart(const File& file)
    {
        const TracedText& event = file.parts.event;
        const wxString& e = event.Text();
        // The loop below walks the event part from one "endm" to the next and takes one request
        // for each, whether or not a "scrp" stands before it. It must stay in step with
        // SplitEventScripts: skipping an "endm" without advancing request would pair later scripts
        // with the wrong text.
        const std::vector<TracedText> requests = SplitEventScripts(event);
        std::size_t request = 0;
        std::size_t pos = 0;
        // The rest of a script that a hidden "endm" cut is that finding's business.
        bool afterHidden = false;
        for (;;)
        {
            const std::size_t endm = e.find("endm", pos);
            // The tail is what follows the last "endm". No request belongs to it, so it is only
            // searched for unsent text and unfinished scripts before the loop ends.
            const bool tail = endm == wxString::npos;
            const std::size_t end = tail ? e.length() : endm;
            const char* endmHidden = tail ? nullptr : Hidden(file, event, endm);
            if (endmHidden)
                Report(event.At(endm), "hidden-keyword",
                       wxString("\"endm\" ") + endmHidden +
                           ": the client still sees it and ends the event script here");

            // Both lists run in parallel: every "scrp" the client sees before this "endm", and
            // whether the author meant it as a keyword.
            std::vector<std::size_t> scrps;
            std::vector<bool> real;
            for (std::size_t q = e.find("scrp", pos); q != wxString::npos && q < end;
                 q = e.find("scrp", q + 4))
            {
                scrps.push_back(q);
                const char* where = Hidden(file, event, q);
                real.push_back(where == nullptr);
                // Position 0 is reported by CheckFraming, and in the tail no script is started by
                // the find, so both are left out.
                if (where && !tail && q > 0)
                    Report(event.At(q), "hidden-keyword",
                           wxString("\"scrp\" ") + where +
                               ": the client still sees it and starts an event script here");
            }

            // Looks for text ahead of the first "scrp", or in the whole stretch when there is
            // none. What it means depends on the case: with an "endm" but no "scrp" the text is
            // sent as a command, otherwise it is not sent at all.
            const std::size_t text = FirstNonBlank(e, pos, scrps.empty() ? end : scrps.front());
            if (text < (scrps.empty() ? end : scrps.front()) && !afterHidden)
            {
                if (!tail && scrps.empty())
                    Report(event.At(text), "no-scrp",
                           "text before this \"endm\" is no event script: the client sends it to "
                           "the game as a command, and the installation fails on the answer");
                else
                    Report(event.At(text), "dropped-text",
                           tail ? "text after the last \"endm\" is not sent"
                                : "text between event scripts is not sent");
            }

            if (tail)
            {
                for (std::size_t i = 0; i < scrps.size(); ++i)
                    if (real[i])
                        Report(event.At(scrps[i]), "no-endm",
                               "event script never reaches \"endm\": the client does not send it");
                break;
            }

            // The last "scrp" before the "endm" starts the script that is sent; earlier ones are
            // dropped. Example: "scrp 1 1 1 1 a scrp 1 1 1 2 b endm" sends only the second, and
            // the first gets a "no-endm" finding below.
            const std::size_t start = scrps.empty() ? wxString::npos : scrps.back();
            const TracedText& sent = requests.at(request++);
            bool lostBreak = false;
            if (start != wxString::npos && real.back())
            {
                const Header header = ReadHeader(e, start);
                if (header.length == 0)
                    Report(event.At(start), "bad-header",
                           "event script header " + Quoted(HeaderWords(e, start, end)) +
                               " is not \"scrp\" and four whole numbers from 0 to 2147483647");
                else
                {
                    // In the request, the character right after the header should be a line break.
                    // The length is compared first so that the index stays within the text when
                    // the request ends with its header.
                    lostBreak =
                        sent.Length() <= header.length || sent.Text()[header.length] != '\n';
                    NoteScript(header, event.At(start));
                }
            }
            // A script whose body holds a hidden "scrp" has its own finding.
            for (std::size_t i = 0; i + 1 < scrps.size(); ++i)
                if (real[i] && real[i + 1])
                {
                    wxString message =
                        "event script never reaches \"endm\" before the next \"scrp\" (" +
                        Where(event.At(scrps[i + 1]), event.At(scrps[i])) +
                        "): the client drops it";
                    // Only the dropped script directly before the sent one gets this addition,
                    // since the lost line break belongs to the script that is sent.
                    if (lostBreak && i + 2 == scrps.size())
                        message +=
                            ", and the next script loses the line break after its header, so "
                            "the game installs that one empty";
                    Report(event.At(scrps[i]), "no-endm", message);
                }
            CheckRequest(sent, "the event script");
            afterHidden = endmHidden != nullptr;
            pos = endm + 4;
        }
    }

    // The second install of a classifier replaces the first in the game.
    void NoteScript(const Header& header, const Origin& origin)
    {
        // The map is shared by all files, so duplicates are found across files too. emplace leaves
        // an existing entry alone, so a third copy is also compared with the first place, not the
        // second.
        const auto [first, inserted] = m_scripts.emplace(header.key, origin);
        if (inserted)
            return;
        const Place place = m_sources.Locate(first->second);
        wxString key;
        // ReadHeader lets no number above INT32_MAX through, so the cast fits even where long has
        // 32 bits.
        for (std::int64_t n : header.key)
            key << (key.empty() ? "" : " ") << wxString::Format("%ld", static_cast<long>(n));
        Report(origin, "duplicate-script",
               "event script " + key + " again (first at " + place.file + ":" + Number(place.line) +
                   ":" + Number(place.column) + "): the game keeps only the one installed last");
    }

    void CheckRemovePart(const File& file)
    {
        const TracedText& remove = file.parts.remove;
        const wxString& r = remove.Text();
        // Works on tokens in any letter case, because this part is no longer cut but read by the
        // game. A "scrp" in a string or comment is not a word token and so gives no finding.
        for (const Token& t : Tokenize(r, 0, r.length(), false))
            if (t.kind == Token::Kind::Word && t.end - t.begin == 4 &&
                AsciiLower(r.substr(t.begin, 4)) == "scrp")
                Report(remove.At(t.begin), "after-remove",
                       "event script after the remove part (\"rscr\" at " +
                           Where(file.parts.removeStart.At(0), remove.At(t.begin)) +
                           "): the client runs it as part of the removal instead of installing it");
    }

    // What holds for every request the client sends: it fits the engine's
    // block, its blocks close within it, and no comment swallows code the
    // client joined onto the comment's line.
    void CheckRequest(const TracedText& request, const char* what)
    {
        const wxString& text = request.Text();
        if (!block::FitsCapacity(text.length(), block::kStandInCapacity))
        {
            const std::size_t fits = block::kStandInCapacity - block::kRequestOverhead;
            // Points at the first character from a file that lies beyond the limit. If only text
            // added by the client lies beyond it, the start of the request is used, so that the
            // finding still has a place.
            Origin at = request.FirstKnownFrom(fits);
            if (!at.Known())
                at = request.FirstKnownFrom(0);
            Report(at, "too-long",
                   wxString(what) + " is one request of " + Number(text.length()) +
                       " bytes, more than the " + Number(fits) +
                       " the engine takes (the stand-in's default block): the text from here on "
                       "does not fit");
        }

        struct Open
        {
            int kind;
            std::size_t at;
            wxString word;
        };
        // A stack of blocks not yet closed, innermost last. Each entry keeps its position and word
        // for the message given if it stays open.
        std::vector<Open> open;
        auto unclosed = [&](const Open& o)
        {
            Report(request.At(o.at), "open-block",
                   Quoted(o.word) + " is not closed by " + kClosers[o.kind] + " within " + what);
        };
        // Strings may run over line breaks here, unlike in the author's reading, because this is
        // the request as the game reads it.
        for (const Token& t : Tokenize(text, 0, text.length(), false))
        {
            if (t.kind == Token::Kind::Comment)
            {
                CheckComment(request, t);
                continue;
            }
            if (t.kind != Token::Kind::Word || t.end - t.begin != 4)
                continue;
            const wxString word = AsciiLower(text.substr(t.begin, 4));
            const int opener = OpenerKind(word);
            if (opener >= 0)
            {
                open.push_back({opener, t.begin, word});
                continue;
            }
            if (word == "elif" || word == "else")
            {
                // Only the innermost block counts: an "else" inside a "reps" that stands in a
                // "doif" is reported. The stack is left as it is.
                if (open.empty() || open.back().kind != 0)
                    Report(request.At(t.begin), "open-block",
                           Quoted(word) + " stands outside any \"doif\" within " + what);
                continue;
            }
            const int closer = CloserKind(word);
            if (closer < 0)
                continue;
            // Searches from the innermost block outwards for the one this word can close. If there
            // is none, the closer is reported and the stack kept, so one stray word does not upset
            // the matching of the rest.
            auto match = std::find_if(open.rbegin(), open.rend(),
                                      [closer](const Open& o) { return o.kind == closer; });
            if (match == open.rend())
            {
                Report(request.At(t.begin), "open-block",
                       Quoted(word) + " closes no " + kOpeners[closer] + " within " + what);
                continue;
            }
            // Blocks opened inside the matched one can no longer be closed and are reported as
            // they are removed. Example: for "doif reps endi" the "reps" is reported, then the
            // "doif" is closed normally. The match found above guarantees that the loop stops
            // before the stack is empty.
            while (open.back().kind != closer)
            {
                unclosed(open.back());
                open.pop_back();
            }
            open.pop_back();
        }
        for (const Open& o : open)
            unclosed(o);
    }

    // A comment after code ran to the end of its line in the file; in the joined
    // request it runs on to the next line break, which is usually the request's end.
    void CheckComment(const TracedText& request, const Token& comment)
    {
        // A comment that starts in the client's own text is not the author's, so it is passed
        // over.
        const Origin star = request.At(comment.begin);
        if (!star.Known())
            return;
        const std::size_t line = m_sources.Locate(star).line;
        const wxString& text = request.Text();
        for (std::size_t i = comment.begin + 1; i < comment.end; ++i)
        {
            if (IsBlank(text[i]))
                continue;
            const Origin o = request.At(i);
            // A character from the same file and line as the star belongs to the comment the
            // author wrote. The first non-blank one from elsewhere is code that was swallowed; it
            // is named in the message and ends the search, giving one finding per comment.
            if (o.Known() && o.file == star.file && m_sources.Locate(o).line == line)
                continue;
            Report(star, "comment-swallows",
                   "comment after code: the client joins the lines, so the game also reads " +
                       (o.Known() ? Where(o, star) : wxString("the client's own text after it")) +
                       " as comment");
            return;
        }
    }

    SourceFiles m_sources;
    // In the order the files were given, which is also the order in which their parts are joined.
    std::vector<File> m_files;
    std::vector<Found> m_findings;
    // The first place of each event script header found so far, by its four numbers.
    std::map<std::array<std::int64_t, 4>, Origin> m_scripts;
};

} // namespace

// Uses a fresh Checker for each call, so scripts noted in one call do not count as duplicates in
// the next. The files must be passed together for checks across files to work.
std::vector<CosFinding> CheckCosFiles(const std::vector<CosSource>& files)
{
    return Checker(files).Run();
}

} // namespace zv
