#include "social/curl_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace pawlane {

namespace {

struct Loaded {
    CurlLibrary table{};
    CurlLoad load;
};

template <typename F>
bool bind(void* handle, const char* symbol, F& into, std::string& missing) {
    void* p = ::dlsym(handle, symbol);
    if (!p) {
        missing = symbol;
        return false;
    }
    into = reinterpret_cast<F>(p);
    return true;
}

std::unique_ptr<Loaded> open(const std::string& name) {
    auto out = std::make_unique<Loaded>();
    // Local: its symbols stay out of the global scope, where another copy of
    // libcurl or OpenSSL loaded by someone else could collide with them.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        out->load.error = "Couldn't reach the server (the network library " + name + " could not be loaded).";
        return out;
    }
    auto& t = out->table;
    std::string missing;
    const bool all = bind(handle, "curl_global_init", t.global_init, missing) &&
                     bind(handle, "curl_easy_init", t.easy_init, missing) &&
                     bind(handle, "curl_easy_reset", t.easy_reset, missing) &&
                     bind(handle, "curl_easy_cleanup", t.easy_cleanup, missing) &&
                     bind(handle, "curl_easy_setopt", t.easy_setopt, missing) &&
                     bind(handle, "curl_easy_perform", t.easy_perform, missing) &&
                     bind(handle, "curl_easy_getinfo", t.easy_getinfo, missing) &&
                     bind(handle, "curl_easy_strerror", t.easy_strerror, missing) &&
                     bind(handle, "curl_slist_append", t.slist_append, missing) &&
                     bind(handle, "curl_slist_free_all", t.slist_free_all, missing);
    if (!all) {
        out->load.error = "Couldn't reach the server (the network library " + name + " lacks " + missing + ").";
        return out;
    }
    if (t.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        out->load.error = "Couldn't reach the server (the network library " + name + " failed to start).";
        return out;
    }
    out->load.library = &out->table;
    return out;
}

}  // namespace

const CurlLoad& loadCurl(const std::string& name) {
    // Global set-up is not thread-safe in older libcurl: loading happens under the lock.
    static std::mutex mutex;
    // Never destroyed: a thread's handle is cleaned up through its table at thread exit,
    // which may come after static destruction.
    static auto* loaded = new std::map<std::string, std::unique_ptr<Loaded>>;
    std::lock_guard lock(mutex);
    auto& slot = (*loaded)[name];
    if (!slot) slot = open(name);
    return slot->load;
}

}  // namespace pawlane
