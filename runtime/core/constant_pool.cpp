// SPDX-License-Identifier: MIT
#include "runtime/core/constant_pool.h"

#include <cstring>

#include "platform/Services.h"

namespace runtime {

// Holds the program's constants in memory and hands them out by index. Load builds one entry per
// constant, in order, so an index is simply the position in the list. Get returns texts and byte
// sets as pointers into the entry's own storage, without copying. Loading again therefore
// invalidates every pointer handed out before. GetConstant reads from the single instance that
// Pool creates on first use.
void ConstantPool::Load(const std::vector<Constant>& constants) {
  entries_.clear();
  for (const auto& constant : constants) {
    Entry entry{constant.type, {}, constant.number};
    if (constant.type == platform::TypeCode::Text) {
      entry.storage.assign(constant.bytes.begin(), constant.bytes.end());
      // Get returns a bare character pointer, so the end must be marked in the storage itself.
      entry.storage.push_back(0);
    } else if (constant.type == platform::TypeCode::ByteSet) {
      platform::ByteSet header{1, static_cast<int32_t>(constant.bytes.size())};
      // Header and data share one block, with the data directly behind the header, because Get
      // casts the start of the storage to a ByteSet.
      entry.storage.resize(sizeof header + constant.bytes.size());
      std::memcpy(entry.storage.data(), &header, sizeof header);
      std::memcpy(entry.storage.data() + sizeof header, constant.bytes.data(), constant.bytes.size());
    }
    entries_.push_back(std::move(entry));
  }
}

platform::TypedValue ConstantPool::Get(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return {};
  const Entry& entry = entries_[static_cast<size_t>(index)];
  switch (entry.type) {
    case platform::TypeCode::Text:
      return platform::TypedValue::Text(reinterpret_cast<const char*>(entry.storage.data()));
    case platform::TypeCode::ByteSet:
      return platform::TypedValue::Bytes(reinterpret_cast<const platform::ByteSet*>(entry.storage.data()));
    case platform::TypeCode::Double:
      return platform::TypedValue::Double(entry.number);
    default:
      return {};
  }
}

ConstantPool& Pool() {
  static ConstantPool pool;
  return pool;
}

}  // namespace runtime

namespace platform {

TypedValue GetConstant(Constant constant) { return runtime::Pool().Get(static_cast<int32_t>(constant)); }

}  // namespace platform
