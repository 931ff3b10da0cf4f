// SPDX-License-Identifier: MIT
#include "runtime/commands/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace runtime::http {
namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::mutex gInitMutex;
bool gInitialized = false;

struct Sink {
  std::vector<uint8_t>& body;
  size_t cap;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t offered = size * count;
  const size_t take = std::min(offered, sink->cap - sink->body.size());
  try {
    sink->body.insert(sink->body.end(), data, data + take);
  } catch (...) {
    return 0;  // no exception may cross libcurl
  }
  // A short count makes libcurl abort the transfer; what was kept is the result.
  return take == offered ? offered : 0;
}

// Owns the easy handle, URL handle and header list so every early return frees them.
struct Request {
  CURL* easy = curl_easy_init();
  CURLU* url = curl_url();
  curl_slist* headers = nullptr;
  ~Request() {
    curl_easy_cleanup(easy);
    curl_url_cleanup(url);
    curl_slist_free_all(headers);
  }
};

}  // namespace

std::vector<uint8_t> Get(std::string_view address, const Limits& limits) {
  std::vector<uint8_t> body;
  const std::string_view target = address.substr(0, address.find('#'));
  // A NUL would silently shorten the address libcurl sees.
  if (target.empty() || target.find('\0') != std::string_view::npos) return body;

  std::string text;
  try {
    text.assign(target);
  } catch (...) {
    return body;
  }
  Request request;
  if (!request.easy || !request.url) return body;
  // No CURLU_GUESS_SCHEME: a bare host name is not an address we were asked to fetch.
  if (curl_url_set(request.url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return body;
  // Replaces libcurl's own Accept line rather than adding a second one.
  request.headers = curl_slist_append(nullptr, "Accept: */*");
  if (!request.headers) return body;

  Sink sink{body, limits.maxBodyBytes};
  CURL* easy = request.easy;
  curl_easy_setopt(easy, CURLOPT_CURLU, request.url);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // An empty proxy also stops libcurl reading http_proxy, all_proxy and the like.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  // Time-outs must not use SIGALRM: the caller is the UI thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  // The result code is not needed: whatever arrived before a failure is the answer.
  curl_easy_perform(easy);
  return body;
}

void GlobalInit() {
  std::lock_guard lock(gInitMutex);
  if (gInitialized) return;
  gInitialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void GlobalCleanup() {
  std::lock_guard lock(gInitMutex);
  if (!gInitialized) return;
  curl_global_cleanup();
  gInitialized = false;
}

}  // namespace runtime::http
