#include "social/curl_transport.h"

#include "social/curl_library.h"

#include <cctype>
#include <memory>

namespace pawlane {

namespace {

struct Sink {
    HttpResponse response;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->response.body.size() + n > CurlTransport::MAX_RESPONSE_BYTES) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->response.body.append(data, n);
    return n;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        sink->response.headers.clear();  // a new response (after 100 Continue) starts over
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        sink->response.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

struct EasyDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* h) const { curl->easy_cleanup(h); }
};

// One handle per thread, so connections are reused; made anew should the thread
// switch to another library (only tests do).
CURL* threadHandle(const CurlLibrary& curl) {
    thread_local std::unique_ptr<CURL, EasyDeleter> handle(nullptr, EasyDeleter{nullptr});
    if (!handle || handle.get_deleter().curl != &curl) handle = {curl.easy_init(), EasyDeleter{&curl}};
    if (handle) curl.easy_reset(handle.get());
    return handle.get();
}

struct ListDeleter {
    const CurlLibrary* curl;
    void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};

}  // namespace

CurlTransport::CurlTransport() : CurlTransport(Timeouts{}) {}

CurlTransport::CurlTransport(Timeouts timeouts, std::string library)
    : timeouts_(timeouts), library_(std::move(library)) {}

Result<HttpResponse> CurlTransport::perform(const HttpRequest& request) {
    // Loaded here, not in the constructor: the backend is made at start even when
    // nobody signs in.
    const CurlLoad& load = loadCurl(library_);
    if (!load.library) return SocialError{SocialError::Kind::network, load.error, 0, {}};
    const CurlLibrary& curl = *load.library;
    CURL* h = threadHandle(curl);
    if (!h) return SocialError{SocialError::Kind::network, "Couldn't start a network request.", 0, {}};

    Sink sink;
    std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{&curl});
    for (const auto& [k, v] : request.headers) {
        const std::string line = k + ": " + v;
        curl_slist* next = curl.slist_append(headers.get(), line.c_str());
        if (!next) return SocialError{SocialError::Kind::network, "Couldn't start a network request.", 0, {}};
        headers.release();
        headers.reset(next);
    }
    // curl adds "Expect: 100-continue" to large POSTs; the answer is not worth the wait.
    headers.reset(curl.slist_append(headers.release(), "Expect:"));

    curl.easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connectMs);
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, timeouts_.requestMs);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MAX_RESPONSE_BYTES));
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &sink);
    if (request.method == "POST") {
        curl.easy_setopt(h, CURLOPT_POST, 1L);
        curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        }
    }

    const CURLcode rc = curl.easy_perform(h);
    // Leave no pointer into this frame's lists or sink in the reused handle.
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return SocialError{SocialError::Kind::network, "The server's answer was too large.", 0, {}};
    if (rc != CURLE_OK) {
        const std::string what = rc == CURLE_OPERATION_TIMEDOUT ? "The server took too long to answer."
                                                                : std::string("Couldn't reach the server (") +
                                                                      curl.easy_strerror(rc) + ").";
        return SocialError{SocialError::Kind::network, what, 0, {}};
    }
    long status = 0;
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    sink.response.status = static_cast<int>(status);
    return std::move(sink.response);
}

}  // namespace pawlane
