/*
 * Keeps one on/off flag and makes the picture, the stored preference and the app's volume follow
 * it. Awake reads the two pictures from the layout, Start takes the flag from the preferences, and
 * a tap flips it; both Start and the tap then go through RefreshIconAndAudioSource, which applies
 * all three together.
 */
#include "ManageSound.h"

using tovalo::HandlerArgs;

namespace {
constexpr const char* kSoundKey = "vyk1sound";
}

ManageSound::ManageSound(tovalo::GameObject& owner) : Component(owner) {
  Handler("changesoudn", [this](const HandlerArgs&) { changesoudn(); });
  Handler("SetSprite", [this](const HandlerArgs& a) { SetSprite(a.Bool(0)); });
}

void ManageSound::Awake() {
  spriteon = std::string(gameObject().Attr("data-spriteon"));
  spriteoff = std::string(gameObject().Attr("data-spriteoff"));
  if (!gameObject().image())
    engine().ReportLayoutError("ManageSound on '" + gameObject().name() + "', which has no image");
  if (spriteon.empty() || spriteoff.empty())
    engine().ReportLayoutError("ManageSound on '" + gameObject().name() + "' needs data-spriteon and data-spriteoff");
}

void ManageSound::Start() {
  tovalo::PreferenceStore& prefs = *services().prefs;
  if (!prefs.HasKey(kSoundKey)) {
    sound = true;
    prefs.SetInt(kSoundKey, 1);
  } else {
    // Only 1 means on: a damaged value silences the app rather than surprising it.
    sound = prefs.GetInt(kSoundKey) == 1;
  }
  RefreshIconAndAudioSource();
}

void ManageSound::RefreshIconAndAudioSource() {
  Show(sound ? spriteon : spriteoff);
  // Start relies on this write too: a stored 7 is read as off and replaced by 0 here.
  services().prefs->SetInt(kSoundKey, sound ? 1 : 0);
  // The volume is either full or zero; without a display only the picture and the preference
  // change.
  if (services().display) services().display->SetGlobalVolume(sound ? 1.0f : 0.0f);
}

void ManageSound::changesoudn() {
  sound = !sound;
  RefreshIconAndAudioSource();
}

void ManageSound::SetSprite(bool sound_ison) {
  Log(std::string("set sprite, sound bool : ") + (sound_ison ? "True" : "False"));
  Log(sound_ison ? "sound is on" : "sound is off");
  Show(sound_ison ? spriteon : spriteoff);
}

void ManageSound::Show(const std::string& picture) {
  if (tovalo::Image* image = gameObject().image()) image->SetPicture(picture);
}
