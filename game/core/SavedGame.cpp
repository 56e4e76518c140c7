/*
 * A saved game is a header line followed by one value a line, with the roster preceded by its
 * size. Decode reads the same order back and gives up at the first line that does not fit, so a
 * caller gets a whole game or none. With two players the text has 20 lines. The age of the game is
 * not judged here.
 */
#include "SavedGame.h"

#include <charconv>

namespace {

constexpr std::string_view kHeader = "tovalo-game-1";

// One value a line: backslashes and line breaks escaped.
void PutText(std::string& out, std::string_view s) {
  // Escaping keeps a line break inside a card from ending its value early, and escaping the
  // backslash itself keeps the two cases apart.
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  out += '\n';
}

template <typename Int>
void PutInt(std::string& out, Int v) {
  out += std::to_string(v);
  out += '\n';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}
  bool Line(std::string& out) {
    const std::size_t end = rest_.find('\n');
    // The last value needs its line break too, so a text cut off in the middle of a line is
    // refused.
    if (end == std::string_view::npos) return false;
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    out.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        out += line[i];
        continue;
      }
      // Steps on to the escaped character; a backslash that ends the line has none.
      if (++i == line.size()) return false;
      if (line[i] == '\\')
        out += '\\';
      else if (line[i] == 'n')
        out += '\n';
      else if (line[i] == 'r')
        out += '\r';
      else
        return false;
    }
    return true;
  }
  template <typename Int>
  bool Number(Int& out) {
    std::string line;
    if (!Line(line) || line.empty()) return false;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), out);
    // The whole line must be the number: "12x" fails here, and 3000000000 fails for a 32-bit value
    // because it is out of range.
    return ec == std::errc() && end == line.data() + line.size();
  }
  bool Flag(bool& out) {
    std::int32_t v = 0;
    if (!Number(v) || (v != 0 && v != 1)) return false;
    out = v == 1;
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::string SavedGame::Encode() const {
  std::string out;
  PutText(out, kHeader);
  PutInt(out, savedAt);
  PutInt(out, category);
  PutInt(out, serverCategory);
  PutInt(out, players.size());
  for (const std::string& p : players) PutText(out, p);
  // Decode lists these eight fields in the same order. Swapping two in one place only would still
  // decode, but into the wrong fields.
  for (std::int32_t v : {userSelected, nextQuestion, nextDuel, cardCount, duelCount, duelTurn, cardId, cardColour})
    PutInt(out, v);
  for (bool b : {duelCard, votes, rate}) PutInt(out, b ? 1 : 0);
  PutText(out, title);
  PutText(out, text);
  return out;
}

std::optional<SavedGame> SavedGame::Decode(std::string_view text) {
  Reader r(text);
  SavedGame g;
  std::string header;
  std::size_t count = 0;
  if (!r.Line(header) || header != kHeader) return std::nullopt;
  if (!r.Number(g.savedAt) || !r.Number(g.category) || !r.Number(g.serverCategory) || !r.Number(count))
    return std::nullopt;
  // A game needs two names (two teams); a roster larger than any party is damage.
  if (count < 2 || count > 10000) return std::nullopt;
  g.players.resize(count);
  for (std::string& p : g.players)
    if (!r.Line(p)) return std::nullopt;
  for (std::int32_t* v : {&g.userSelected, &g.nextQuestion, &g.nextDuel, &g.cardCount, &g.duelCount, &g.duelTurn,
                          &g.cardId, &g.cardColour})
    if (!r.Number(*v)) return std::nullopt;
  if (!r.Flag(g.duelCard) || !r.Flag(g.votes) || !r.Flag(g.rate)) return std::nullopt;
  if (!r.Line(g.title) || !r.Line(g.text) || !r.AtEnd()) return std::nullopt;
  // cardId is left out of this check because -1 is its default.
  if (g.userSelected < 0 || g.nextQuestion < 0 || g.nextDuel < 0 || g.cardCount < 0 || g.text.empty())
    return std::nullopt;
  return g;
}
