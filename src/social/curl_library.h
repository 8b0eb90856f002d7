#pragma once
// libcurl, opened on the first request instead of linked: a run that never talks
// to the backend maps neither it nor the TLS, Kerberos, LDAP and SSH libraries it
// brings along (several megabytes of a process that otherwise needs little).
// Only the types and constants of <curl/curl.h> are used; every call goes
// through this table.
#include <curl/curl.h>

#include <string>

namespace pawlane {

inline constexpr const char* CURL_LIBRARY_NAME = "libcurl.so.4";

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_reset)(CURL* handle);
    void (*easy_cleanup)(CURL* handle);
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* line);
    void (*slist_free_all)(curl_slist* list);
};

struct CurlLoad {
    const CurlLibrary* library = nullptr;  // null when it could not be loaded
    std::string error;                     // why, for the user; empty when loaded
};

// Opens the library of that name and runs its global set-up, once per name and
// process; every later call returns the same answer. It is never closed: handles
// of other threads may outlive any caller. Safe from several threads at once.
const CurlLoad& loadCurl(const std::string& name = CURL_LIBRARY_NAME);

}  // namespace pawlane
