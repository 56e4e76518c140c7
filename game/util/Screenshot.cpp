#include "Screenshot.h"

#include "game/util/PngEncoder.h"

std::int32_t Screenshot::count = 0;

namespace {
constexpr int kMaxCaptureFrames = 600;
}  // namespace

std::string Screenshot::PathFor(const std::string& dataFolder, std::int32_t number) {
  return dataFolder + "/../testscreen-" + std::to_string(number) + ".png";
}

void Screenshot::Update() {
  if (services().keyboard && services().keyboard->GetKeyDown('k')) {
    StartCoroutine(ScreenshotEncode());
    Log("gogoo");
  }
}

tovalo::Routine Screenshot::ScreenshotEncode() {
  // The frame has to be drawn completely before it is read.
  co_await tovalo::WaitForEndOfFrame();
  std::shared_ptr<tovalo::PendingCapture> capture = services().capture->BeginCaptureRGB24();
  // A browser draws the page asynchronously; give it a few seconds of frames.
  for (int frames = 0; !capture->Poll(); ++frames) {
    if (frames >= kMaxCaptureFrames) {
      Log("capture not saved: the screen gave no image in time");
      co_return;
    }
    co_await tovalo::WaitForNextFrame();
  }
  tovalo::RgbImage texture = std::move(capture->image);
  co_await tovalo::WaitForNextFrame();
  std::vector<std::uint8_t> png = PngEncoder::Encode(texture);
  if (png.empty()) {
    Log("capture not saved: the screen gave an image of " + std::to_string(texture.width) + "x" +
        std::to_string(texture.height) + " with " + std::to_string(texture.rgb.size()) + " bytes");
    co_return;
  }
  const std::string path = PathFor(services().files->DataFolder(), count);
  if (!services().files->WriteFile(path, png)) {
    // The number stays free for the next capture.
    std::string why = services().files->lastError();
    Log("capture not saved: cannot write " + path + ": " + (why.empty() ? "the platform gave no reason" : why));
    co_return;
  }
  Log("file saved : " + path);
  ++count;
}
