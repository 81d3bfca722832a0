// Turns tokens into the parsed form. Every argument's type is checked here
// where it is known (literals, typed rvalues); variables are checked when run.
#include "caos.h"
#include "lexer.h"

namespace enginesim
{

namespace
{

bool Fits(ArgType want, Type have)
{
    if (have == Type::Unknown || want == ArgType::Anything)
        return true;
    switch (want)
    {
    case ArgType::Integer:
    case ArgType::Float:
    case ArgType::Number:
        return have == Type::Integer || have == Type::Float;
    case ArgType::String:
        return have == Type::String;
    case ArgType::Agent:
        return have == Type::Agent;
    default:
        return false;
    }
}

bool VariableIndex(const std::string& lower, const char* prefix, int& index)
{
    if (lower.size() != 4 || lower.compare(0, 2, prefix) != 0 || lower[2] < '0' || lower[2] > '9' ||
        lower[3] < '0' || lower[3] > '9')
        return false;
    index = (lower[2] - '0') * 10 + (lower[3] - '0');
    return true;
}

// Blocks and values inside one another. The parser, the interpreter and the
// parsed form's destructor each go one call deeper per level, on a thread
// stack that is 1 MB on Windows; no script nests anywhere near this.
constexpr int kMaxNesting = 256;

class Parser
{
  public:
    Parser(const std::vector<Token>& tokens, std::size_t textSize)
        : m_tokens(tokens), m_textSize(textSize)
    {
    }

    Block ParseAll()
    {
        Block b = ParseBlock();
        if (!AtEnd())
        {
            const Token& t = Peek();
            Fail("Unexpected \"" + t.text + "\" at word " + std::to_string(t.index) +
                     " outside its block",
                 t);
        }
        return b;
    }

  private:
    [[noreturn]] void Fail(const std::string& message, const Token& at) const
    {
        throw CaosError(message, at.index, at.start);
    }
    // A fault at the end of the text, where something is missing.
    [[noreturn]] void FailAtEnd(const std::string& message) const
    {
        throw CaosError(message, 0, m_textSize);
    }

    // One level deeper for as long as it lives.
    class Nesting
    {
      public:
        Nesting(Parser& parser, const Token& at) : m_parser(parser)
        {
            if (++m_parser.m_depth > kMaxNesting)
                m_parser.Fail("Nested too deep at word " + std::to_string(at.index) +
                                  " (more than " + std::to_string(kMaxNesting) +
                                  " blocks and values inside one another)",
                              at);
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& m_parser;
    };

    bool AtEnd() const { return m_pos >= m_tokens.size(); }
    const Token& Peek() const { return m_tokens[m_pos]; }
    bool PeekWord(const char* w) const
    {
        return !AtEnd() && Peek().kind == Token::Kind::Word && Peek().lower == w;
    }
    bool PeekAnyOf(std::initializer_list<const char*> words) const
    {
        for (const char* w : words)
            if (PeekWord(w))
                return true;
        return false;
    }

    const Token& Next(const std::string& needFor)
    {
        if (AtEnd())
            FailAtEnd("Unexpected end of text: \"" + needFor + "\" is missing an argument");
        return m_tokens[m_pos++];
    }

    // Statements up to (not including) one of the closing words, or the end.
    Block ParseBlock(std::initializer_list<const char*> closers = {})
    {
        Block b;
        while (!AtEnd())
        {
            for (const char* c : closers)
                if (PeekWord(c))
                    return b;
            b.stmts.push_back(ParseStatement());
        }
        return b;
    }

    void Expect(const char* closer, const char* opener, const Token& openerToken)
    {
        if (PeekWord(closer))
        {
            ++m_pos;
            return;
        }
        Fail(std::string("Unterminated block: \"") + opener + "\" at word " +
                 std::to_string(openerToken.index) + " has no \"" + closer + "\"",
             openerToken);
    }

