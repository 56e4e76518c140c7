// The screen capture on "k": file names, one capture a key-down, the image
// read back from the PNG, and captures that cannot be saved.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "game/util/PngEncoder.h"
#include "game/util/Screenshot.h"
#include "support/GameHarness.h"

namespace {

// Key presses make the game capture a made-up image, and the tests check the log, the files
// written and the number the next file gets. Picture makes the image and Decode reads the written
// PNG back, so pixels are compared after a full round trip. CaptureScreen puts such an image
// behind a loaded screen. The number is the static Screenshot::count, which outlives a harness;
// the harness resets it when it is built and on Relaunch, so each test starts at file 0.
tovalo::RgbImage Picture(int width, int height, std::uint8_t seed) {
  tovalo::RgbImage image{width, height, {}};
  // The bytes climb by 7 and wrap at 256: seed 10 gives 10, 17, 24 and so on. Another seed of the
  // same size therefore differs at every byte.
  for (int i = 0; i < width * height * 3; ++i) image.rgb.push_back(static_cast<std::uint8_t>(seed + i * 7));
  return image;
}

struct Decoded {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> rgb;
};

Decoded Decode(const std::vector<std::uint8_t>& png) {
  Decoded d;
  // The last argument, 0, asks for as many channels as the file has, so an alpha channel would
  // show up in the count and in the bytes. Data that cannot be read gives null, and rgb stays
  // empty.
  stbi_uc* pixels =
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &d.width, &d.height, &d.channels, 0);
  if (pixels) {
    d.rgb.assign(pixels, pixels + d.width * d.height * d.channels);
    stbi_image_free(pixels);
  }
  return d;
}

struct CaptureScreen : GameHarness {
  CaptureScreen() {
    platform.capture.image = Picture(4, 3, 10);
    Load("Gameover");
  }
  // One frame with the key "k" down, then frames without it.
  void Press(int framesAfter = 2) {
    platform.keyboard.down = {'k'};
    Frame();
    // Cleared before the later frames, so one Press asks for one capture however many frames
    // follow.
    platform.keyboard.down.clear();
    for (int i = 0; i < framesAfter; ++i) Frame();
  }
  std::vector<std::string> Written() const {
    std::vector<std::string> out;
    for (const auto& [path, bytes] : platform.files.written) out.push_back(path);
    return out;
  }
};

}  // namespace

TEST(Screenshot, EachKeyDownSavesTheNextNumber) {
  CaptureScreen g;
  g.Press();
  EXPECT_TRUE(g.platform.log.Contains("gogoo"));
  EXPECT_EQ(g.Written(), (std::vector<std::string>{"/data/../testscreen-0.png"}));
  EXPECT_TRUE(g.platform.log.Contains("file saved : /data/../testscreen-0.png"));
  g.Press();
  EXPECT_EQ(g.Written(), (std::vector<std::string>{"/data/../testscreen-0.png", "/data/../testscreen-1.png"}));
  EXPECT_TRUE(g.platform.log.Contains("file saved : /data/../testscreen-1.png"));
  EXPECT_EQ(Screenshot::count, 2);

  // A new run starts again at 0.
  g.Relaunch();
  g.Load("Gameover");
  g.Press();
  // The log is kept across Relaunch, so the same line now stands in it twice, once for each run.
  EXPECT_EQ(g.platform.log.Count("file saved : /data/../testscreen-0.png"), 2u);
}

TEST(Screenshot, AHeldKeyCapturesOnce) {
  CaptureScreen g;
  g.Press(30);  // the key stays down: it went down in one frame only
  EXPECT_EQ(g.platform.log.Count("gogoo"), 1u);
  EXPECT_EQ(g.Written().size(), 1u);
  EXPECT_EQ(Screenshot::count, 1);
}

TEST(Screenshot, PngHoldsTheFrameAsDrawnWithTheScreensSizeAndNoAlpha) {
  // 390x844 and 844x390 would expose swapped sides, and 1x1 is the smallest image there is.
  struct Case {
    int width, height;
  } cases[] = {{4, 3}, {1, 1}, {390, 844}, {844, 390}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    CaptureScreen g;
    const tovalo::RgbImage drawn = Picture(c.width, c.height, 3);
    g.platform.capture.image = drawn;
    g.platform.keyboard.down = {'k'};
    g.Frame();  // captured at the end of this frame
    g.platform.keyboard.down.clear();
    g.platform.capture.image = Picture(c.width, c.height, 99);  // what a later frame would show
    g.Frame();
    // Stops the case here if nothing was written, since begin() below needs an entry.
    ASSERT_EQ(g.Written().size(), 1u);
    const Decoded d = Decode(g.platform.files.written.begin()->second);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.channels, 3);
    EXPECT_TRUE(d.rgb == drawn.rgb) << "the pixels of the frame the key went down in";
  }
}

