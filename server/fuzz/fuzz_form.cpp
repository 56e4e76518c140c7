// Any bytes as a form body: the decoder answers ok or a reason, never more,
// and what it accepts is valid UTF-8 with unique names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "http/FormDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto r = tovalo::server::http::DecodeForm(body);
  if (r.ok == !r.error.empty()) std::abort();
  if (!r.ok) return 0;
  std::set<std::string_view> names;
  for (const auto& f : r.fields) {
    if (f.name.empty() || !names.insert(f.name).second) std::abort();
    if (!tovalo::server::http::IsValidUtf8(f.name) || !tovalo::server::http::IsValidUtf8(f.value)) std::abort();
    // Decoding never makes text longer.
    if (f.value.size() > size) std::abort();
  }
  return 0;
}
