/*
 * Keeps a table of named sounds and plays each request on an audio source object of its own,
 * created under the manager. Both Play forms meet in PlayImpl, which finds the entry, drops dead
 * players from its list, then creates, sets up and starts a new one. That list per sound is the
 * shared state: Play reads it to refuse doubles, IsPlaying to answer, and Stop to find what to
 * end.
 */
#include "game/settings/SoundManager.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace rb {

RB_COMPONENT(SoundManager);

void Sound::Reflect(Fields& f) {
  f("name", name);
  f("clip", clip);
  f("volume", volume);
  f("pitch", pitch);
  f("loop", loop);
  f("use3Daudio", use3Daudio);
  f("maxDis", maxDis);
  f("pitchRandomize", pitchRandomize);
}

// Goes from the back because erase shifts the later elements down, which leaves the indices still
// to visit unchanged. A player already being destroyed counts as gone.
void Sound::Prune() {
  for (std::size_t i = source.size(); i-- > 0;)
    if (!source[i] || source[i]->IsDestroying()) source.erase(source.begin() + static_cast<std::ptrdiff_t>(i));
}

// Calls the sound's own Reflect on the same Fields, so its fields sit beside "seconds" rather than
// in a nested object.
void SoundList::Entry::Reflect(Fields& f) {
  sound.Reflect(f);
  f("seconds", seconds);
}
void SoundList::Reflect(Fields& f) { f("sounds", sounds); }
bool SoundList::Has(const std::string& name) const {
  for (const Entry& e : sounds)
    if (e.sound.name == name) return true;
  return false;
}
RB_ASSET(SoundList);

void SoundManager::Reflect(Fields& f) {
  f("soundList", soundList);
  f("sounds", sounds);
}

// Builds the table with listed sounds first, leaving out those whose name is also authored, then
// adds the authored ones. A list of a, b with authored b, c gives a, authored b, c.
void SoundManager::Awake() {
  if (!ClaimInstance()) return;
  if (!soundList) return;
  std::vector<Sound> table;
  for (const SoundList::Entry& e : soundList->sounds) {
    bool authored = false;
    for (const Sound& s : sounds) authored = authored || s.name == e.sound.name;
    if (!authored) table.push_back(e.sound);
  }
  for (Sound& s : sounds) table.push_back(std::move(s));
  sounds = std::move(table);
  soundList = {};  // merged: a copy of this object carries the table itself
}

// The pointer leads into the sounds vector, so it must not be kept across a change to the table.
Sound* SoundManager::Find(const std::string& name) {
  for (Sound& s : sounds)
    if (s.name == name) return &s;
  Log::Warning("Sound whit name " + name + " not found!");
  return nullptr;
}

void SoundManager::Play(const std::string& name, const std::string& auth, bool ignoreExisting) {
  PlayImpl(name, auth, ignoreExisting, nullptr, false, 1.f);
}

void SoundManager::Play(const std::string& name, const std::string& auth, bool ignoreExisting, const glm::vec3& pos,
                        bool pitchRandomize, float volumescale) {
  PlayImpl(name, auth, ignoreExisting, &pos, pitchRandomize, volumescale);
}

// A null pos means a plain play: the volume scale, random pitch and 3D setting then have no
// effect. With ignoreExisting false, the request is dropped while a player of this sound remains.
void SoundManager::PlayImpl(const std::string& name, const std::string& auth, bool ignoreExisting,
                            const glm::vec3* pos, bool pitchRandomize, float volumescale) {
  Sound* s = Find(name);
  if (!s) return;
  s->Prune();
  if (!ignoreExisting && !s->source.empty()) return;

  GameObject* obj = CreateObject(name + " source", &transform());
  obj->transform().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  if (pos)
    obj->transform().SetPosition(*pos);
  else
    obj->transform().SetLocalPosition(glm::vec3(0.f));
  auto* player = obj->AddComponent<AudioSource>();
  // Playback must wait for Play() below, once the clip, volume and pitch are set.
  player->playOnAwake = false;
  s->source.emplace_back(player);

  player->clip = s->clip;
  player->volume = pos ? s->volume * volumescale : s->volume;
  // A pitch of 1 with pitchRandomize 0.1 is drawn between 0.9 and 1.1.
  player->pitch = pos && pitchRandomize ? Random::Range(s->pitch - s->pitchRandomize, s->pitch + s->pitchRandomize)
                                         : s->pitch;
  player->loop = s->loop;
  // One tag is kept per sound, not per player, so each play replaces the tag that Stop(name, auth)
  // compares with.
  s->auth = auth;
  player->rolloffMode = AudioSource::Rolloff::Linear;
  player->maxDistance = s->maxDis;
  player->spatialBlend = pos && s->use3Daudio ? 1.f : 0.f;
  player->Play();

  // A clip of 2 s has its object destroyed after 2.1 s; without a clip it goes after 0.1 s.
  if (!s->loop) Destroy(obj, (s->clip ? s->clip->length() : 0.f) + 0.1f);
}

// Clearing the list at once makes IsPlaying answer false right after a stop, without waiting for
// the objects to go.
void SoundManager::StopAll(Sound& s) {
  for (Ref<AudioSource>& r : s.source)
    if (AudioSource* p = r.Get()) {
      p->Stop();
      Destroy(&p->gameObject());
    }
  s.source.clear();
}

void SoundManager::Stop(const std::string& name) {
  if (Sound* s = Find(name)) StopAll(*s);
}

void SoundManager::Stop(const std::string& name, const std::string& auth) {
  if (Sound* s = Find(name); s && s->auth == auth) StopAll(*s);
}

// Judges by the player list, not by the audio itself, so a sound that does not loop still counts
// during the short time its object outlives the clip.
bool SoundManager::IsPlaying(const std::string& name) {
  Sound* s = Find(name);
  if (!s) return false;
  s->Prune();
  return !s->source.empty();
}

bool SoundManager::IsPlayingArray(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    Sound* s = Find(n);
    if (!s) return false;
    s->Prune();
    if (!s->source.empty()) return true;
  }
  return false;
}

}  // namespace rb
