#pragma once

// Undoing the work of an operation that failed without hiding why it failed.
// In a catch block:
//
//     } catch (...) {
//         DesfazerSemEncobrir([&] { transacao.rollback(); });
//         throw;
//     }
//
// A rollback that fails too (the connection went away, most often) would
// otherwise replace the error the clerk must see with its own.

#include <functional>

// Runs desfazer; an error it raises is written to the log (ERROR) and
// swallowed, so the caller goes on to raise the error that caused the undo.
void DesfazerSemEncobrir(const std::function<void()> &desfazer);
