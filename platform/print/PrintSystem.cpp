/*
 * Holds the process-wide print system in a function-local static that is made as CUPS on first
 * use; setPrintSystem swaps it, and nullptr brings back a new CUPS one.
 */
#include "platform/print/PrintSystem.h"

#include "platform/print/CupsPrintSystem.h"

namespace platform::print {
namespace {

std::shared_ptr<PrintSystem> &current()
{
    static std::shared_ptr<PrintSystem> system = std::make_shared<CupsPrintSystem>();
    return system;
}

} // namespace

PrintSystem &printSystem()
{
    return *current();
}

void setPrintSystem(std::shared_ptr<PrintSystem> system)
{
    current() = system ? std::move(system) : std::make_shared<CupsPrintSystem>();
}

} // namespace platform::print
