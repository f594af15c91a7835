// libcurl opened on first use: the program's transfers (HTTP, mail, FTP, the marking service)
// call the functions below, which take libcurl's own from the library loaded the first time one
// is called, so that the program does not load libcurl and the libraries it pulls in (GnuTLS,
// LDAP, SSH, SASL …) at every start. The functions keep libcurl's names and contracts; libcurl
// initialises itself on its first handle. Without the library a call fails as libcurl reports
// a failed initialisation (no handle, CURLE_FAILED_INIT).
// Compiled on its own (not in a unity batch): the definitions need curl.h without its type checks.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>

namespace {

void *curlLibrary()
{
    static void *const handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// libcurl's own function of that name (a look-up in the library itself, never this program's).
template <class F>
F real(const char *name)
{
    void *lib = curlLibrary();
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    static const auto f = real<decltype(&curl_global_init)>("curl_global_init");
    return f ? f(flags) : CURLE_FAILED_INIT;
}

void curl_free(void *p)
{
    static const auto f = real<decltype(&curl_free)>("curl_free");
    if (f)
        f(p);
}

CURL *curl_easy_init(void)
{
    static const auto f = real<decltype(&curl_easy_init)>("curl_easy_init");
    return f ? f() : nullptr;
}

// The value's type follows from the option's number, as in libcurl itself.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    static const auto f = real<decltype(&curl_easy_setopt)>("curl_easy_setopt");
    if (!f)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode r;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        r = f(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_OFF_T || option >= CURLOPTTYPE_BLOB)
        r = f(curl, option, va_arg(args, void *));
    else
        r = f(curl, option, va_arg(args, curl_off_t));
    va_end(args);
    return r;
}

CURLcode curl_easy_perform(CURL *curl)
{
    static const auto f = real<decltype(&curl_easy_perform)>("curl_easy_perform");
    return f ? f(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL *curl)
{
    static const auto f = real<decltype(&curl_easy_cleanup)>("curl_easy_cleanup");
    if (f)
        f(curl);
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    static const auto f = real<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
    if (!f)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void *out = va_arg(args, void *);
    va_end(args);
    return f(curl, info, out);
}

const char *curl_easy_strerror(CURLcode code)
{
    static const auto f = real<decltype(&curl_easy_strerror)>("curl_easy_strerror");
    return f ? f(code) : "libcurl is not loaded";
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data)
{
    static const auto f = real<decltype(&curl_slist_append)>("curl_slist_append");
    return f ? f(list, data) : nullptr;
}

void curl_slist_free_all(struct curl_slist *list)
{
    static const auto f = real<decltype(&curl_slist_free_all)>("curl_slist_free_all");
    if (f)
        f(list);
}

CURLSH *curl_share_init(void)
{
    static const auto f = real<decltype(&curl_share_init)>("curl_share_init");
    return f ? f() : nullptr;
}

// What to share is an int, the lock functions and the user data pointers, as in libcurl itself.
CURLSHcode curl_share_setopt(CURLSH *share, CURLSHoption option, ...)
{
    static const auto f = real<decltype(&curl_share_setopt)>("curl_share_setopt");
    if (!f)
        return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode r;
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        r = f(share, option, va_arg(args, int));
    else
        r = f(share, option, va_arg(args, void *));
    va_end(args);
    return r;
}

CURLSHcode curl_share_cleanup(CURLSH *share)
{
    static const auto f = real<decltype(&curl_share_cleanup)>("curl_share_cleanup");
    return f ? f(share) : CURLSHE_NOT_BUILT_IN;
}

CURLM *curl_multi_init(void)
{
    static const auto f = real<decltype(&curl_multi_init)>("curl_multi_init");
    return f ? f() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM *multi, CURL *curl)
{
    static const auto f = real<decltype(&curl_multi_add_handle)>("curl_multi_add_handle");
    return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM *multi, CURL *curl)
{
    static const auto f = real<decltype(&curl_multi_remove_handle)>("curl_multi_remove_handle");
    return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM *multi, int *running)
{
    static const auto f = real<decltype(&curl_multi_perform)>("curl_multi_perform");
    return f ? f(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int *numFds)
{
    static const auto f = real<decltype(&curl_multi_poll)>("curl_multi_poll");
    return f ? f(multi, extra, extraCount, timeoutMs, numFds) : CURLM_INTERNAL_ERROR;
}

CURLMsg *curl_multi_info_read(CURLM *multi, int *left)
{
    static const auto f = real<decltype(&curl_multi_info_read)>("curl_multi_info_read");
    return f ? f(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM *multi)
{
    static const auto f = real<decltype(&curl_multi_cleanup)>("curl_multi_cleanup");
    return f ? f(multi) : CURLM_INTERNAL_ERROR;
}

CURLU *curl_url(void)
{
    static const auto f = real<decltype(&curl_url)>("curl_url");
    return f ? f() : nullptr;
}

void curl_url_cleanup(CURLU *handle)
{
    static const auto f = real<decltype(&curl_url_cleanup)>("curl_url_cleanup");
    if (f)
        f(handle);
}

CURLUcode curl_url_get(CURLU *handle, CURLUPart what, char **part, unsigned int flags)
{
    static const auto f = real<decltype(&curl_url_get)>("curl_url_get");
    return f ? f(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU *handle, CURLUPart what, const char *part, unsigned int flags)
{
    static const auto f = real<decltype(&curl_url_set)>("curl_url_set");
    return f ? f(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

} // extern "C"
