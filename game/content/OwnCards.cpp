/*
 * Checks the cards a group writes itself, turns them into text and reads that text back. A card
 * must decode as UTF-8, fit the length limit and pass CheckCardTemplate; the first fault becomes
 * an OwnCardProblem, which can be worded in the current language. Encoded, the list is a header
 * line and one line per card. Decoding runs the same card check plus tests of header, size and
 * numbers, and one bad line empties the result. Merging a shared list drops texts already held and
 * numbers the rest afresh.
 */
#include "OwnCards.h"

#include <charconv>
#include <set>

#include "game/content/CardCheck.h"
#include "engine/Ui.h"
#include "game/core/FinalString.h"

namespace HelperClass {

namespace {

constexpr std::string_view kHeader = "tovalo cards 1";

// Decodes one UTF-8 sequence at text[at]; false for bytes that are not one
// (overlong forms and surrogates included).
bool NextCodePoint(std::string_view text, std::size_t& at, char32_t& out) {
  // The caller keeps at below text.size(), since the lead byte is read before any bounds test. The
  // cast stops bytes from 0x80 up turning negative where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(at);
  // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; a stray
  // continuation byte such as 0x80 fits no pattern and gets 0.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > text.size()) return false;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(at + i) >> 6) != 0x2) return false;
    // Six bits per continuation byte: C3 A9 starts as 3 and becomes 3 << 6 | 0x29, which is 0xE9.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Least value for each length, indexed by len: C0 80 decodes to 0, under the 0x80 that two bytes
  // must reach, so it is overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  at += len;
  out = cp;
  return true;
}

// Controls, and the marks that turn the direction of what follows (a name's
// plain run uses U+2068/U+2069: a card may not fake one).
bool Forbidden(char32_t cp) {
  // The range below 0x20 includes the newline that EncodeOwnCards puts between cards, so a checked
  // card cannot break into two lines.
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         cp == 0xFEFF || cp == 0x2028 || cp == 0x2029;
}

// The number of code points, or nothing when the text holds bytes that are not
// UTF-8 or a character a card may not hold.
std::optional<std::size_t> CleanLength(std::string_view text) {
  std::size_t at = 0, count = 0;
  char32_t cp = 0;
  while (at < text.size()) {
    if (!NextCodePoint(text, at, cp) || Forbidden(cp)) return std::nullopt;
    ++count;
  }
  return count;
}

OwnCardProblem FromCardProblem(const CardProblem& p) {
  switch (p.fault) {
    case CardFault::UnknownPlaceholder:
    case CardFault::OfflinePlaceholder: return {OwnCardRefusal::UnknownPlaceholder, p.detail};
    case CardFault::BraceNeverClosed: return {OwnCardRefusal::Brace, "{"};
    case CardFault::BraceNeverOpened: return {OwnCardRefusal::Brace, "}"};
    case CardFault::AngleOpensNoTag: return {OwnCardRefusal::Tag, "<"};
    case CardFault::UnknownTag:
    case CardFault::ColourTagWithoutHex: return {OwnCardRefusal::Tag, "<" + p.detail + ">"};
    case CardFault::ClosingWithoutOpening:
    case CardFault::TagNeverClosed: return {OwnCardRefusal::Unbalanced, "<" + p.detail + ">"};
    case CardFault::DuelNotInGameForm: return {OwnCardRefusal::Duel, ""};
  }
  return {OwnCardRefusal::Tag, ""};
}

// A tab is not trimmed: it stays in the text for CheckOwnCard to refuse as a control.
bool IsSpace(char c) { return c == ' '; }

}  // namespace

std::string TidyOwnCard(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<OwnCardProblem> CheckOwnCard(std::string_view text) {
  if (text.empty()) return OwnCardProblem{OwnCardRefusal::Empty, ""};
  // Bytes are tested before length because code points can be counted only in valid UTF-8: 280
  // two-byte letters pass, though they take 560 bytes.
  const std::optional<std::size_t> length = CleanLength(text);
  if (!length) return OwnCardProblem{OwnCardRefusal::BadCharacter, ""};
  // The detail is the limit, "280", and not a part of the player's text.
  if (*length > kOwnCardMaxChars) return OwnCardProblem{OwnCardRefusal::TooLong, std::to_string(kOwnCardMaxChars)};
  const std::vector<CardProblem> problems = CheckCardTemplate(text);
  if (!problems.empty()) return FromCardProblem(problems.front());
  return std::nullopt;
}

std::string DescribeOwnCardProblem(const OwnCardProblem& problem, const tovalo::Localization& terms) {
  const char* term = "";
  switch (problem.why) {
    case OwnCardRefusal::Empty: term = "Own card fault empty"; break;
    case OwnCardRefusal::TooLong: term = "Own card fault long"; break;
    case OwnCardRefusal::BadCharacter: term = "Own card fault character"; break;
    case OwnCardRefusal::UnknownPlaceholder: term = "Own card fault placeholder"; break;
    case OwnCardRefusal::Brace: term = "Own card fault brace"; break;
    case OwnCardRefusal::Tag: term = "Own card fault tag"; break;
    case OwnCardRefusal::Unbalanced: term = "Own card fault unbalanced"; break;
    case OwnCardRefusal::Duel: term = "Own card fault duel"; break;
  }
  std::string text = terms.Term(term);
  // The detail is the player's own text: it goes in as a plain run, never as markup.
  // The markup the message names is shown as written, never drawn.
  ReplaceAllText(text, "%detail%", tovalo::PlainRun(problem.detail));
  ReplaceAllText(text, "%placeholders%", tovalo::PlainRun("{Player1} {Player2} {sips} {AtoZ}"));
  ReplaceAllText(text, "%tags%", tovalo::PlainRun("<b>…</b> <color=#FF0000>…</color>"));
  ReplaceAllText(text, "%duel%", tovalo::PlainRun(kDuelForms[0]));
  return text;
}

// Nothing is checked here: a text with a newline, or a number that is repeated or below 1, gives a
// result DecodeOwnCards refuses. An empty list gives the header alone, which reads back as no
// cards.
std::string EncodeOwnCards(const std::vector<OwnCard>& cards) {
  std::string out(kHeader);
  for (const OwnCard& c : cards) {
    out += '\n';
    out += std::to_string(c.number);
    out += ' ';
    out += c.text;
  }
  return out;
}

OwnCardsRead DecodeOwnCards(std::string_view text) {
  OwnCardsRead read;
  auto refuse = [&](OwnCardsRefusal why) {
    read.cards.clear();
    read.refused = why;
    return read;
  };
  // The limit is 60 * (4 * 280 + 12) + 32 = 67952 bytes: four bytes per code point, and 12 for ten
  // digits, a space and a newline.
  if (text.size() > kOwnCardsTextMax) return refuse(OwnCardsRefusal::TooLong);
  std::vector<std::string_view> lines;
  // Even an empty text yields one line, so lines.front() below is valid. A newline at the very end
  // adds an empty line, refused later for having no space.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.front() != kHeader) return refuse(OwnCardsRefusal::Damaged);
  if (lines.size() - 1 > kOwnCardsMax) return refuse(OwnCardsRefusal::TooLong);
  std::set<std::int32_t> numbers;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0) return refuse(OwnCardsRefusal::Damaged);
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + space, number);
    // One spelling per number: "07" fails on its leading zero, "7x" because parsing stops before
    // the space, "-3" on the range, and a repeat on the set.
    if (ec != std::errc() || end != line.data() + space || number < 1 || line[0] == '0' ||
        !numbers.insert(number).second)
      return refuse(OwnCardsRefusal::Damaged);
    const std::string_view cardText = line.substr(space + 1);
    // Kept as written: a text that tidying would change was not written by the game.
    std::optional<OwnCardProblem> problem = CheckOwnCard(cardText);
    if (!problem && TidyOwnCard(cardText) != cardText) problem = OwnCardProblem{OwnCardRefusal::BadCharacter, ""};
    if (problem) {
      refuse(OwnCardsRefusal::BadCard);
      read.badCard = i;
      read.problem = std::move(problem);
      return read;
    }
    read.cards.push_back({number, std::string(cardText)});
  }
  return read;
}

