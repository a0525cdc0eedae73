#pragma once

// Enumerations the platform's controls share (text alignment, vertical text
// layout, border style). Control families of this folder use these rather
// than declaring their own, so that their headers can be included together.

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBorderStyle { bsNone, bsSingle };
// Letter case an edit forces on what is typed or pasted.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

#include <QChar>

#include <functional>

class QLineEdit;
class QObject;

// A plain event handler: the sender is the control or form that raises it.
using TNotifyEvent = std::function<void(QObject *sender)>;

// Makes the line edit keep its text in the given case (upper-casing follows
// the letter's own rules: "ç" becomes "Ç"); typed and pasted text included.
void SetEditCharCase(QLineEdit *edit, TEditCharCase charCase);
TEditCharCase EditCharCase(const QLineEdit *edit);
// A password character hides the text (the style draws its own mask
// character); the null character shows it.
void SetEditPasswordChar(QLineEdit *edit, QChar passwordChar);
