// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/Constants.h"
#include "platform/TypedValue.h"
#include "runtime/core/template_model.h"

namespace runtime {

// The loaded pool. Its texts and byte sets live as long as the pool and are never released by
// the program.
class ConstantPool {
 public:
  void Load(const std::vector<Constant>& constants);
  size_t size() const { return entries_.size(); }
  // Omitted for an index outside the pool.
  platform::TypedValue Get(int32_t index) const;

 private:
  struct Entry {
    platform::TypeCode type;
    std::vector<uint8_t> storage;  // a zero-terminated text, or a byte-set block
    double number;
  };
  std::vector<Entry> entries_;
};

ConstantPool& Pool();

}  // namespace runtime