    Stmt ParseStatement()
    {
        const Token& t = Peek();
        const Nesting nesting(*this, t);
        Stmt s;
        s.word = t.index;
        if (t.kind != Token::Kind::Word)
            Fail("Unknown command \"" + t.text + "\" at word " + std::to_string(t.index), t);
        ++m_pos;
        const std::string& w = t.lower;
        if (w == "doif")
        {
            s.kind = Stmt::Kind::Doif;
            Condition c = ParseCondition("doif");
            Block b = ParseBlock({"elif", "else", "endi"});
            s.branches.emplace_back(std::move(c), std::move(b));
            while (PeekWord("elif"))
            {
                ++m_pos;
                Condition ec = ParseCondition("elif");
                Block eb = ParseBlock({"elif", "else", "endi"});
                s.branches.emplace_back(std::move(ec), std::move(eb));
            }
            if (PeekWord("else"))
            {
                ++m_pos;
                s.elseBlock = ParseBlock({"endi"});
            }
            Expect("endi", "doif", t);
            return s;
        }
        if (w == "loop")
        {
            s.kind = Stmt::Kind::Loop;
            s.body = ParseBlock({"untl", "ever"});
            if (PeekWord("ever"))
            {
                ++m_pos;
                s.ever = true;
                return s;
            }
            Expect("untl", "loop", t);
            s.until = ParseCondition("untl");
            return s;
        }
        if (w == "reps")
        {
            s.kind = Stmt::Kind::Reps;
            s.args.push_back(ParseArg(ArgType::Integer, "reps"));
            s.body = ParseBlock({"repe"});
            Expect("repe", "reps", t);
            return s;
        }
        if (w == "enum")
        {
            s.kind = Stmt::Kind::Enum;
            for (int k = 0; k < 3; ++k)
                s.args.push_back(ParseArg(ArgType::Integer, "enum"));
            s.body = ParseBlock({"next"});
            Expect("next", "enum", t);
            return s;
        }
        if (w == "elif" || w == "else" || w == "endi" || w == "untl" || w == "ever" ||
            w == "repe" || w == "next")
            Fail("\"" + t.text + "\" at word " + std::to_string(t.index) + " closes no open block",
                 t);

        s.kind = Stmt::Kind::Call;
        s.def = Lookup(t, false);
        ParseArgs(*s.def, s.args);
        return s;
    }

    const CommandDef* Lookup(const Token& t, bool rvalue)
    {
        std::string name = t.lower;
        const CommandTable& table = Commands();
        if (table.IsNamespace(name) && !AtEnd() && Peek().kind == Token::Kind::Word)
        {
            std::string two = name + " " + Peek().lower;
            if (const CommandDef* def = table.Find(two, rvalue))
            {
                ++m_pos;
                return def;
            }
            name = two;
        }
        if (const CommandDef* def = table.Find(name, rvalue))
            return def;
        // Name the other kind when it exists: a command where a value belongs and back.
        if (table.Find(name, !rvalue))
            Fail("\"" + name + "\" at word " + std::to_string(t.index) +
                     (rvalue ? " is a command, not a value" : " is a value, not a command"),
                 t);
        Fail("Unknown command \"" + name + "\" at word " + std::to_string(t.index), t);
    }

    void ParseArgs(const CommandDef& def, std::vector<Expr>& args)
    {
        args.reserve(def.args.size());
        for (ArgType a : def.args)
            args.push_back(ParseArg(a, def.name));
    }

    Expr ParseArg(ArgType want, const std::string& owner)
    {
        const Token& t = Next(owner);
        Expr e = ParseExprFrom(t, owner);
        if (want == ArgType::Variable)
        {
            if (e.kind != Expr::Kind::Va && e.kind != Expr::Kind::Ov && e.kind != Expr::Kind::Game)
                Fail("Wrong argument type for \"" + owner + "\" at word " +
                         std::to_string(t.index) + ": expected a variable, got \"" + t.text + "\"",
                     t);
            return e;
        }
        if (!Fits(want, e.type))
            Fail("Wrong argument type for \"" + owner + "\" at word " + std::to_string(t.index) +
                     ": expected " + WithArticle(ArgTypeName(want)) + ", got " +
                     WithArticle(TypeName(e.type)),
                 t);
        return e;
    }

