// libcups's entry points the program calls, opened on the first call. Each
// forwards to the library's own; when the library cannot be opened each
// fails the way the library reports failure (no connection, no printer, an
// error status), and the last error says why.

#include "platform/ondemand/OnDemandLibrary.h"

#include <cups/cups.h>

namespace {

// The function-local static is built on the first call, and C++ makes that first build
// thread-safe. Every entry point below shares this one object, so libcups is opened at most once.
platform::ondemand::OnDemandLibrary &cups()
{
    static platform::ondemand::OnDemandLibrary library("libcups.so.2");
    return library;
}

// Each forwarding function gets its own static `real`, so each name is looked up only on that
// function's first call and the result is reused afterwards.
#define CUPS_ENTRY(name) ONDEMAND_ENTRY(cups, name)

} // namespace

extern "C" {

const char *cupsLastErrorString()
{
    CUPS_ENTRY(cupsLastErrorString);
    // When the library could not be opened, every entry point here finds `real` null and fails.
    // This message is then what callers report as the last error.
    return real ? real() : "libcups não encontrada";
}

const char *cupsServer()
{
    CUPS_ENTRY(cupsServer);
    return real ? real() : "";
}

void cupsSetServer(const char *server)
{
    CUPS_ENTRY(cupsSetServer);
    if (real)
        real(server);
}

http_encryption_t cupsEncryption()
{
    CUPS_ENTRY(cupsEncryption);
    // HTTP_ENCRYPTION_IF_REQUESTED is returned without a library, so callers still get a valid
    // enum value.
    return real ? real() : HTTP_ENCRYPTION_IF_REQUESTED;
}

int ippPort()
{
    CUPS_ENTRY(ippPort);
    // 631 is the well-known IPP port, so any address built from it still looks normal.
    return real ? real() : 631;
}

http_t *httpConnect2(const char *host, int port, http_addrlist_t *addresses, int family,
                     http_encryption_t encryption, int blocking, int msec, int *cancel)
{
    CUPS_ENTRY(httpConnect2);
    // A null connection is how a failed connect is reported. Passing it on to the other entry
    // points meets their own fallbacks.
    return real ? real(host, port, addresses, family, encryption, blocking, msec, cancel)
                : nullptr;
}

void httpClose(http_t *http)
{
    CUPS_ENTRY(httpClose);
    if (real)
        real(http);
}

int cupsGetDests2(http_t *http, cups_dest_t **dests)
{
    CUPS_ENTRY(cupsGetDests2);
    // Nulling `*dests` and returning 0 means "no destinations". A caller's cupsFreeDests(0,
    // nullptr) then does nothing harmful.
    if (!real) {
        *dests = nullptr;
        return 0;
    }
    return real(http, dests);
}

cups_dest_t *cupsGetNamedDest(http_t *http, const char *name, const char *instance)
{
    CUPS_ENTRY(cupsGetNamedDest);
    return real ? real(http, name, instance) : nullptr;
}

void cupsFreeDests(int count, cups_dest_t *dests)
{
    CUPS_ENTRY(cupsFreeDests);
    if (real)
        real(count, dests);
}

int cupsGetJobs2(http_t *http, cups_job_t **jobs, const char *name, int myjobs, int whichjobs)
{
    CUPS_ENTRY(cupsGetJobs2);
    // Unlike cupsGetDests2, this returns -1 to signal failure, and `*jobs` is still nulled so a
    // later cupsFreeJobs is harmless.
    if (!real) {
        *jobs = nullptr;
        return -1;
    }
    return real(http, jobs, name, myjobs, whichjobs);
}

void cupsFreeJobs(int count, cups_job_t *jobs)
{
    CUPS_ENTRY(cupsFreeJobs);
    if (real)
        real(count, jobs);
}

int cupsCreateJob(http_t *http, const char *name, const char *title, int num_options,
                  cups_option_t *options)
{
    CUPS_ENTRY(cupsCreateJob);
    // A job id of 0 means no job was created.
    return real ? real(http, name, title, num_options, options) : 0;
}

http_status_t cupsStartDocument(http_t *http, const char *name, int job_id, const char *docname,
                                const char *format, int last_document)
{
    CUPS_ENTRY(cupsStartDocument);
    return real ? real(http, name, job_id, docname, format, last_document) : HTTP_STATUS_ERROR;
}

http_status_t cupsWriteRequestData(http_t *http, const char *buffer, size_t length)
{
    CUPS_ENTRY(cupsWriteRequestData);
    return real ? real(http, buffer, length) : HTTP_STATUS_ERROR;
}

ipp_status_t cupsFinishDocument(http_t *http, const char *name)
{
    CUPS_ENTRY(cupsFinishDocument);
    // IPP_STATUS_ERROR_INTERNAL makes a missing library read as a failed finish, the same as for
    // cupsCancelJob2 below.
    return real ? real(http, name) : IPP_STATUS_ERROR_INTERNAL;
}

ipp_status_t cupsCancelJob2(http_t *http, const char *name, int job_id, int purge)
{
    CUPS_ENTRY(cupsCancelJob2);
    return real ? real(http, name, job_id, purge) : IPP_STATUS_ERROR_INTERNAL;
}

} // extern "C"
