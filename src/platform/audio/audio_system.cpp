#include "platform/audio/audio_system.h"

#include <algorithm>
#include <limits>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace nm {

namespace {
float unit(float v) { return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

AudioSystem::AudioSystem(const AudioSettings& settings)
    : device_(AudioDeviceOptions{settings.headless, settings.capturePath, settings.mixRate, settings.maxVoices, settings.heardLoops, settings.heardShots, settings.unheard}),
      master_(unit(settings.masterVolume)),
      music_(unit(settings.musicVolume)),
      effects_(unit(settings.effectsVolume)) {
  device_.setListener(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0), master_);
  // A voice each at most: a pile-up's crash sounds never grow the lists mid-run.
  sources_.reserve(static_cast<size_t>(std::max(0, settings.maxVoices)));
  oneShots_.reserve(static_cast<size_t>(std::max(0, settings.maxVoices)));
}

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) {
    s->system_ = nullptr;
    s->voice_ = -1;
    s->held_ = false;
  }
  sources_.clear();
}

AudioSystem* AudioSystem::current() { return Engine::hasCurrent() ? engine().system<AudioSystem>() : nullptr; }

void AudioSystem::setMasterVolume(float v) {
  master_ = unit(v);
  updateListener();
}
void AudioSystem::setMusicVolume(float v) { music_ = unit(v); }
void AudioSystem::setEffectsVolume(float v) { effects_ = unit(v); }

VoiceParams AudioSystem::paramsOf(const AudioSource& s) const {
  VoiceParams p;
  p.gain = unit(s.volume) * (s.music ? music_ : effects_);
  p.pitch = s.pitch;
  p.loop = s.loop;
  p.spatial = s.spatial;
  if (s.spatial) p.position = s.gameObject().position();
  p.minDistance = s.minDistance;
  p.maxDistance = s.maxDistance;
  return p;
}

// Whether a busy-voices message is still due; asked first, so the message is only built once.
bool AudioSystem::warnsNoVoice() const {
  return !warnedNoVoice_ && device_.kind() != AudioDevice::Kind::Silent;
}

void AudioSystem::noVoice(const std::string& what) {
  if (!warnsNoVoice()) return;
  warnedNoVoice_ = true;
  logInfo("audio: all " + std::to_string(device_.maxVoices()) + " voices are busy; " + what +
          " was not played (logged once)");
}

void AudioSystem::startSource(AudioSource& s) {
  if (s.voice_ < 0) {
    s.voice_ = device_.acquireVoice(s.clip.ptr.get());
    // A source the game starts outranks a one-shot nobody hears.
    if (s.voice_ < 0 && freeUnheardOneShot(std::numeric_limits<float>::infinity()))
      s.voice_ = device_.acquireVoice(s.clip.ptr.get());
    if (s.voice_ < 0) {
      if (warnsNoVoice()) noVoice("\"" + s.clip.path + "\" on \"" + s.gameObject().path() + "\"");
      return;
    }
    s.system_ = this;
    sources_.push_back(&s);
  }
  s.held_ = false;
  device_.start(s.voice_, s.clip.ptr, paramsOf(s));
  // Started while the app is suspended (an ad showing): it waits, as every other sound does, and
  // plays when the app comes back.
  if (suspended_) {
    device_.pause(s.voice_);
    s.held_ = true;
  }
}

void AudioSystem::releaseSource(AudioSource& s) {
  if (s.voice_ >= 0) device_.releaseVoice(s.voice_);
  s.voice_ = -1;
  s.held_ = false;
  s.system_ = nullptr;
  std::erase(sources_, &s);
}

