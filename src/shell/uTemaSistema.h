#pragma once

// The visual theme of the installation (TABPARAM.tema_sistema), read once at
// start-up, before the shared connection exists, over a short private
// connection of its own. Only the splash choice depends on it.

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
    int LerTemaSistema();
};
