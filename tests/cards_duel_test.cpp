// The duel intro panel: picture, animation and sound per picture, the names,
// the picture never shown twice in a row, and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_support.h"

using tovalo::Color;
using tovalo::GameObject;

namespace {

// The position in this table is the picture number: ShownPicture returns it and the tests compare
// it with introDuelIndex, so the order has to match the manager's picture list.
const char* const kPictures[] = {"duelImage1", "duelImage2", "duelImage3", "duelImage4"};

// Live copies of a sound template under the duel panel.
int SoundsPlaying(GameHarness& g, const std::string& name) {
  // A copy already marked for destruction can still be listed among the children, so it is left
  // out of the count.
  GameObject& panel = g.Object("duelCanvas");
  int n = 0;
  for (std::size_t i = 0; i < panel.childCount(); ++i)
    if (panel.child(i)->name() == name && !panel.child(i)->pendingDestroy()) ++n;
  return n;
}

// Returns -1 when no picture is active. The loop goes on after a hit so that a second active
// picture is reported as a failure.
int ShownPicture(GameHarness& g) {
  int shown = -1;
  for (int i = 0; i < 4; ++i) {
    if (!g.Object(kPictures[i]).activeSelf()) continue;
    EXPECT_EQ(shown, -1) << "more than one picture shown";
    shown = i;
  }
  return shown;
}

}  // namespace

