/*
 * Keeps the installed provider in one process-wide atomic pointer, so it can be replaced while
 * other threads read it.
 */
#include "framework/Detection_Candidates.h"

#include <atomic>

namespace QuorvintaLib {

namespace {
std::atomic<Detection_Candidates_Provider> Installed_Provider{nullptr};
} // namespace

void Register_Detection_Candidates(Detection_Candidates_Provider provider)
{
    Installed_Provider.store(provider, std::memory_order_release);
}

Detection_Candidates_Provider Registered_Detection_Candidates()
{
    return Installed_Provider.load(std::memory_order_acquire);
}

Detection_Candidate_List Current_Detection_Candidates()
{
    // Loaded once, so a concurrent removal cannot fall between the null test and the call.
    const Detection_Candidates_Provider provider = Registered_Detection_Candidates();
    return provider ? provider() : Detection_Candidate_List{};
}

} // namespace QuorvintaLib
