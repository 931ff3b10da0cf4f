// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace runtime {

// Lets a function return either a value or an error message, and lets callers hand the error
// upward without exceptions.
struct Error {
  std::string message;
};

// A value or the reason there is none. Callers pass errors on with TRY.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  // std::get throws if the other alternative is held, so check ok() first.
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T release() { return std::move(std::get<T>(state_)); }
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

struct Ok {};
using Status = Result<Ok>;

}  // namespace runtime

// The GNU statement expression makes the return leave the calling function, whose return type must
// accept an Error; its last statement supplies the unwrapped value.
#define TRY(expression)                                          \
  ({                                                             \
    auto try_result_ = (expression);                             \
    if (!try_result_.ok()) return ::runtime::Error{try_result_.error()}; \
    try_result_.release();                                       \
  })
