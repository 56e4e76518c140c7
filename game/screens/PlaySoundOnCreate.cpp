/*
 * Uses the clip's own length as the object's lifetime; an object without a sound is reported and
 * removed at once.
 */
#include "PlaySoundOnCreate.h"

void PlaySoundOnCreate::Start() {
  tovalo::AudioSource* audio = gameObject().audio();
  if (!audio) {
    engine().ReportLayoutError("PlaySoundOnCreate on '" + gameObject().name() + "', which has no sound");
    engine().Destroy(gameObject());
    return;
  }
  audio->Play();
  StartCoroutine(RemoveAfter(audio->length()));
}

tovalo::Routine PlaySoundOnCreate::RemoveAfter(double seconds) {
  co_await tovalo::WaitForSeconds(seconds);
  engine().Destroy(gameObject());
}