TEST(Screenshot, ACaptureThatIsDrawnLaterSavesTheFrameItWasAskedIn) {
  CaptureScreen g;
  // The key frame and two more are too few for a capture three frames late, so nothing is written
  // yet; the four frames after them are enough. The image is swapped right after the key frame, so
  // a capture taken on delivery would hold the wrong pixels.
  g.platform.capture.framesLate = 3;
  const tovalo::RgbImage drawn = Picture(5, 2, 40);
  g.platform.capture.image = drawn;
  g.platform.keyboard.down = {'k'};
  g.Frame();
  g.platform.keyboard.down.clear();
  g.platform.capture.image = Picture(5, 2, 1);
  g.Frame();
  g.Frame();
  EXPECT_TRUE(g.Written().empty()) << "still being drawn";
  for (int i = 0; i < 4; ++i) g.Frame();
  ASSERT_EQ(g.Written(), std::vector<std::string>{"/data/../testscreen-0.png"});
  EXPECT_TRUE(Decode(g.platform.files.written.begin()->second).rgb == drawn.rgb);
}

TEST(Screenshot, CapturesThatCannotBeSavedAreLoggedAndKeepTheirNumber) {
  // The first three images fail on their bytes: two have a side of zero, and 2x2 needs 2 * 2 * 3 =
  // 12 bytes but has 11. The fourth image is good, and it is the write that fails.
  struct Case {
    const char* name;
    tovalo::RgbImage image;
    bool failWrite;
    const char* line;
  } cases[] = {
      {"zero size", {}, false, "capture not saved: the screen gave an image of 0x0 with 0 bytes"},
      {"zero height", {5, 0, {}}, false, "capture not saved: the screen gave an image of 5x0 with 0 bytes"},
      {"short pixels",
       {2, 2, std::vector<std::uint8_t>(11, 0)},
       false,
       "capture not saved: the screen gave an image of 2x2 with 11 bytes"},
      {"unwritable folder", Picture(2, 2, 1), true,
       "capture not saved: cannot write /data/../testscreen-0.png: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureScreen g;
    g.platform.capture.image = c.image;
    g.platform.files.failWrites = c.failWrite;
    g.Press();
    EXPECT_TRUE(g.Written().empty());
    EXPECT_TRUE(g.platform.log.Contains(c.line));
    EXPECT_FALSE(g.platform.log.AnyStartsWith("file saved"));
    // The number goes up only with a saved file, or a failure would leave a gap in the names.
    EXPECT_EQ(Screenshot::count, 0);

    // The next good capture takes the number that was not used.
    g.platform.capture.image = Picture(2, 2, 1);
    g.platform.files.failWrites = false;
    g.Press();
    EXPECT_EQ(g.Written(), (std::vector<std::string>{"/data/../testscreen-0.png"}));
  }
}

TEST(Screenshot, EveryScreenCarriesIt) {
  for (const char* screen : {"Player", "Level", "Gameplay", "Gameover"}) {
    SCOPED_TRACE(screen);
    // A new harness for each screen sets the count back, so the file is number 0 on all four.
    GameHarness g;
    g.platform.capture.image = Picture(2, 2, 1);
    g.Load(screen);
    g.platform.keyboard.down = {'k'};
    g.Frame();
    g.platform.keyboard.down.clear();
    g.Frame();
    EXPECT_EQ(g.platform.files.written.count("/data/../testscreen-0.png"), 1u);
  }
}

TEST(PngEncoder, RefusesImagesWhoseBytesDoNotFitTheirSize) {
  EXPECT_FALSE(PngEncoder::Encode(Picture(3, 2, 0)).empty());
  EXPECT_TRUE(PngEncoder::Encode({-1, 2, {}}).empty());
  // 3x2 needs 18 bytes, so 19 is one too many; the size must match exactly, not just be covered.
  EXPECT_TRUE(PngEncoder::Encode({3, 2, std::vector<std::uint8_t>(19, 0)}).empty());
}
