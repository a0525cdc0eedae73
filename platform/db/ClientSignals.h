#pragma once

// The client library's own answer to SIGINT and SIGTERM. When the first
// database is attached, the library installs handlers for both (keeping any
// handler the program had, which it still calls) and, on either signal,
// shuts down every connection of the process from a thread of its own; the
// program goes on running, without its connections.

namespace platform::db {

// For a program that ends itself on those signals (platform/os/EndSignals.h)
// and must still use its connections on the way out: the library refuses its
// shutdown on a signal, so only the program's own handling acts. Call it
// once, before the first attach; the shutdown the library runs when the
// process exits is left as it is.
void leaveEndSignalsToTheProgram();

// For a process that ends without freeing its objects: the library rolls
// back and detaches every attachment of the process and shuts itself down
// (the embedded engine closes its databases and removes its lock and
// monitor files), waiting timeoutMs at most. No connection of the process
// can be used afterwards.
void shutDownEveryConnection(int timeoutMs);

} // namespace platform::db