TEST(DuelIntro, EachPictureHasItsAnimationAndSound) {
  struct Case {
    int picture;
    const char* state;
    // Pictures 0 and 1 share a sound, so from there on the sound number trails the picture name:
    // duelImage3 plays duelSound2.
    const char* sound;
  } cases[] = {{0, "duelImage1", "duelSound1"},
               {1, "duelImage2", "duelSound1"},
               {2, "duelImage3", "duelSound2"},
               {3, "duelImage4", "duelSound3"}};
  for (const Case& c : cases) {
    GameHarness g;
    g.Load("Gameplay");
    auto* gm = GameplayManager::instance;
    // The previous picture is set to a different one, wrapping from 3 to 0, so the scripted draw
    // is not rejected as a repeat.
    gm->introDuelIndex = (c.picture + 1) % 4;
    // Forgets the draws made while the screen loaded, so the single call counted below belongs to
    // the intro.
    g.platform.random.ClearCalls();
    g.platform.random.Script({c.picture});
    // The coroutine runs at once up to its first wait, which is why the checks below need no frame
    // in between.
    gm->StartCoroutine(gm->duelCanvasShow("Ann", "Bob"));

    EXPECT_EQ(gm->introDuelIndex, c.picture);
    EXPECT_TRUE(g.Shown("duelCanvas"));
    EXPECT_EQ(ShownPicture(g), c.picture);
    GameObject& picture = g.Object(kPictures[c.picture]);
    EXPECT_EQ(picture.FindChild("player1")->label()->text(), "Ann");
    EXPECT_EQ(picture.FindChild("player2")->label()->text(), "Bob");
    EXPECT_EQ(g.Played("duelCanvas").back(), std::string("play:") + c.state);
    // One side is turned into a std::string so that the texts are compared and not two pointers.
    for (const char* sound : {"duelSound1", "duelSound2", "duelSound3"})
      EXPECT_EQ(SoundsPlaying(g, sound), sound == std::string(c.sound) ? 1 : 0) << c.picture << " " << sound;
    EXPECT_EQ(g.Object("duelBlackLineTop").image()->color(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(g.Object("duelBlackLineBottom").image()->color(), (Color{0, 0, 0, 1}));
    ASSERT_EQ(g.platform.random.calls().size(), 1u);
    // The upper bound is exclusive, so 4 allows pictures 0 to 3.
    EXPECT_EQ(g.platform.random.calls()[0].hi, 4);

    // The sound copy plays once and is gone when its clip (1.5 s) is over.
    g.Frame();
    GameObject& panel = g.Object("duelCanvas");
    // The copy was added to the panel last, so it is the last child; the name check guards that
    // assumption.
    GameObject* copy = panel.child(panel.childCount() - 1);
    ASSERT_EQ(copy->name(), c.sound);
    EXPECT_EQ(copy->audio()->playCount(), 1);
    g.Advance(1.4);
    EXPECT_EQ(SoundsPlaying(g, c.sound), 1);
    g.Advance(0.2);
    EXPECT_EQ(SoundsPlaying(g, c.sound), 0);
    // Only the copy is destroyed. The template must remain, or a later duel would have nothing to
    // copy.
    EXPECT_TRUE(g.engine->Find(c.sound)) << "the template stays";
    EXPECT_TRUE(g.engine->layoutErrors().empty());
  }
}

TEST(DuelIntro, PictureOutsideTheTableIsShownWithoutSoundOrAnimation) {
  GameHarness g;
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  // Adds a fifth picture, index 4, which has no animation or sound of its own. It starts hidden,
  // so finding it active later proves that the intro showed it.
  GameObject& extra = g.engine->Instantiate(g.Object("duelImage1"), &g.Object("duelPictureArray"));
  extra.SetActive(false);
  gm->duelPictureArray.push_back(&extra);
  gm->introDuelIndex = 0;
  // Screen loading may already have played something, so the length of the history is compared and
  // not its content.
  const std::size_t played = g.Played("duelCanvas").size();
  g.platform.random.Script({4});
  gm->StartCoroutine(gm->duelCanvasShow("Ann", "Bob"));
  EXPECT_TRUE(g.platform.log.Contains("object name is not correct"));
  EXPECT_TRUE(extra.activeSelf());
  EXPECT_EQ(extra.FindChild("player2")->label()->text(), "Bob");
  EXPECT_TRUE(g.Shown("duelCanvas"));
  EXPECT_EQ(g.Played("duelCanvas").size(), played);
  for (const char* sound : {"duelSound1", "duelSound2", "duelSound3"}) EXPECT_EQ(SoundsPlaying(g, sound), 0);
}

// With one picture and a previous index of 0, every draw would be a repeat and drawing again could
// never end. The intro therefore makes no draw at all and keeps the index.
TEST(DuelIntro, FewerThanTwoPicturesNeedNoRedraw) {
  for (std::size_t pictures : {std::size_t{1}, std::size_t{0}}) {
    GameHarness g;
    g.Load("Gameplay");
    auto* gm = GameplayManager::instance;
    // Only the manager's list shrinks; the picture objects stay in the scene, so ShownPicture can
    // still look up all four.
    gm->duelPictureArray.resize(pictures);
    gm->introDuelIndex = 0;
    g.platform.random.ClearCalls();
    gm->StartCoroutine(gm->duelCanvasShow("Ann", "Bob"));  // returns: nothing to draw again
    EXPECT_TRUE(g.platform.random.calls().empty());
    EXPECT_TRUE(g.Shown("duelCanvas"));
    EXPECT_EQ(ShownPicture(g), pictures == 1 ? 0 : -1);
    // With an empty list index 0 is already outside it, which gives the log message; with one
    // picture it is valid.
    EXPECT_EQ(g.platform.log.Contains("object name is not correct"), pictures == 0);
  }
}

TEST(DuelIntro, CloseHidesPicturesAtOnceAndThePanelAfterItsAnimation) {
  GameHarness g;
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  gm->StartCoroutine(gm->duelCanvasShow("Ann", "Bob"));
  g.Frame();
  ASSERT_TRUE(g.Click("btncloseduel"));
  EXPECT_EQ(ShownPicture(g), -1);
  // Closing turns the lines from opaque black to fully transparent white at once, while the panel
  // itself stays active until its closing animation is over, between 0.25 s and 0.35 s.
  EXPECT_EQ(g.Object("duelBlackLineTop").image()->color(), (Color{1, 1, 1, 0}));
  EXPECT_EQ(g.Object("duelBlackLineBottom").image()->color(), (Color{1, 1, 1, 0}));
  EXPECT_EQ(g.Played("duelCanvas").back(), "play:closeDuelPanel");
  g.Advance(0.25);
  EXPECT_TRUE(g.Shown("duelCanvas"));
  g.Advance(0.1);
  EXPECT_FALSE(g.Shown("duelCanvas"));
  EXPECT_TRUE(g.engine->layoutErrors().empty());
}

TEST(DuelIntro, AGameNeverShowsThePicturesTwiceInARow) {
  for (std::uint32_t seed : {3u, 4u, 5u}) {
    StartedGame g(Feed(40, 12));
    // Reseeded after the start, so the draw made at content load is not affected and the three
    // seeds vary the duels that follow.
    g.platform.random.Reseed(seed);
    std::vector<int> shown{g.gm->introDuelIndex};  // drawn at content load
    for (int tap = 0; tap < 150; ++tap) {
      g.Next();
      // Most of the loop's decisions hang on this line: it shows only with the duel panel, so its
      // absence means that the tap brought an ordinary card.
      if (!g.Shown("_blackLineTop")) continue;
      const int picture = ShownPicture(g);
      ASSERT_EQ(picture, g.gm->introDuelIndex);
      EXPECT_NE(picture, shown.back()) << "seed " << seed << " duel " << shown.size();
      shown.push_back(picture);
      EXPECT_EQ(g.Played("duelCanvas").back(), std::string("play:") + kPictures[picture]);
      // Without closing, the panel would still be up after the next tap and an ordinary card would
      // be taken for a duel.
      ASSERT_TRUE(g.Click("btncloseduel"));
    }
    // The count includes the entry from content load, so at least 24 real duels are required.
    EXPECT_GE(shown.size(), 25u);
    // The search skips the first entry, which was drawn at load and never seen on screen by this
    // loop.
    for (int i = 0; i < 4; ++i)
      EXPECT_NE(std::find(shown.begin() + 1, shown.end(), i), shown.end()) << "picture " << i << " never came";
  }
}
