// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A blocking HTTP download, built on libcurl alone.
namespace runtime::http {

struct Limits {
  long connectTimeoutMs = 5000;   // connect within 5 s
  long totalTimeoutMs = 10000;    // whole request within 10 s
  size_t maxBodyBytes = 1 << 20;  // read at most 1 MiB of body
};

// Downloads `address` and returns the body bytes; empty when nothing was read. Never throws,
// reports nothing.
//
// The address is cut at its first '#'; an address empty after the cut, or one without an
// http:, https: or file: scheme, makes no request. The body comes back whatever the status.
// A transfer that stops early (time-out, size cap, broken connection) returns the bytes read
// until then, at most maxBodyBytes. Redirects are followed, at most 5, to http and https only;
// one refused or past the limit gives empty, as libcurl drops a followed redirect's own body.
std::vector<uint8_t> Get(std::string_view address, const Limits& limits = {});

// curl_global_init; idempotent. Call once at program start, before any thread is started.
void GlobalInit();
// Undoes GlobalInit; does nothing when not initialised.
void GlobalCleanup();

}  // namespace runtime::http