    Expr ParseExprFrom(const Token& t, const std::string& owner)
    {
        const Nesting nesting(*this, t);
        Expr e;
        e.word = t.index;
        switch (t.kind)
        {
        case Token::Kind::Integer:
            e.kind = Expr::Kind::Literal;
            e.type = Type::Integer;
            e.literal = Value::Int(t.i);
            return e;
        case Token::Kind::Float:
            e.kind = Expr::Kind::Literal;
            e.type = Type::Float;
            e.literal = Value::Flt(t.f);
            return e;
        case Token::Kind::String:
            e.kind = Expr::Kind::Literal;
            e.type = Type::String;
            e.literal = Value::Str(t.text);
            return e;
        case Token::Kind::Word:
            break;
        }
        if (VariableIndex(t.lower, "va", e.index))
        {
            e.kind = Expr::Kind::Va;
            return e;
        }
        if (VariableIndex(t.lower, "ov", e.index))
        {
            e.kind = Expr::Kind::Ov;
            return e;
        }
        if (t.lower == "game")
        {
            e.kind = Expr::Kind::Game;
            e.args.push_back(ParseArg(ArgType::String, "game"));
            return e;
        }
        (void)owner;
        e.kind = Expr::Kind::Call;
        e.def = Lookup(t, true);
        e.type = e.def->result;
        ParseArgs(*e.def, e.args);
        return e;
    }

    Condition ParseCondition(const char* owner)
    {
        Condition c;
        for (;;)
        {
            Comparison cmp;
            const Token& first = Next(owner);
            cmp.word = first.index;
            cmp.lhs = ParseExprFrom(first, owner);
            const Token& op = Next(owner);
            std::string o = op.kind == Token::Kind::Word ? op.lower : std::string();
            if (o == "eq" || o == "=")
                cmp.op = CompareOp::Eq;
            else if (o == "ne" || o == "<>")
                cmp.op = CompareOp::Ne;
            else if (o == "gt" || o == ">")
                cmp.op = CompareOp::Gt;
            else if (o == "lt" || o == "<")
                cmp.op = CompareOp::Lt;
            else if (o == "ge" || o == ">=")
                cmp.op = CompareOp::Ge;
            else if (o == "le" || o == "<=")
                cmp.op = CompareOp::Le;
            else
                Fail(std::string("Expected a comparison (eq ne gt lt ge le) in \"") + owner +
                         "\" at word " + std::to_string(op.index) + ", got \"" + op.text + "\"",
                     op);
            cmp.rhs = ParseExprFrom(Next(owner), owner);
            c.parts.push_back(std::move(cmp));
            if (PeekWord("and") || PeekWord("or"))
            {
                c.andJoins.push_back(Peek().lower == "and");
                ++m_pos;
                continue;
            }
            return c;
        }
    }

    const std::vector<Token>& m_tokens;
    std::size_t m_textSize;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

const char* ArgTypeName(ArgType a)
{
    switch (a)
    {
    case ArgType::Integer:
        return "integer";
    case ArgType::Float:
        return "float";
    case ArgType::Number:
        return "number";
    case ArgType::String:
        return "string";
    case ArgType::Agent:
        return "agent";
    case ArgType::Anything:
        return "anything";
    case ArgType::Variable:
        return "variable";
    }
    return "value";
}

const char* TypeName(Type t)
{
    switch (t)
    {
    case Type::None:
        return "nothing";
    case Type::Integer:
        return "integer";
    case Type::Float:
        return "float";
    case Type::String:
        return "string";
    case Type::Agent:
        return "agent";
    case Type::Unknown:
        return "anything";
    }
    return "value";
}

const char* CompareOpName(CompareOp op)
{
    switch (op)
    {
    case CompareOp::Eq:
        return "eq";
    case CompareOp::Ne:
        return "ne";
    case CompareOp::Gt:
        return "gt";
    case CompareOp::Lt:
        return "lt";
    case CompareOp::Ge:
        return "ge";
    case CompareOp::Le:
        return "le";
    }
    return "?";
}

std::string WithArticle(const char* name)
{
    const std::string n = name;
    const bool vowel = !n.empty() && std::string("aeiou").find(n[0]) != std::string::npos;
    // "nothing" and "anything" stand alone.
    if (n == "nothing" || n == "anything")
        return n;
    return (vowel ? "an " : "a ") + n;
}

Program Parse(const std::string& text)
{
    Program program;
    const std::vector<Token> tokens = Tokenize(text);
    program.wordStarts.reserve(tokens.size());
    for (const Token& t : tokens)
        program.wordStarts.push_back(t.start);
    program.code = Parser(tokens, text.size()).ParseAll();
    return program;
}

} // namespace enginesim
