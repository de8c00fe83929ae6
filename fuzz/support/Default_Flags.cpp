// The libFuzzer flags every target runs with unless its command line sets them again:
// linked into each target. libFuzzer calls LLVMFuzzerInitialize before it reads its
// flags, and the last of a flag given wins, so the defaults go right after the program
// name.
// "-entropic=0": the entropic schedule's bookkeeping of every run over the tens of
// thousands of features a parser target reaches (a search of its rare-feature list for
// each one until it has been seen 65535 times) took from a sixth to two thirds of a run.
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static char entropic[] = "-entropic=0";
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), entropic);
    arguments.push_back(nullptr);
    *argc = int(arguments.size() - 1);
    *argv = arguments.data();
    return 0;
}

// AddressSanitizer's defaults, which ASAN_OPTIONS still overrides:
// "malloc_context_size=5": every allocation records its call stack, 30 frames by default,
// unwound and stored at each of the thousands of allocations of a run (5 to 9 % of a
// run). Five frames still name the allocating function and its callers in a report;
// ASAN_OPTIONS=malloc_context_size=30 gives the whole stack when an input is replayed.
// "quarantine_size_mb=32": freed memory waits there before it is used again, 256 MiB by
// default, so that nearly every allocation of a run got memory that no cache held (5 to
// 15 % of a run). A run allocates one to a few MiB, so 32 MiB still hold what the last
// ten runs or more freed: a use after free within a run, or in the runs after it, is
// seen as before.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=5:quarantine_size_mb=32";
}
