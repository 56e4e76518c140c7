/*
 * Streams a feed through a SAX parser and hands typed records to a RecordSink without building a
 * document tree. ReadWrappedArray wraps the text and FeedSax follows the nesting: Begin at each
 * object in the array, SetInt or SetText for known fields, Commit once every field has arrived
 * with the right type. A faulty element is noted and parsing goes on; a syntax error or a feed
 * that is not an array ends it. Records may already be committed by then, so the caller must drop
 * them on false, as getJsonArray does.
 */
#include "JsonHelper.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace HelperClass::detail {

namespace {

using json = nlohmann::json;

// Skipped elements are described one by one up to this many, then counted.
constexpr std::size_t kMaxSkipLines = 20;

// depth_ counts open containers: 1 is inside the wrapper, 2 inside the feed's array, 3 inside a
// record. A callback that returns false stops the parse. Each field owns one bit of an unsigned,
// so a record type may not have more fields than that has bits.
class FeedSax {
 public:
  FeedSax(const FieldSlot* fields, std::size_t count, RecordSink& sink, std::vector<std::string>& skipped)
      : fields_(fields), count_(count), sink_(sink), skipped_(skipped) {}

  std::string error;
  std::size_t extraSkipped = 0;

  bool null() { return Primitive(Kind::Null, 0, nullptr); }
  bool boolean(bool) { return Primitive(Kind::Other, 0, nullptr); }
  bool number_integer(json::number_integer_t v) { return Integer(static_cast<long double>(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Integer(static_cast<long double>(v)); }
  bool number_float(json::number_float_t, const json::string_t&) { return Primitive(Kind::Other, 0, nullptr); }
  bool string(json::string_t& v) { return Primitive(Kind::Text, 0, &v); }
  bool binary(json::binary_t&) { return Primitive(Kind::Other, 0, nullptr); }

  bool start_object(std::size_t) { return Open(/*isObject=*/true); }
  bool start_array(std::size_t) { return Open(/*isObject=*/false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(json::string_t& k) {
    // The feed text can itself add members to the wrapper, as in [1], "x": 2; only a value that
    // follows "array" is read.
    if (depth_ == 1) {
      expectArray_ = (k == "array");
    } else if (inRecord_ && depth_ == 3) {
      // Stays -1 for an unknown key, whose value is then ignored.
      field_ = -1;
      for (std::size_t i = 0; i < count_; ++i)
        if (k == fields_[i].name) field_ = static_cast<int>(i);
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    // Positions count from the start of the wrapper, which is 11 characters long.
    error = "not valid JSON near byte " + std::to_string(position > 11 ? position - 11 : 0);
    return false;
  }

 private:
  enum class Kind { Null, Int, Text, Other };

  bool Integer(long double v) {
    // 3000000000 is above 2147483647, so it becomes Kind::Other and the record is skipped instead
    // of holding a truncated number.
    bool fits = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
    return Primitive(fits ? Kind::Int : Kind::Other, fits ? static_cast<std::int32_t>(v) : 0, nullptr);
  }

  bool Primitive(Kind kind, std::int32_t number, json::string_t* text) {
    if (depth_ == 1) {
      if (!expectArray_) return true;
      expectArray_ = false;
      if (kind == Kind::Null) {  // { "array": null } holds no records
        sink_.Clear();
        return true;
      }
      error = "the feed is not a JSON array";
      return false;
    }
    if (inArray_ && depth_ == 2) {
      // Skipped elements count too, so the number in a message is the element's position in the
      // feed, from 0.
      ++element_;
      Skip("is not an object");
      return true;
    }
    if (inRecord_ && depth_ == 3 && field_ >= 0) {
      const std::size_t f = static_cast<std::size_t>(field_);
      const unsigned bit = 1u << f;
      if (fields_[f].kind == JsonFieldKind::Int32 && kind == Kind::Int) {
        sink_.SetInt(f, number);
        seen_ |= bit;
        // The last of several equal keys decides: "id": "x", "id": 5 is accepted with 5, while the
        // reverse order leaves the bad bit set.
        bad_ &= ~bit;
      } else if (fields_[f].kind == JsonFieldKind::Text && kind == Kind::Text) {
        sink_.SetText(f, std::move(*text));
        seen_ |= bit;
        bad_ &= ~bit;
      } else {
        bad_ |= bit;
      }
    }
    return true;
  }

  bool Open(bool isObject) {
    if (depth_ == 1 && expectArray_) {
      expectArray_ = false;
      if (isObject) {
        error = "the feed is not a JSON array";
        return false;
      }
      inArray_ = true;
      element_ = -1;
      sink_.Clear();  // a later "array" member replaces an earlier one
    } else if (inArray_ && depth_ == 2) {
      ++element_;
      if (isObject) {
        inRecord_ = true;
        seen_ = bad_ = 0;
        field_ = -1;
        sink_.Begin();
      } else {
        Skip("is not an object");
      }
    } else if (inRecord_ && depth_ == 3 && field_ >= 0) {
      // An object or array is the wrong type for either field kind. Its contents lie at depth 4 or
      // deeper, where the depth tests ignore them.
      bad_ |= 1u << field_;
    }
    ++depth_;
    return true;
  }

  bool Close() {
    // Lowered before the tests, so depth 2 here means the record's own brace has closed, not that
    // of a nested value.
    --depth_;
    if (inRecord_ && depth_ == 2) {
      inRecord_ = false;
      FinishRecord();
    } else if (inArray_ && depth_ == 1) {
      inArray_ = false;
    }
    if (inRecord_ && depth_ == 3) field_ = -1;
    return true;
  }

  void FinishRecord() {
    for (std::size_t i = 0; i < count_; ++i) {
      const unsigned bit = 1u << i;
      // Tested before seen_, so a field that came with the wrong type is not reported as lacking.
      // The first failing field ends the check, which gives one line per element.
      if (bad_ & bit) {
        Skip(std::string("has \"") + fields_[i].name +
             (fields_[i].kind == JsonFieldKind::Int32 ? "\" that is not a 32-bit integer" : "\" that is not a text"));
        return;
      }
      if (!(seen_ & bit)) {
        Skip(std::string("lacks \"") + fields_[i].name + "\"");
        return;
      }
    }
    sink_.Commit();
  }

  void Skip(const std::string& why) {
    if (skipped_.size() < kMaxSkipLines)
      skipped_.push_back("feed element " + std::to_string(element_) + " skipped: it " + why);
    else
      ++extraSkipped;
  }

  const FieldSlot* fields_;
  std::size_t count_;
  RecordSink& sink_;
  std::vector<std::string>& skipped_;
  int depth_ = 0;
  bool expectArray_ = false;
  bool inArray_ = false;
  bool inRecord_ = false;
  int element_ = -1;
  int field_ = -1;
  unsigned seen_ = 0, bad_ = 0;
};

}  // namespace

bool ReadWrappedArray(std::string_view feed, const FieldSlot* fields, std::size_t count, RecordSink& sink,
                      std::string& error, std::vector<std::string>& skipped) {
  std::string wrapped;
  // 11 characters of wrapper before the feed and the closing brace after it.
  wrapped.reserve(feed.size() + 12);
  wrapped.append("{ \"array\": ").append(feed).append("}");
  FeedSax sax(fields, count, sink, skipped);
  // Strict mode also rejects text left over after the wrapper's closing brace.
  bool ok = json::sax_parse(wrapped, &sax, json::input_format_t::json, /*strict=*/true);
  if (!ok) {
    error = sax.error.empty() ? "not valid JSON" : sax.error;
    return false;
  }
  if (sax.extraSkipped > 0)
    skipped.push_back("and " + std::to_string(sax.extraSkipped) + " more feed elements skipped");
  return true;
}

}  // namespace HelperClass::detail
