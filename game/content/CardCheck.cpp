/*
 * Reads a card template in separate passes that append to one list: braces, then percent signs,
 * then tags, then the duel form. The passes do not depend on each other, so a text can collect
 * problems from several. CheckRichText runs the tag pass alone, and DescribeCardProblem turns a
 * result into words.
 */
#include "CardCheck.h"

namespace HelperClass {

namespace {

// Compared whole, braces and case included, so "{player1}" is unknown.
constexpr std::string_view kPlaceholders[] = {"{Player1}", "{Player2}", "{sips}", "{AtoZ}"};

bool IsHex(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

void CheckPlaceholders(std::string_view text, bool offline, std::vector<CardProblem>& out) {
  std::size_t at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    std::size_t end = text.find('}', at);
    if (end == std::string_view::npos) {
      out.push_back({CardFault::BraceNeverClosed, ""});
      break;
    }
    const std::string_view token = text.substr(at, end - at + 1);
    bool known = false;
    for (auto p : kPlaceholders) known = known || token == p;
    if (!known) out.push_back({CardFault::UnknownPlaceholder, std::string(token)});
    // Goes on after the '}', so an unknown token does not hide later ones: "{Player3} {sips} {x}"
    // gives two problems.
    at = end + 1;
  }
  // Reached with a result only when the text has no '{' at all, and then gives one problem however
  // many '}' it holds.
  if (text.find('}') != std::string_view::npos && text.find('{') == std::string_view::npos)
    out.push_back({CardFault::BraceNeverOpened, ""});
  // A '%' counts only with a letter right after it, so "50% of" and a closing "50%" pass. Outside
  // the offline sets only %s and %a are reported; inside them, every other letter is.
  for (std::size_t p = text.find('%'); p != std::string_view::npos && p + 1 < text.size(); p = text.find('%', p + 1)) {
    const char next = text[p + 1];
    if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) continue;
    const std::string token{'%', next};
    if (!offline && (next == 's' || next == 'a'))
      out.push_back({CardFault::OfflinePlaceholder, token});
    else if (offline && next != 's' && next != 'a')
      out.push_back({CardFault::UnknownPlaceholder, token});
  }
}

// Only <b>, <color=#RRGGBB[AA]> and their closing tags, nested properly; the
// first fault ends the look, since what follows it cannot be read as meant.
void CheckTags(std::string_view text, std::vector<CardProblem>& out) {
  // Names of the tags still open, innermost last. In "<b><color=#FF0000>x</b>" the last is "color"
  // when "/b" arrives, so that closing tag is reported.
  std::vector<std::string> open;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::size_t end = text.find('>', at);
    if (end == std::string_view::npos) {
      out.push_back({CardFault::AngleOpensNoTag, ""});
      return;
    }
    const std::string tag(text.substr(at + 1, end - at - 1));
    at = end + 1;
    if (tag == "b") {
      open.push_back("b");
    } else if (tag.rfind("color=", 0) == 0) {
      const std::string colour = tag.substr(6);
      // The empty test must come first, as colour[0] and substr(1) rely on it. Lengths 7 and 9 are
      // '#' with six or eight digits.
      if (colour.empty() || colour[0] != '#' || !IsHex(std::string_view(colour).substr(1)) ||
          (colour.size() != 7 && colour.size() != 9)) {
        out.push_back({CardFault::ColourTagWithoutHex, tag});
        return;
      }
      open.push_back("color");
    } else if (tag == "/b" || tag == "/color") {
      if (open.empty() || open.back() != tag.substr(1)) {
        out.push_back({CardFault::ClosingWithoutOpening, tag});
        return;
      }
      open.pop_back();
    } else {
      out.push_back({CardFault::UnknownTag, tag});
      return;
    }
  }
  // Names only the innermost open tag, so a text gets at most one problem from this function.
  if (!open.empty()) out.push_back({CardFault::TagNeverClosed, open.back()});
}

}  // namespace

std::vector<CardProblem> CheckRichText(std::string_view text) {
  std::vector<CardProblem> out;
  CheckTags(text, out);
  return out;
}

// Matches the two letters anywhere, even inside a word, but only in lower case.
bool IsDuelText(std::string_view text) { return text.find("vs") != std::string_view::npos; }

std::vector<CardProblem> CheckCardTemplate(std::string_view text, bool offline) {
  std::vector<CardProblem> out;
  CheckPlaceholders(text, offline, out);
  CheckTags(text, out);
  // Offline texts write the names as %s and %a, which the forms do not contain. Elsewhere one form
  // found anywhere in the text is enough.
  if (!offline && IsDuelText(text)) {
    bool form = false;
    for (auto f : kDuelForms) form = form || text.find(f) != std::string_view::npos;
    if (!form) out.push_back({CardFault::DuelNotInGameForm, ""});
  }
  return out;
}

std::string DescribeCardProblem(const CardProblem& p) {
  switch (p.fault) {
    case CardFault::UnknownPlaceholder: return "unknown placeholder " + p.detail;
    case CardFault::OfflinePlaceholder: return "placeholder " + p.detail + " belongs to the offline sets only";
    case CardFault::BraceNeverClosed: return "a '{' that closes nowhere";
    case CardFault::BraceNeverOpened: return "a '}' that opens nowhere";
    case CardFault::AngleOpensNoTag: return "a '<' that opens no tag";
    case CardFault::UnknownTag:
      return "tag <" + p.detail + "> is not one the cards show (only <b> and <color=#RRGGBB>)";
    case CardFault::ColourTagWithoutHex: return "tag <" + p.detail + "> has no colour #RRGGBB";
    case CardFault::ClosingWithoutOpening: return "closing tag <" + p.detail + "> without its opening tag";
    case CardFault::TagNeverClosed: return "tag <" + p.detail + "> is never closed";
    case CardFault::DuelNotInGameForm:
      return "holds \"vs\", so the game takes it for a duel, but not in the form <b>{Player1}</b> vs <b>{Player2}</b>";
  }
  // Reached only by a value outside the enum; a new fault needs its own case above.
  return "unknown fault";
}

}  // namespace HelperClass
