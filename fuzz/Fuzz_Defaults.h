// The libFuzzer flags a target of this folder takes unless its command line says
// otherwise; included by the target's own source only (it defines the start-up hook).
#pragma once

#include <vector>

// The entropic schedule is off: its count of every feature of every run took from a
// sixth to a third of the time of a run. The defaults go right after the program name,
// so that the same flag given on the command line, read later, wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static char entropic[] = "-entropic=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), entropic);
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
    return 0;
}