// With every voice busy, a one-shot nobody hears (held quiet, the quietest of them) gives its
// voice up to a new one louder than it: in a pile-up a nearby crash is never lost to the far
// ones before it.
bool AudioSystem::freeUnheardOneShot(float level) {
  size_t pick = oneShots_.size();
  for (size_t i = 0; i < oneShots_.size(); ++i) {
    const OneShot& o = oneShots_[i];
    if (o.held || !device_.isInaudible(o.voice)) continue;
    if (pick == oneShots_.size() || device_.heardLevel(o.voice) < device_.heardLevel(oneShots_[pick].voice)) pick = i;
  }
  if (pick == oneShots_.size() || !(device_.heardLevel(oneShots_[pick].voice) < level)) return false;
  device_.releaseVoice(oneShots_[pick].voice);
  oneShots_[pick] = oneShots_.back();
  oneShots_.pop_back();
  return true;
}

void AudioSystem::playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume) {
  if (!clip) return;
  VoiceParams p;
  p.gain = unit(volume) * effects_;
  p.position = position;
  int v = device_.acquireVoice(clip.get());
  if (v < 0 && freeUnheardOneShot(device_.levelOf(p))) v = device_.acquireVoice(clip.get());
  if (v < 0) {
    if (warnsNoVoice()) noVoice("the one-shot \"" + clip->name() + "\"");
    return;
  }
  device_.start(v, std::move(clip), p);
  if (suspended_) device_.pause(v);  // waits for the app to come back, as above
  oneShots_.push_back({v, suspended_});
}

GameObject* AudioSystem::listenerObject() const {
  GameObject* o = listener_.get();
  return o && o->activeInHierarchy() && !o->destroyed() && o->compareTag("MainCamera") ? o : nullptr;
}

void AudioSystem::updateListener() {
  GameObject* o = Engine::hasCurrent() ? listenerObject() : nullptr;
  if (!o && Engine::hasCurrent()) {
    engine().visitActive([&o](GameObject& g) {
      if (!o && g.compareTag("MainCamera")) o = &g;
    });
    listener_ = o;
  }
  if (o) {
    const Quat r = o->rotation();
    device_.setListener(o->position(), r * Vec3(0, 0, 1), r * Vec3(0, 1, 0), master_);
  } else {
    device_.setListener(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0), master_);
  }
}

void AudioSystem::endFrame() {
  // While the app is suspended nothing plays: the settings wait for it to come back (sent now,
  // unmixed, each would cost the library a record it only recycles when it mixes).
  if (suspended_) return;
  updateListener();
  // Sources whose clip has ended give their voice back; the others get their settings.
  for (size_t i = 0; i < sources_.size();) {
    AudioSource& s = *sources_[i];
    if (!s.held_ && !device_.isPlaying(s.voice_) && !device_.isPaused(s.voice_)) {
      device_.releaseVoice(s.voice_);
      s.voice_ = -1;
      s.system_ = nullptr;
      sources_[i] = sources_.back();
      sources_.pop_back();
      continue;
    }
    device_.setParams(s.voice_, paramsOf(s));
    ++i;
  }
  for (size_t i = 0; i < oneShots_.size();) {
    if (!oneShots_[i].held && !device_.isPlaying(oneShots_[i].voice)) {
      device_.releaseVoice(oneShots_[i].voice);
      oneShots_[i] = oneShots_.back();
      oneShots_.pop_back();
      continue;
    }
    ++i;
  }
  if (!suspended_ && Engine::hasCurrent()) device_.advance(engine().clock().unscaledDeltaTime());
}

void AudioSystem::onSuspend(bool suspended) {
  if (suspended_ == suspended) return;
  suspended_ = suspended;
  if (suspended) {
    for (AudioSource* s : sources_)
      if (device_.isPlaying(s->voice_)) {
        device_.pause(s->voice_);
        s->held_ = true;
      }
    for (OneShot& o : oneShots_)
      if (device_.isPlaying(o.voice)) {
        device_.pause(o.voice);
        o.held = true;
      }
  } else {
    for (AudioSource* s : sources_)
      if (s->held_) {
        device_.resume(s->voice_);
        s->held_ = false;
      }
    for (OneShot& o : oneShots_)
      if (o.held) {
        device_.resume(o.voice);
        o.held = false;
      }
  }
}

void AudioSystem::onSceneActivated(int) { listener_ = nullptr; }

}  // namespace nm
