// The interpreter's inside: the parsed form of a CAOS text, the command
// table and the context a text runs in. Not part of the library's interface.
#pragma once

#include "enginesim/world.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

namespace enginesim
{

// A CAOS error: parse errors before anything runs, run-time errors where they
// happen. Engine::Execute turns it into an error reply; it never leaves the library.
struct CaosError : std::exception
{
    explicit CaosError(std::string m, int w = 0, std::size_t at = std::string::npos)
        : message(std::move(m)), word(w), offset(at)
    {
    }
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
    int word = 0;                           // 1-based word of the text, 0 when not known
    std::size_t offset = std::string::npos; // byte of the text where it went wrong, when known
};

enum class ArgType
{
    Integer,
    Float,
    Number, // integer or float
    String,
    Agent,
    Anything,
    Variable // va00-va99, ov00-ov99, game "name"
};

// What an rvalue yields; Unknown for variables, whose content is seen at run time.
enum class Type
{
    None,
    Integer,
    Float,
    String,
    Agent,
    Unknown
};

// One name per enum, for error texts and the command table.
const char* ArgTypeName(ArgType a);
const char* TypeName(Type t);
// "an integer", "a string": a name with its article.
std::string WithArticle(const char* name);

struct Context;
constexpr int kMaxArgs = 8;
// var: the variable argument (first Variable in the list), null when there is none.
using CommandFn = Value (*)(Context& ctx, Value* var, const Value* args);

// One command or rvalue, described next to its code; the README's table comes from these.
struct CommandDef
{
    std::string name; // lower case; two words for "hist name", "new: simp", "zvsim tick"
    bool rvalue = false;
    std::vector<ArgType> args;
    Type result = Type::None;
    std::string help;
    CommandFn fn = nullptr;
};

class CommandTable
{
  public:
    void Add(CommandDef def);
    const CommandDef* Find(const std::string& name, bool rvalue) const;
    // First words that need a second one ("hist", "new:", "zvsim").
    bool IsNamespace(const std::string& word) const { return m_namespaces.count(word) != 0; }
    const std::vector<const CommandDef*>& All() const { return m_all; }

  private:
    std::unordered_map<std::string, CommandDef> m_commands;
    std::unordered_map<std::string, CommandDef> m_rvalues;
    std::unordered_map<std::string, int> m_namespaces;
    std::vector<const CommandDef*> m_all;
};

// The one table of every command the stand-in knows.
const CommandTable& Commands();

void RegisterVariableCommands(CommandTable& table);
void RegisterOutputCommands(CommandTable& table);
void RegisterAgentCommands(CommandTable& table);
void RegisterCreatureCommands(CommandTable& table);
void RegisterScriptCommands(CommandTable& table);
void RegisterControlCommands(CommandTable& table);
void RegisterGameCommands(CommandTable& table);

// What the stand-in says of itself: an engine version of the game's kind and
// a module text that names the stand-in, so no tool takes it for the game.
constexpr std::int32_t kEngineMajorVersion = 2;
constexpr std::int32_t kEngineMinorVersion = 0;
constexpr char kEngineModules[] =
    "engine-sim 2.0 (Zorvani engine stand-in; CAOS subset, no display, sound or network)";

// --- parsed form ---------------------------------------------------------------

struct Expr
{
    enum class Kind
    {
        Literal,
        Va,
        Ov,
        Game,
        Call
    };
    Kind kind = Kind::Literal;
    Type type = Type::Unknown;
    Value literal;
    int index = 0;                   // va/ov number
    const CommandDef* def = nullptr; // Call
    std::vector<Expr> args;          // Call arguments; Game: the name
    int word = 0;
};

enum class CompareOp
{
    Eq,
    Ne,
    Gt,
    Lt,
    Ge,
    Le
};

const char* CompareOpName(CompareOp op);

struct Comparison
{
    Expr lhs;
    CompareOp op = CompareOp::Eq;
    Expr rhs;
    int word = 0;
};

// Comparisons joined left to right by and/or, without precedence, as the engine does.
struct Condition
{
    std::vector<Comparison> parts;
    std::vector<bool> andJoins; // andJoins[k] joins parts[k] and parts[k+1]
};

struct Stmt;

struct Block
{
    std::vector<Stmt> stmts;
};

struct Stmt
{
    enum class Kind
    {
        Call,
        Doif,
        Loop,
        Reps,
        Enum
    };
    Kind kind = Kind::Call;
    const CommandDef* def = nullptr;
    std::vector<Expr> args; // Call arguments; Reps: count; Enum: family genus species
    std::vector<std::pair<Condition, Block>> branches; // doif and each elif
    Block elseBlock;
    Block body;
    bool ever = false;
    Condition until;
    int word = 0;
};

// A number as outv writes it: integers in decimal, floats with six decimals.
std::string FormatNumber(const Value& v);

// A parsed text and where each of its words starts, for error excerpts.
struct Program
{
    Block code;
    std::vector<std::size_t> wordStarts; // byte offset of word n at n - 1
};

// Parses a whole CAOS text; throws CaosError with the offset of the fault.
Program Parse(const std::string& text);

// --- running -----------------------------------------------------------------

// What the stand-in's control commands ask of their engine.
class Control
{
  public:
    virtual ~Control() = default;
    virtual bool LoadScenarioFile(const std::string& path, std::string& error) = 0;
    virtual bool LoadScenarioText(const std::string& json, std::string& error) = 0;
    virtual bool SetFault(const std::string& name, std::int32_t value, std::string& error) = 0;
    // Asks the program to stop once this reply is out; false when nobody listens.
    virtual bool Quit() = 0;
};

struct Context
{
    explicit Context(World& w, Control* c = nullptr) : world(w), control(c) {}
    World& world;
    Control* control;
    std::string gameName; // what gnam answers
    // Set from outside to stop a text that runs without a command budget.
    const std::atomic<bool>* abort = nullptr;
    const std::vector<std::size_t>* wordStarts = nullptr;
    AgentId owner = 0; // an injected text has none
    AgentId targ = 0;
    // VA00 to VA99, sized on the first write: most injected texts use none,
    // and a hundred values made and freed per request showed in the round trip.
    std::vector<Value> va;
    std::string out;
    bool stopped = false;
    std::uint64_t executed = 0;
    const char* command = ""; // the running command's name, for error texts
    int word = 0;

    // The target agent; throws "invalid target" when there is none.
    Agent& Targ();
    // The target creature's body; throws when the target is not a creature.
    CreatureBody& TargCreature();
    // The creature of the history with that moniker; throws when there is none.
    Creature& KnownCreature(const std::string& moniker);
    // The history of a moniker, made empty when there is none; throws for "".
    Creature& HistoryOf(const std::string& moniker);
    // Throws the message, naming the running command and word.
    [[noreturn]] void Fail(const std::string& message) const;
    // Throws the message as it is, at the running word.
    [[noreturn]] void FailPlain(const std::string& message) const;
};

// Runs a parsed block in the context; throws CaosError.
void Run(const Block& block, Context& ctx);

// Installs a script-form request ("scrp F G S E", a line break, the body) into
// the world; throws CaosError with the offset of the fault in the text.
void InstallScript(const std::string& text, World& world);

} // namespace enginesim
