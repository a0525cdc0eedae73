#pragma once

// What the component asks of the user: a certificate password and the choice
// of a certificate. The fiscal layer binds it to the application's prompt
// interface; while unbound every prompt counts as cancelled.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform::fiscalcom {

class IPrompter
{
public:
    virtual ~IPrompter() = default;
    // A hidden text; nullopt when cancelled.
    virtual std::optional<QString> askSecret(const QString &caption, const QString &prompt) = 0;
    // One of the rows (columns joined by tabs); nullopt when cancelled.
    virtual std::optional<int>
    chooseRow(const QString &caption, const QStringList &headers, const QStringList &rows) = 0;
    virtual void inform(const QString &caption, const QString &text) = 0;
};

IPrompter &prompter();
// False while no implementation is bound (every prompt counts as cancelled).
bool prompterBound();
// nullptr restores the unbound default.
void setPrompter(std::shared_ptr<IPrompter> implementation);

} // namespace platform::fiscalcom
