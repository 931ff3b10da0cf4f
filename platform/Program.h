// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/TypedValue.h"

// What the program hands the runtime: its start routine and its event routines by name,
// which the window template's bindings refer to.
namespace platform {

// Event arguments come as typed values; a routine without a result gives an omitted value.
using RoutineThunk = TypedValue (*)(int32_t count, const TypedValue* args);

struct RoutineEntry {
  std::string_view name;
  RoutineThunk thunk;
};

struct ProgramEntry {
  int32_t (*start)();
  std::span<const RoutineEntry> routines;
};

namespace detail {

template <typename T>
T Argument(int32_t count, const TypedValue* args, int32_t index) {
  static_assert(std::is_same_v<T, int32_t>, "event arguments are integers");
  return index < count ? args[index].AsInteger() : 0;
}

template <typename R, typename... A, size_t... I>
TypedValue Invoke(R (*fn)(A...), int32_t count, const TypedValue* args, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(Argument<A>(count, args, static_cast<int32_t>(I))...);
    return {};
  } else {
    static_assert(std::is_same_v<R, int32_t>, "event routines return nothing or an integer");
    return TypedValue::Integer(fn(Argument<A>(count, args, static_cast<int32_t>(I))...));
  }
}

template <auto F>
struct Thunk;
template <typename R, typename... A, R (*F)(A...)>
struct Thunk<F> {
  static TypedValue Call(int32_t count, const TypedValue* args) {
    return Invoke(F, count, args, std::index_sequence_for<A...>{});
  }
};

}  // namespace detail

// Routine<OnNewNoteClicked>("OnNewNoteClicked") makes a table entry for any plain routine.
template <auto F>
constexpr RoutineEntry Routine(std::string_view name) {
  return {name, &detail::Thunk<F>::Call};
}

}  // namespace platform

// Published by the program.
const platform::ProgramEntry& CorvalenProgram();
