#pragma once

// Enumerations the platform's controls share (text alignment, vertical text
// layout, border style). Control families of this folder use these rather
// than declaring their own, so that their headers can be included together.

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBorderStyle { bsNone, bsSingle };

#include <functional>

class QObject;

// A plain event handler: the sender is the control or form that raises it.
using TNotifyEvent = std::function<void(QObject *sender)>;
