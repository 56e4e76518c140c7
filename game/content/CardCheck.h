// What makes a card template show wrong, found the way the game reads it: a
// placeholder it does not know, rich text it cannot draw, a "vs" that makes a
// duel of a card not written as one. Shared by the content checker and the
// screens where players write their own cards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace HelperClass {

enum class CardFault {
  UnknownPlaceholder,     // "{Player3}", or "%x" in an offline text; detail: the token
  OfflinePlaceholder,     // "%s" / "%a" outside the offline sets; detail: the token
  BraceNeverClosed,       // a '{' with no '}' after it
  BraceNeverOpened,       // a '}' with no '{'
  AngleOpensNoTag,        // a '<' with no '>' after it
  UnknownTag,             // a tag other than <b> and <color=#RRGGBB[AA]>; detail: the tag
  ColourTagWithoutHex,    // <color=...> without #RRGGBB; detail: the tag
  ClosingWithoutOpening,  // detail: the closing tag
  TagNeverClosed,         // detail: the tag left open
  DuelNotInGameForm,      // holds "vs" but not <b>{Player1}</b> vs <b>{Player2}</b>
};

struct CardProblem {
  CardFault fault;
  std::string detail;
};

// The duel forms the game recognises; any other text with "vs" in it is taken
// for a duel all the same and shows wrong.
inline constexpr std::string_view kDuelForms[] = {"<b>{Player1}</b> vs <b>{Player2}</b>",
                                                  "<b>{Player1} vs {Player2}</b>"};

bool IsDuelText(std::string_view text);

// Every problem of a template, in the order met. `offline`: a text of the
// offline sets, where %s and %a stand for the two names.
std::vector<CardProblem> CheckCardTemplate(std::string_view text, bool offline = false);

// The rich text alone: <b> and <color=#RRGGBB[AA]>, nested properly.
std::vector<CardProblem> CheckRichText(std::string_view text);

// One line of English for a problem (the content checker's report).
std::string DescribeCardProblem(const CardProblem& problem);

}  // namespace HelperClass
