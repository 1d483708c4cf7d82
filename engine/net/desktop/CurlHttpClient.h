#pragma once

#include <memory>

#include "engine/net/HttpClient.h"

namespace engine {

// libcurl's multi interface on one worker thread. HTTPS only, also for redirects (at most
// 3); server certificates are always verified.
std::unique_ptr<HttpClient> CreateCurlHttpClient();

}  // namespace engine
