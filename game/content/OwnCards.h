// The group's own cards: what they wrote, checked with the content checker's
// rules (CardCheck) before it is kept; their text form, the same in the
// preferences and in a shared link. A link's text comes from anyone: it is read
// strictly and refused whole at the first thing wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Services.h"

namespace HelperClass {

struct OwnCard {
  std::int32_t number = 0;  // the card's own number on this phone, 1 and up
  std::string text;         // a card template: {Player1}, {sips}, <b>, ...
};

inline constexpr std::size_t kOwnCardMaxChars = 280;  // code points, as the field counts them
inline constexpr std::size_t kOwnCardsMax = 60;
// A shared text longer than this is refused before it is read.
inline constexpr std::size_t kOwnCardsTextMax = kOwnCardsMax * (4 * kOwnCardMaxChars + 12) + 32;

// The own cards' category: its number on the category screen, and its number in
// the done lists ("listquestiondone_qv5"), where no server category lives.
inline constexpr std::int32_t kOwnCategory = 5;

// An own card's id in a deck: -1 - number (-2, -3, ...). Never a server row
// (those are positive), never the offline sets' -1; never posted anywhere.
inline std::int32_t OwnCardId(std::int32_t number) { return -1 - number; }
inline bool IsOwnCardId(std::int32_t id) { return id < -1; }

enum class OwnCardRefusal {
  Empty,
  TooLong,
  BadCharacter,        // a control, a direction override, or bytes that are not UTF-8
  UnknownPlaceholder,  // detail: the token
  Brace,               // a '{' or '}' without its partner
  Tag,                 // a tag the cards cannot show; detail: the tag
  Unbalanced,          // detail: the tag closed without opening, or left open
  Duel,                // "vs" outside the duel form
};

struct OwnCardProblem {
  OwnCardRefusal why;
  std::string detail;
};

// The text as it is kept: spaces at the ends taken off.
std::string TidyOwnCard(std::string_view text);

// The first reason the tidied text would show wrong, or nothing when it is fine.
std::optional<OwnCardProblem> CheckOwnCard(std::string_view text);

// The problem in the current language (terms "Own card fault ...").
std::string DescribeOwnCardProblem(const OwnCardProblem& problem, const tovalo::Localization& terms);

// "tovalo cards 1", then one line per card: its number, a space, its text.
std::string EncodeOwnCards(const std::vector<OwnCard>& cards);

enum class OwnCardsRefusal { Damaged, TooLong, BadCard };

struct OwnCardsRead {
  std::vector<OwnCard> cards;
  std::optional<OwnCardsRefusal> refused;  // set: cards is empty
  std::size_t badCard = 0;                 // BadCard: its place, from 1
  std::optional<OwnCardProblem> problem;   // BadCard: what is wrong with it
};

// Reads what EncodeOwnCards wrote. Numbers must be positive and distinct,
// every card must pass CheckOwnCard as it stands, at most kOwnCardsMax cards.
OwnCardsRead DecodeOwnCards(std::string_view text);

// The refusal of a shared link in the current language (terms "Own link ...").
std::string DescribeOwnCardsRefusal(const OwnCardsRead& read, const tovalo::Localization& terms);

// The cards of a shared text that this phone does not have yet (same text),
// numbered on from the phone's next number.
std::vector<OwnCard> NewOwnCards(const std::vector<OwnCard>& kept, const std::vector<OwnCard>& shared,
                                 std::int32_t nextNumber);

}  // namespace HelperClass
