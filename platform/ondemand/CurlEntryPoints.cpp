// libcurl's entry points the program calls, opened on the first call. Each
// forwards to the library's own; when the library cannot be opened each
// fails the way the library reports failure, so callers say what failed as
// they would for any transfer error.

#include "platform/ondemand/OnDemandLibrary.h"

// Plain declarations: the type-checking macros would rename the variadic
// entry points defined here.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

namespace {

platform::ondemand::OnDemandLibrary &curl()
{
    // The OpenSSL flavour: the web services hand it OpenSSL's TLS context.
    static platform::ondemand::OnDemandLibrary library("libcurl.so.4");
    return library;
}

#define CURL_ENTRY(name) ONDEMAND_ENTRY(curl, name)

using AnyFunction = void (*)();

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    CURL_ENTRY(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init()
{
    CURL_ENTRY(curl_easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL *handle)
{
    CURL_ENTRY(curl_easy_cleanup);
    if (real)
        real(handle);
}

void curl_easy_reset(CURL *handle)
{
    CURL_ENTRY(curl_easy_reset);
    if (real)
        real(handle);
}

CURLcode curl_easy_perform(CURL *handle)
{
    CURL_ENTRY(curl_easy_perform);
    return real ? real(handle) : CURLE_FAILED_INIT;
}

// The option's number says the type of its one argument.
CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    CURL_ENTRY(curl_easy_setopt);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(handle, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(handle, option, va_arg(arguments, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(handle, option, va_arg(arguments, curl_off_t));
    else
        result = real(handle, option, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...)
{
    CURL_ENTRY(curl_easy_getinfo);
    if (!real)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = real(handle, info, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

const char *curl_easy_strerror(CURLcode code)
{
    CURL_ENTRY(curl_easy_strerror);
    return real ? real(code) : "libcurl não encontrada";
}

curl_version_info_data *curl_version_info(CURLversion version)
{
    CURL_ENTRY(curl_version_info);
    return real ? real(version) : nullptr;
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *text)
{
    CURL_ENTRY(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist *list)
{
    CURL_ENTRY(curl_slist_free_all);
    if (real)
        real(list);
}

curl_mime *curl_mime_init(CURL *handle)
{
    CURL_ENTRY(curl_mime_init);
    return real ? real(handle) : nullptr;
}

void curl_mime_free(curl_mime *mime)
{
    CURL_ENTRY(curl_mime_free);
    if (real)
        real(mime);
}

curl_mimepart *curl_mime_addpart(curl_mime *mime)
{
    CURL_ENTRY(curl_mime_addpart);
    return real ? real(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart *part, const char *name)
{
    CURL_ENTRY(curl_mime_name);
    return real ? real(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filedata(curl_mimepart *part, const char *fileName)
{
    CURL_ENTRY(curl_mime_filedata);
    return real ? real(part, fileName) : CURLE_FAILED_INIT;
}

} // extern "C"
