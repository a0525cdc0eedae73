#pragma once

// The visual theme of the installation (TABPARAM.tema_sistema), read once at
// start-up, before the splash. It is read through the connection the start-up
// data module then keeps (TomarConexao), so the start-up attaches to the
// database once. Only the splash choice depends on it.

#include <memory>

class TConnection;

class TTemaSistema
{
public:
    TTemaSistema();
    ~TTemaSistema();
    TTemaSistema(const TTemaSistema &) = delete;
    TTemaSistema &operator=(const TTemaSistema &) = delete;

    // The stored theme number; 0 when the row or the value is missing.
    // A database that cannot be opened raises. A query that fails is logged
    // and shown, termination of the program is requested, and 0 returned.
    // The connection opened for it is kept for TomarConexao.
    int LerTemaSistema();

    // The open connection the theme was last read through (null when there
    // is none), handed over once.
    static std::unique_ptr<TConnection> TomarConexao();
    // Closes a connection nobody took.
    static void LiberarConexao();
};
