// Reads a feed (a JSON array of records) the way the service sends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Chalenge.h"

namespace HelperClass {

// What a record type needs for the reader: its members by name and kind.
template <typename T>
struct JsonRecord;

enum class JsonFieldKind { Int32, Text };

template <typename T>
struct JsonField {
  const char* name;
  JsonFieldKind kind;
  std::int32_t T::*intMember;
  std::string T::*textMember;
};

template <>
struct JsonRecord<Chalenge> {
  static constexpr JsonField<Chalenge> fields[] = {
      {"id", JsonFieldKind::Int32, &Chalenge::id, nullptr},
      {"colortemp", JsonFieldKind::Int32, &Chalenge::colortemp, nullptr},
      {"title", JsonFieldKind::Text, nullptr, &Chalenge::title},
      {"question", JsonFieldKind::Text, nullptr, &Chalenge::question},
  };
};

template <typename T>
struct JsonArrayResult {
  bool parsed = false;               // false: the text is not a JSON array (or wrapper) at all
  std::string error;                 // why, when not parsed
  std::vector<T> array;              // the complete records, in feed order
  std::vector<std::string> skipped;  // one line per element left out, saying why
};

class JsonHelper {
 public:
  template <typename T>
  struct Wrapper {
    std::vector<T> array;
  };

  // The feed is read as the member "array" of { "array": <feed>} so that it
  // accepts exactly what that wrapped text accepts. Elements that are not
  // objects, or lack a member, or carry one of the wrong type, are skipped.
  template <typename T>
  static JsonArrayResult<T> getJsonArray(std::string_view json);
};

// The reader itself, shared by every record type.
namespace detail {
struct FieldSlot {
  const char* name;
  JsonFieldKind kind;
};
struct RecordSink {
  virtual ~RecordSink() = default;
  virtual void Clear() = 0;
  virtual void Begin() = 0;
  virtual void SetInt(std::size_t field, std::int32_t value) = 0;
  virtual void SetText(std::size_t field, std::string&& value) = 0;
  virtual void Commit() = 0;
};
bool ReadWrappedArray(std::string_view feed, const FieldSlot* fields, std::size_t count, RecordSink& sink,
                      std::string& error, std::vector<std::string>& skipped);
}  // namespace detail

template <typename T>
JsonArrayResult<T> JsonHelper::getJsonArray(std::string_view json) {
  constexpr auto& fields = JsonRecord<T>::fields;
  constexpr std::size_t n = sizeof(fields) / sizeof(fields[0]);
  detail::FieldSlot slots[n];
  for (std::size_t i = 0; i < n; ++i) slots[i] = {fields[i].name, fields[i].kind};

  struct Sink : detail::RecordSink {
    std::vector<T>* out;
    T current{};
    void Clear() override { out->clear(); }
    void Begin() override { current = T{}; }
    void SetInt(std::size_t f, std::int32_t v) override { current.*(fields[f].intMember) = v; }
    void SetText(std::size_t f, std::string&& v) override { current.*(fields[f].textMember) = std::move(v); }
    void Commit() override { out->push_back(std::move(current)); }
  } sink;

  JsonArrayResult<T> result;
  sink.out = &result.array;
  result.parsed = detail::ReadWrappedArray(json, slots, n, sink, result.error, result.skipped);
  if (!result.parsed) result.array.clear();
  return result;
}

}  // namespace HelperClass
