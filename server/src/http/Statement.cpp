#include "http/Statement.h"

#include <cassert>
#include <vector>

#include "protocol/WireProtocol.h"

namespace tovalo::server::http {

namespace {

// Keywords and names compare without regard to case (they mean the same to
// any SQL database, and the game's own texts mix "Select" and "SELECT");
// whitespace between tokens is free. Values are taken exactly as written.
enum class Tok { Word, Int, Str, Comma, Eq, Le, Plus };

struct Token {
  Tok kind;
  std::string_view text;  // for Str: the content between the quotes
};

constexpr std::size_t kMaxStatement = 1024;
constexpr std::size_t kMaxTokens = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Anything outside the small token set (';', comments, parentheses, double
// quotes, backslashes, a second quote inside a value...) fails here.
bool Tokenise(std::string_view s, std::vector<Token>* out, std::string* error) {
  if (s.size() > kMaxStatement) {
    *error = "statement too long";
    return false;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (out->size() >= kMaxTokens) {
      *error = "statement too long";
      return false;
    }
    std::size_t start = i;
    if (IsWordStart(c)) {
      while (i < s.size() && IsWordChar(s[i])) ++i;
      out->push_back({Tok::Word, s.substr(start, i - start)});
    } else if (IsDigit(c) || (c == '-' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && IsWordChar(s[i])) {
        *error = "malformed number";
        return false;
      }
      out->push_back({Tok::Int, s.substr(start, i - start)});
    } else if (c == '\'') {
      std::size_t end = s.find('\'', i + 1);
      if (end == std::string_view::npos) {
        *error = "unterminated quoted value";
        return false;
      }
      // A doubled quote is SQL's escape for a quote inside a value; no value
      // the game sends has one.
      if (end + 1 < s.size() && s[end + 1] == '\'') {
        *error = "quote inside a quoted value";
        return false;
      }
      out->push_back({Tok::Str, s.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == ',') {
      out->push_back({Tok::Comma, s.substr(i++, 1)});
    } else if (c == '=') {
      out->push_back({Tok::Eq, s.substr(i++, 1)});
    } else if (c == '+') {
      out->push_back({Tok::Plus, s.substr(i++, 1)});
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '=') {
      out->push_back({Tok::Le, s.substr(i, 2)});
      i += 2;
    } else {
      *error = "unexpected character in statement";
      return false;
    }
  }
  return true;
}

// One element of a shape: a fixed word or symbol, or a slot for a value.
struct Expect {
  Tok kind;
  std::string_view word;  // for Word: the expected word; empty for value slots
};

using Shape = std::vector<Expect>;

// The shape of a statement, read off a sample that the shared wire protocol
// writes: its words and symbols stay, its values become slots. The sample
// must live as long as the shape.
Shape ShapeOf(const std::string& sample) {
  std::vector<Token> toks;
  std::string error;
  bool ok = Tokenise(sample, &toks, &error);
  assert(ok && "the wire protocol's own statement must tokenise");
  (void)ok;
  Shape shape;
  for (const Token& t : toks) shape.push_back({t.kind, t.kind == Tok::Word ? t.text : std::string_view()});
  return shape;
}

bool Match(const std::vector<Token>& toks, const Shape& shape, std::vector<std::string_view>* values,
           std::string* error) {
  const std::size_t N = shape.size();
  if (toks.size() != N) {
    // Kept unless a token below mismatches, which is the more precise reason.
    *error = toks.size() < N ? "statement is incomplete" : "unexpected text after the statement";
  }
  std::size_t n = toks.size() < N ? toks.size() : N;
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = toks[i];
    const Expect& e = shape[i];
    if (t.kind != e.kind) {
      *error = "statement not recognised";
      return false;
    }
    if (e.kind == Tok::Word && !EqualsNoCase(t.text, e.word)) {
      *error = "statement not recognised";
      return false;
    }
    if (e.kind == Tok::Int || e.kind == Tok::Str) values->push_back(t.text);
  }
  return toks.size() == N;
}

bool IsLang(std::string_view s) { return s.size() == 2 && s[0] >= 'a' && s[0] <= 'z' && s[1] >= 'a' && s[1] <= 'z'; }

// App names and versions: letters, digits and a little punctuation, so that
// nothing that means anything to SQL, a shell or a log reader gets through.
bool IsToken(std::string_view s, std::size_t maxLen, std::string_view extra) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool ParseInt32(std::string_view s, std::int32_t* out) {
  bool neg = false;
  if (!s.empty() && s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 10) return false;
  if (s[0] == '0' && (s.size() > 1 || neg)) return false;
  std::int64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

Recognised<FeedQuery> RecogniseFeed(std::string_view text) {
  static const std::string kSample = wire::FeedStatement("xx", 0, 0);
  static const Shape kShape = ShapeOf(kSample);
  Recognised<FeedQuery> r;
  std::vector<Token> toks;
  toks.reserve(kMaxTokens);  // one allocation, not one per doubling
  std::vector<std::string_view> values;
  values.reserve(4);
  if (!Tokenise(text, &toks, &r.error) || !Match(toks, kShape, &values, &r.error)) return r;
  if (!IsLang(values[0])) {
    r.error = "lang must be two lower-case letters";
    return r;
  }
  if (!ParseInt32(values[1], &r.value.category)) {
    r.error = "category is not a 32-bit decimal integer";
    return r;
  }
  if (!ParseInt32(values[2], &r.value.maxPlayers)) {
    r.error = "players is not a 32-bit decimal integer";
    return r;
  }
  r.value.lang = std::string(values[0]);
  r.ok = true;
  return r;
}

Recognised<SoftQuery> RecogniseSoft(std::string_view text) {
  static const std::string kSample = wire::SoftStatement("app", "1", 0);
  static const Shape kShape = ShapeOf(kSample);
  Recognised<SoftQuery> r;
  std::vector<Token> toks;
  toks.reserve(kMaxTokens);  // one allocation, not one per doubling
  std::vector<std::string_view> values;
  values.reserve(4);
  if (!Tokenise(text, &toks, &r.error) || !Match(toks, kShape, &values, &r.error)) return r;
  if (!IsToken(values[0], 64, " ._-")) {
    r.error = "app name has characters outside A-Z a-z 0-9 space . _ - or is too long";
    return r;
  }
  if (!IsToken(values[1], 32, "._-+")) {
    r.error = "version has characters outside A-Z a-z 0-9 . _ - + or is too long";
    return r;
  }
  if (!ParseInt32(values[2], &r.value.platform)) {
    r.error = "platform is not a 32-bit decimal integer";
    return r;
  }
  r.value.app = std::string(values[0]);
  r.value.version = std::string(values[1]);
  r.ok = true;
  return r;
}

Recognised<VoteQuery> RecogniseVote(std::string_view text) {
  Recognised<VoteQuery> r;
  std::vector<Token> toks;
  toks.reserve(kMaxTokens);  // one allocation, not one per doubling
  if (!Tokenise(text, &toks, &r.error)) return r;
  // The counter named after SET decides the shape; both names must agree.
  auto named = [&](const char* counter) {
    return toks.size() > 3 && toks[3].kind == Tok::Word && EqualsNoCase(toks[3].text, counter);
  };
  const VoteCounter counter = named("good")      ? VoteCounter::Good
                              : named("reports") ? VoteCounter::Report
                                                 : VoteCounter::Bad;
  static const std::string kGoodSample = wire::VoteStatement(true, 0);
  static const std::string kBadSample = wire::VoteStatement(false, 0);
  static const std::string kReportSample = wire::ReportStatement(0);
  static const Shape kGood = ShapeOf(kGoodSample);
  static const Shape kBad = ShapeOf(kBadSample);
  static const Shape kReport = ShapeOf(kReportSample);
  std::vector<std::string_view> values;
  values.reserve(4);
  const Shape& shape = counter == VoteCounter::Good ? kGood : counter == VoteCounter::Report ? kReport : kBad;
  if (!Match(toks, shape, &values, &r.error)) return r;
  if (values[0] != "1") {
    r.error = "a vote adds exactly 1";
    return r;
  }
  if (!ParseInt32(values[1], &r.value.id)) {
    r.error = "id is not a 32-bit decimal integer";
    return r;
  }
  r.value.counter = counter;
  r.ok = true;
  return r;
}

}  // namespace tovalo::server::http