std::string DescribeOwnCardsRefusal(const OwnCardsRead& read, const tovalo::Localization& terms) {
  if (!read.refused) return {};
  switch (*read.refused) {
    case OwnCardsRefusal::Damaged: return terms.Term("Own link damaged");
    case OwnCardsRefusal::TooLong: return terms.Term("Own link too long");
    case OwnCardsRefusal::BadCard: {
      std::string text = terms.Term("Own link bad card");
      ReplaceAllText(text, "%number%", std::to_string(read.badCard));
      if (read.problem) text += " " + DescribeOwnCardProblem(*read.problem, terms);
      return text;
    }
  }
  return {};
}

std::vector<OwnCard> NewOwnCards(const std::vector<OwnCard>& kept, const std::vector<OwnCard>& shared,
                                 std::int32_t nextNumber) {
  // The views point into kept and shared, which both outlive the set and are not changed here.
  std::set<std::string_view> have;
  for (const OwnCard& c : kept) have.insert(c.text);
  std::vector<OwnCard> out;
  for (const OwnCard& c : shared) {
    if (kept.size() + out.size() >= kOwnCardsMax) break;
    // The insert also catches a text that comes twice within shared. A number is used up only by a
    // card that is taken; nextNumber is a copy, so the caller moves its own counter on.
    if (!have.insert(c.text).second) continue;
    out.push_back({nextNumber++, c.text});
  }
  return out;
}

}  // namespace HelperClass
