#pragma once

// The general message box: any text and caption, a set of buttons and an
// icon, answered with the ModalResult of the button pressed (mrYes, mrNo,
// mrCancel, ...). Forms ask "Há dados ainda não gravados. Quer gravá-los
// agora?" with Yes, No and Cancel through it.
//
//     switch (ui::messageBox(texto, "Fechar", ui::MessageButtons::YesNoCancel,
//                            ui::MessageIcon::Warning)) { ... }
//
// The box goes through the registered ui::IUserInterface when it also
// implements IMessageBoxes (the Qt implementation and the scripted one of the
// tests do). Any other implementation gets the nearest plain box: OK-only
// boxes become showMessage, Yes/No and OK/Cancel become confirm, and a box
// with a Cancel button answers mrCancel without asking, so that nothing is
// decided for the user where the implementation cannot ask.
//
// Header-only: code without Qt Widgets may include it.

#include "lib/core/ui/ModalResult.h"
#include "lib/core/UserInterface.h"

#include <QString>

namespace ui {

enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageIcon { None, Error, Question, Warning, Information };

class IMessageBoxes
{
public:
    virtual ~IMessageBoxes() = default;
    virtual int messageBox(const QString &text,
                           const QString &caption,
                           MessageButtons buttons,
                           MessageIcon icon)
        = 0;
    // The same box with the button that Enter presses given by its result
    // (the first button when it has none of that result).
    virtual int messageBoxWithDefault(const QString &text,
                                      const QString &caption,
                                      MessageButtons buttons,
                                      MessageIcon icon,
                                      int defaultResult)
    {
        (void)defaultResult;
        return messageBox(text, caption, buttons, icon);
    }
};

inline int messageBox(const QString &text,
                      const QString &caption,
                      MessageButtons buttons,
                      MessageIcon icon = MessageIcon::None)
{
    IUserInterface &target = userInterface();
    if (auto *boxes = dynamic_cast<IMessageBoxes *>(&target))
        return boxes->messageBox(text, caption, buttons, icon);
    MessageKind kind = MessageKind::Information;
    if (icon == MessageIcon::Error)
        kind = MessageKind::Error;
    else if (icon == MessageIcon::Warning)
        kind = MessageKind::Warning;
    else if (icon == MessageIcon::Question)
        kind = MessageKind::Question;
    switch (buttons) {
    case MessageButtons::Ok:
        target.showMessage(kind, caption, text);
        return mrOk;
    case MessageButtons::YesNo:
        return target.confirm(caption, text) ? mrYes : mrNo;
    case MessageButtons::OkCancel:
        return target.confirm(caption, text) ? mrOk : mrCancel;
    case MessageButtons::AbortRetryIgnore:
        return mrAbort;
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
        return mrCancel;
    }
    return mrCancel;
}

// The general box whose default button (the one Enter presses) is the one
// answering defaultResult, as a question that should not go ahead by a
// careless Enter ("No" as the default). Implementations that cannot set the
// default show the plain box.
inline int messageBox(const QString &text,
                      const QString &caption,
                      MessageButtons buttons,
                      MessageIcon icon,
                      int defaultResult)
{
    if (auto *boxes = dynamic_cast<IMessageBoxes *>(&userInterface()))
        return boxes->messageBoxWithDefault(text, caption, buttons, icon, defaultResult);
    return messageBox(text, caption, buttons, icon);
}

} // namespace ui
