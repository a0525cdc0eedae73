#pragma once

// Small routines that sit beside the configuration report: the canonical
// text of a field's value (from which the customer register builds its
// integrity digest, so the text of every kind must never change), and the
// process-wide slots of the discount and surcharge factories.

#include <QString>

namespace platform::db {
class Field;
} // namespace platform::db

class TUtilidades
{
public:
    TUtilidades() = delete;

    // The canonical text of the field's value: the value about to be written
    // when the record has a pending change, its stored value otherwise.
    //   text, memo           the text itself
    //   small/32-bit integer 18 zero-padded digits ("000000000000000042")
    //   date, time, stamp    "yyyymmddhhnnss"; null is 1899-12-30 00:00:00
    //   other numbers        value x 10000 rounded, 18 zero-padded digits,
    //                        "-" first when negative (1,5 is "000000000000015000")
    // Any other kind (Boolean, blob, nested data set) leaves Text as it was.
    static void ValorCampoTexto(const platform::db::Field *Field, QString &Text);
};

// Singletons whose instance nothing in this program creates; AccessInstance
// is the only way to the slot:
//   0 the current instance (null when the slot is empty)
//   1 the instance, created when the slot is empty
//   2 empties the slot (the instance is not freed)
//   any other request raises Exception "Illegal request <n> in AccessInstance".
// Destroying the current instance empties the slot. Whatever is left in a
// slot is freed when the program ends.
class TDescontoFactory
{
public:
    TDescontoFactory() = default;
    virtual ~TDescontoFactory();
    TDescontoFactory(const TDescontoFactory &) = delete;
    TDescontoFactory &operator=(const TDescontoFactory &) = delete;

    static TDescontoFactory *AccessInstance(int Request);
    // Frees the current instance, if any.
    static void ReleaseInstance();
};

class TAcrescimoFactory
{
public:
    TAcrescimoFactory() = default;
    virtual ~TAcrescimoFactory();
    TAcrescimoFactory(const TAcrescimoFactory &) = delete;
    TAcrescimoFactory &operator=(const TAcrescimoFactory &) = delete;

    static TAcrescimoFactory *AccessInstance(int Request);
};
