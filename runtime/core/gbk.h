// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Texts inside the runtime are GBK (code page 936) bytes. These two are the only crossings.
namespace runtime {

// Characters that GBK cannot hold become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// Bytes that are not valid GBK become U+FFFD, so untrusted text always converts.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace runtime
