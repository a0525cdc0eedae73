/*
 * Holds one process-wide prompter behind a mutex; whenever nothing is bound, an implementation
 * that cancels every prompt and ignores messages stands in.
 */
#include "platform/fiscalcom/Prompts.h"

#include <mutex>

namespace platform::fiscalcom {

namespace {

class Unbound final : public IPrompter
{
public:
    std::optional<QString> askSecret(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<int> chooseRow(const QString &, const QStringList &, const QStringList &) override
    {
        return std::nullopt;
    }
    void inform(const QString &, const QString &) override {}
};

std::mutex promptMutex;

std::shared_ptr<IPrompter> &current()
{
    // Static inside a function, so the default exists before the first call, whatever the order of
    // static initialisation.
    static std::shared_ptr<IPrompter> instance = std::make_shared<Unbound>();
    return instance;
}

bool bound = false;

} // namespace

IPrompter &prompter()
{
    std::lock_guard lock(promptMutex);
    return *current();
}

bool prompterBound()
{
    std::lock_guard lock(promptMutex);
    return bound;
}

void setPrompter(std::shared_ptr<IPrompter> implementation)
{
    std::lock_guard lock(promptMutex);
    // Binding null clears the flag and installs a fresh default rather than leaving a null pointer
    // to dereference.
    bound = implementation != nullptr;
    current() = implementation ? std::move(implementation) : std::make_shared<Unbound>();
}

} // namespace platform::fiscalcom
