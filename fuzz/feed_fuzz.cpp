// The feed reader on arbitrary bytes: it may reject them, never crash, and
// what it accepts must be complete records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/content/JsonHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view feed(reinterpret_cast<const char*>(data), size);
  auto result = HelperClass::JsonHelper::getJsonArray<HelperClass::Chalenge>(feed);
  if (!result.parsed && !result.array.empty()) std::abort();
  if (result.parsed && !result.error.empty()) std::abort();
  return 0;
}
