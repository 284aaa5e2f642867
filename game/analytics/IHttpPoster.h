// The HTTP the analytics code needs: send one GET or POST and poll it once per frame until it is
// done. The desktop poster runs each call on a libcurl worker (engine/platform/HttpPost); tests
// may script one. Calls are owned by whoever sent them; dropping one aborts it. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

class IHttpCall {
public:
    virtual ~IHttpCall() = default;
    virtual bool done() const = 0;
    // Valid once done: the status (0 when no answer came), the body and the transport error.
    virtual long status() const = 0;
    virtual const std::string& body() const = 0;
    virtual const std::string& error() const = 0;
    // A field of the answer (any case); empty when it has none.
    virtual std::string header(const std::string& name) const = 0;
    bool Ok() const { return error().empty() && status() >= 200 && status() < 300; }
};

struct HttpCallRequest {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    double timeoutSeconds = 15;
    std::string caFile;  // extra trust anchor; empty = the system's
    bool gzip = false;   // the poster sends the body gzip-compressed (Content-Encoding: gzip)
};

class IHttpPoster {
public:
    virtual ~IHttpPoster() = default;
    virtual std::unique_ptr<IHttpCall> Send(HttpCallRequest request) = 0;
};

// The libcurl poster of the desktop.
std::unique_ptr<IHttpPoster> MakeDesktopHttpPoster();
