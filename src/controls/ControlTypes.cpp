/*
 * Implements the letter-case and password helpers for line edits. The chosen case is kept in a
 * dynamic property of the edit, so that EditCharCase and the textEdited handler read it back.
 */
#include "src/controls/ControlTypes.h"

#include <QLineEdit>
#include <QVariant>

namespace {

const char *const kCharCaseProperty = "mdfeCharCase";

QString inCase(const QString &text, TEditCharCase charCase)
{
    switch (charCase) {
    case ecUpperCase:
        return text.toUpper();
    case ecLowerCase:
        return text.toLower();
    case ecNormal:
        break;
    }
    return text;
}

} // namespace

void SetEditCharCase(QLineEdit *edit, TEditCharCase charCase)
{
    // The handler is connected only on the first call, detected by the property being absent, so
    // later case changes add no second handler.
    const bool first = !edit->property(kCharCaseProperty).isValid();
    edit->setProperty(kCharCaseProperty, int(charCase));
    if (first) {
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const QString wanted = inCase(text, EditCharCase(edit));
            if (wanted == text)
                return;
            // setText moves the cursor to the end, so the position from before the change is put
            // back.
            const int cursor = edit->cursorPosition();
            edit->setText(wanted);
            edit->setCursorPosition(cursor);
            // The change is still the user's own.
            emit edit->textEdited(wanted);
        });
    }
    // Text already in the edit is converted at once, not only what is typed later.
    const QString wanted = inCase(edit->text(), charCase);
    if (wanted != edit->text())
        edit->setText(wanted);
}

TEditCharCase EditCharCase(const QLineEdit *edit)
{
    const QVariant value = edit->property(kCharCaseProperty);
    return value.isValid() ? TEditCharCase(value.toInt()) : ecNormal;
}

void SetEditPasswordChar(QLineEdit *edit, QChar passwordChar)
{
    // Only null versus non-null matters; the character itself is not used.
    edit->setEchoMode(passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}
