// What the benchmarks that time the client against a floor share: a client
// folder and a game folder the client finds without asking, and the medians,
// spreads and closing lines they print.
#pragma once

#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zvbench
{

// The median of a figure's samples and a range about it: the smallest and
// largest (SpreadOf), or the quartiles (QuartilesOf).
struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread SpreadOf(std::vector<double> samples)
{
    Spread spread;
    if (samples.empty())
        return spread;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    spread.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    spread.low = samples.front();
    spread.high = samples.back();
    return spread;
}

// Where hundreds of rounds make one slow start of a program the largest, the
// quartiles say more of the usual spread.
inline Spread QuartilesOf(std::vector<double> samples)
{
    Spread spread = SpreadOf(samples);
    if (samples.empty())
        return spread;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q)
    { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
    spread.low = at(0.25);
    spread.high = at(0.75);
    return spread;
}

inline double Median(std::vector<double> samples)
{
    return SpreadOf(std::move(samples)).median;
}

// One figure, its samples' median and range, in a unit.
inline void PrintFigure(const char* name, const Spread& s, const char* unit)
{
    std::printf("  %-44s %9.3f %s  (%.3f to %.3f)\n", name, s.median, unit, s.low, s.high);
}

// A ratio against its target; a benchmark prints its main ratio last.
inline void PrintRatio(const char* name, double ratio, const char* target, bool met)
{
    std::printf("  %-44s %9.3fx  target %s: %s\n", name, ratio, target, met ? "met" : "MISSED");
}

// A figure with no floor against its target, in its unit.
inline void PrintTarget(const char* name, double value, const char* unit, const char* target,
                        bool met)
{
    std::printf("  %-44s %9.3f %s  target %s %s: %s\n", name, value, unit, target, unit,
                met ? "met" : "MISSED");
}

// The client's figure and its floor's, each round's, and their ratio.
struct Turns
{
    std::vector<double> client, floor, ratio;
};

// Runs client and floor in turns, rounds times, each first in every other
// round, so a machine busy for a while slows both alike. Each returns its
// milliseconds, or a negative number when it failed: then false.
template <class Client, class Floor>
bool TakeTurns(int rounds, Client client, Floor floor, Turns& turns)
{
    for (int round = 0; round < rounds; ++round)
    {
        double c = 0, f = 0;
        if (round % 2)
        {
            f = floor();
            c = client();
        }
        else
        {
            c = client();
            f = floor();
        }
        if (c < 0 || f < 0)
            return false;
        turns.client.push_back(c);
        turns.floor.push_back(f);
        turns.ratio.push_back(c / f);
    }
    return true;
}

// The two figures, the ratio of each round, and last the median ratio against
// its target.
inline void PrintTurns(const Turns& turns, const char* client, const char* floor, const char* ratio,
                       const char* target, double limit)
{
    PrintFigure(client, SpreadOf(turns.client), "ms");
    PrintFigure(floor, SpreadOf(turns.floor), "ms");
    PrintFigure("client / floor, each round", SpreadOf(turns.ratio), "x");
    const double median = Median(turns.ratio);
    PrintRatio(ratio, median, target, median <= limit);
}

// Rounds from $ZORVANI_BENCH_ROUNDS, at least one.
inline int Rounds(int byDefault)
{
    const char* rounds = std::getenv("ZORVANI_BENCH_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : byDefault;
}

// A client folder (with an empty source folder, so nothing is offered for
// installation) and a game folder, named by a registry file. The client in
// this process or a child finds them through ZORVANI_REGISTRY_FILE.
class ClientFolders
{
  public:
    ClientFolders()
    {
        std::filesystem::create_directories(m_dirs.path() / "client" / "files");
        m_dirs.Write("game/machine.cfg", "");
        m_registry =
            m_dirs
                .Write(
                    "registry.ini",
                    "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=" + m_dirs.str() +
                        "/client\n[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking "
                        "Station\\InstallBlast]\nDirectory=" +
                        m_dirs.str() + "/game\n")
                .string();
    }
    const zvtest::TempDir& dirs() const { return m_dirs; }
    // For this process.
    void Use() const { setenv("ZORVANI_REGISTRY_FILE", m_registry.c_str(), 1); }
    // For a child's environment.
    std::string Variable() const { return "ZORVANI_REGISTRY_FILE=" + m_registry; }

  private:
    zvtest::TempDir m_dirs;
    std::string m_registry;
};

} // namespace zvbench
