// Turns tokens into the parsed form. Every argument's type is checked here
// where it is known (literals, typed rvalues); variables are checked when run.
#include "caos.h"
#include "lexer.h"

namespace enginesim
{

namespace
{

const char* TypeName(Type t)
{
    switch (t)
    {
    case Type::Integer:
        return "an integer";
    case Type::Float:
        return "a float";
    case Type::String:
        return "a string";
    case Type::Agent:
        return "an agent";
    default:
        return "nothing";
    }
}

const char* ArgName(ArgType a)
{
    switch (a)
    {
    case ArgType::Integer:
        return "an integer";
    case ArgType::Float:
        return "a float";
    case ArgType::Number:
        return "a number";
    case ArgType::String:
        return "a string";
    case ArgType::Agent:
        return "an agent";
    case ArgType::Variable:
        return "a variable";
    default:
        return "a value";
    }
}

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

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    Block ParseAll()
    {
        Block b = ParseBlock();
        if (!AtEnd())
        {
            const Token& t = Peek();
            throw CaosError("Unexpected \"" + t.text + "\" at word " + std::to_string(t.index) +
                            " outside its block");
        }
        return b;
    }

private:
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
            throw CaosError("Unexpected end of text: \"" + needFor + "\" is missing an argument");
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

    void Expect(const char* closer, const char* opener, int openerWord)
    {
        if (!PeekWord(closer))
            throw CaosError(std::string("Unterminated block: \"") + opener + "\" at word " +
                            std::to_string(openerWord) + " has no \"" + closer + "\"");
        ++m_pos;
    }

    Stmt ParseStatement()
    {
        const Token& t = Peek();
        Stmt s;
        s.word = t.index;
        if (t.kind != Token::Kind::Word)
            throw CaosError("Unknown command \"" + t.text + "\" at word " + std::to_string(t.index));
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
            Expect("endi", "doif", s.word);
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
            Expect("untl", "loop", s.word);
            s.until = ParseCondition("untl");
            return s;
        }
        if (w == "reps")
        {
            s.kind = Stmt::Kind::Reps;
            s.args.push_back(ParseArg(ArgType::Integer, "reps"));
            s.body = ParseBlock({"repe"});
            Expect("repe", "reps", s.word);
            return s;
        }
        if (w == "enum")
        {
            s.kind = Stmt::Kind::Enum;
            for (int k = 0; k < 3; ++k)
                s.args.push_back(ParseArg(ArgType::Integer, "enum"));
            s.body = ParseBlock({"next"});
            Expect("next", "enum", s.word);
            return s;
        }
        if (w == "elif" || w == "else" || w == "endi" || w == "untl" || w == "ever" || w == "repe" ||
            w == "next")
            throw CaosError("\"" + t.text + "\" at word " + std::to_string(t.index) + " closes no open block");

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
            throw CaosError("\"" + name + "\" at word " + std::to_string(t.index) +
                            (rvalue ? " is a command, not a value" : " is a value, not a command"));
        throw CaosError("Unknown command \"" + name + "\" at word " + std::to_string(t.index));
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
                throw CaosError("Wrong argument type for \"" + owner + "\" at word " + std::to_string(t.index) +
                                ": expected a variable, got \"" + t.text + "\"");
            return e;
        }
        if (!Fits(want, e.type))
            throw CaosError("Wrong argument type for \"" + owner + "\" at word " + std::to_string(t.index) +
                            ": expected " + ArgName(want) + ", got " + TypeName(e.type));
        return e;
    }

    Expr ParseExprFrom(const Token& t, const std::string& owner)
    {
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
                throw CaosError(std::string("Expected a comparison (eq ne gt lt ge le) in \"") + owner +
                                "\" at word " + std::to_string(op.index) + ", got \"" + op.text + "\"");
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

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

} // namespace

Block Parse(const std::string& text)
{
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(text, tokens, error))
        throw CaosError(error);
    return Parser(std::move(tokens)).ParseAll();
}

} // namespace enginesim
