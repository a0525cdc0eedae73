#include "lib/core/UserInterface.h"

namespace ui {
namespace {

class HeadlessStatusWindow final : public IStatusWindow
{
public:
    void setMessage(const QString &) override {}
    void setProgress(int) override {}
};

class HeadlessUserInterface final : public IUserInterface
{
public:
    void showMessage(MessageKind, const QString &, const QString &) override {}
    bool confirm(const QString &, const QString &) override { return false; }
    void setWaitCursor(bool) override {}
    std::unique_ptr<IStatusWindow> showStatusWindow(const StatusWindowOptions &) override
    {
        return std::make_unique<HeadlessStatusWindow>();
    }
    std::optional<QString> askText(const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    std::optional<int> chooseRow(const QString &, const QStringList &, const QStringList &) override
    {
        return std::nullopt;
    }
    void processEvents() override {}
};

std::shared_ptr<IUserInterface> &current()
{
    static std::shared_ptr<IUserInterface> instance = std::make_shared<HeadlessUserInterface>();
    return instance;
}

} // namespace

IUserInterface &userInterface()
{
    return *current();
}

void setUserInterface(std::shared_ptr<IUserInterface> implementation)
{
    current() = implementation ? std::move(implementation)
                               : std::make_shared<HeadlessUserInterface>();
}

} // namespace ui
