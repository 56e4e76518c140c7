// What a card template may hold, as the game reads it: one table of texts
// that show right and texts refused, with the fault and what it names.
#include <gtest/gtest.h>

#include "game/content/CardCheck.h"

namespace {

using HelperClass::CardFault;
using HelperClass::CheckCardTemplate;

// One row is a template, the mode it is read in, and the expected verdict. With ok set, fault and
// detail are not compared.
struct Case {
  const char* text;
  bool offline;
  bool ok;
  CardFault fault;  // the first fault, when !ok
  // The piece of the text at fault: a whole placeholder with its braces, or a tag without its
  // angle brackets. Brace, stray angle and duel faults leave it empty.
  const char* detail;
};

// Several rows work in pairs. "%s" passes with offline set and is refused without it, while "%d"
// is refused even offline. A colour needs six or eight hex digits, so "#F00" fails. "{Player1} vs
// {Player2}" passes once bold tags surround the names, singly or together. The last row holds "vs"
// only inside the word "avsluta" and is still refused as a duel.
const Case kCases[] = {
    {"{Player1}, sing or drink {sips} sip(s).", false, true, {}, ""},
    {"<b>{Player1}</b> vs <b>{Player2}</b>: thumb war.", false, true, {}, ""},
    {"<b>{Player1} vs {Player2}</b>: staring contest.", false, true, {}, ""},
    {"<color=#FF8800>{Player1}</color>, a city with {AtoZ}.", false, true, {}, ""},
    {"<color=#FF880080><b>Cheers</b></color> 100% fun", false, true, {}, ""},
    {"%s, sing for %a.", true, true, {}, ""},
    {"{Player3}, sing.", false, false, CardFault::UnknownPlaceholder, "{Player3}"},
    {"{player1}, sing.", false, false, CardFault::UnknownPlaceholder, "{player1}"},
    {"%s, sing.", false, false, CardFault::OfflinePlaceholder, "%s"},
    {"%d, sing.", true, false, CardFault::UnknownPlaceholder, "%d"},
    {"{Player1, sing.", false, false, CardFault::BraceNeverClosed, ""},
    {"Player1}, sing.", false, false, CardFault::BraceNeverOpened, ""},
    {"{Player1} < 3 sips", false, false, CardFault::AngleOpensNoTag, ""},
    {"<i>{Player1}</i>, sing.", false, false, CardFault::UnknownTag, "i"},
    {"<script>alert(1)</script>", false, false, CardFault::UnknownTag, "script"},
    {"<color=red>{Player1}</color>", false, false, CardFault::ColourTagWithoutHex, "color=red"},
    {"<color=#F00>{Player1}</color>", false, false, CardFault::ColourTagWithoutHex, "color=#F00"},
    {"</b>{Player1}", false, false, CardFault::ClosingWithoutOpening, "/b"},
    {"<b><color=#FF0000>{Player1}</b></color>", false, false, CardFault::ClosingWithoutOpening, "/b"},
    {"<b>{Player1}, sing.", false, false, CardFault::TagNeverClosed, "b"},
    {"{Player1} vs {Player2}: thumb war.", false, false, CardFault::DuelNotInGameForm, ""},
    {"{Player1}, say \"avsluta\" backwards.", false, false, CardFault::DuelNotInGameForm, ""},
};

TEST(CardCheck, RefusesWhatWouldShowWrongAndNamesIt) {
  for (const auto& c : kCases) {
    const auto problems = CheckCardTemplate(c.text, c.offline);
    if (c.ok) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(problems.empty()) << c.text << ": " << HelperClass::DescribeCardProblem(problems.front());
      continue;
    }
    // Fatal, because the two checks below read front().
    ASSERT_FALSE(problems.empty()) << c.text;
    EXPECT_EQ(problems.front().fault, c.fault) << c.text << ": " << HelperClass::DescribeCardProblem(problems.front());
    EXPECT_EQ(problems.front().detail, c.detail) << c.text;
  }
}

}  // namespace
