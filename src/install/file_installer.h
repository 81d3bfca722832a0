// Placeholder until the installer lands: the main window owns one.
#pragma once

#include "install/prompts.h"

class FileInstaller
{
public:
    explicit FileInstaller(Prompts& prompts) : m_prompts(prompts) {}

    bool m_scriptsChanged = false;
    bool m_filesChanged = false;
    bool m_firstInstall = false;

private:
    Prompts& m_prompts;
};
