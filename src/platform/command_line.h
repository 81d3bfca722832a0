// What the programs share about reading their command lines with
// getopt_long (glibc, and MinGW-w64's own on Windows). Plain C++.
#pragma once

#include <getopt.h>

#include <string>

namespace zv
{

// Long options' values start here, above every letter a short option can
// have, so that an error can tell the two apart.
constexpr int kFirstLongOption = 256;

// The word getopt_long has just refused (it returned '?' or ':'), for the
// error line: a short option as "-x", anything else (an unknown or ambiguous
// long option, or one given a value it does not take) as it was written.
inline std::string RefusedOption(char* const* argv)
{
    if (optopt > 0 && optopt < kFirstLongOption)
        return std::string("-") + static_cast<char>(optopt);
    return argv[optind - 1];
}

} // namespace zv
