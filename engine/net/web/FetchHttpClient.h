#pragma once

#include <memory>

#include "engine/net/HttpClient.h"

namespace engine {

// The HTTP client over the browser's fetch: https only, the request's size cap and
// timeouts; cross-origin as the browser allows (a server that sends no CORS headers is an
// error like an unreachable one). The browser follows redirects itself; an answer that
// ended anywhere but https fails. Answers are handed over by Poll.
std::unique_ptr<HttpClient> CreateFetchHttpClient();

}  // namespace engine
