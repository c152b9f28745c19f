/*
 * Plays decoded clips on a fixed set of SDL_mixer channels. open() joins the live Session through
 * a weak pointer or starts a new one, and devices and clips keep it alive by shared_ptr. play()
 * takes the first idle channel and writes a new voice id and its device into that channel's slot;
 * the other voice calls find the channel again through channelOf(). The mutex covers open() only,
 * so slots and nextVoice are used without a lock.
 */
#include "engine/backend/sdl/MixerAudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/core/Log.h"

namespace engine {

// The open mixer output and which voice owns each channel. Voice ids are never reused, so a
// stale id cannot stop the sound that took over its channel.
class MixerAudioDevice::Session {
public:
    static constexpr int kChannels = 32;

    Session() : runtime_(SdlRuntime::Audio) {}
    ~Session() {
        // Nothing is closed unless start() opened it. This body runs before runtime_ is destroyed,
        // so the mixer goes first.
        if (open_) {
            Mix_HaltChannel(-1);
            Mix_CloseAudio();
        }
    }
    bool start() {
        if (!runtime_.hasAudio()) return false;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Log::warn("Audio", std::string("cannot open the sound output: ") + Mix_GetError());
            return false;
        }
        open_ = true;
        Mix_AllocateChannels(kChannels);
        // Slots are indexed by channel number, so there must be as many as allocated channels.
        slots.assign(kChannels, Slot{});
        return true;
    }

    struct Slot {
        int voice = 0;   // 0: none
        // Only compared, never followed: it lets a device find its own sounds when it is
        // destroyed.
        const MixerAudioDevice* device = nullptr;
    };
    std::vector<Slot> slots;   // per channel
    int nextVoice = 1;

private:
    SdlRuntime runtime_;
    bool open_ = false;
};

namespace {
std::mutex sessionMutex;
std::weak_ptr<MixerAudioDevice::Session> sharedSession;

class MixerClip final : public AudioClip {
public:
    MixerClip(std::shared_ptr<MixerAudioDevice::Session> session, Mix_Chunk* chunk, double duration)
        : AudioClip(duration), session_(std::move(session)), chunk_(chunk) {}
    // The chunk is freed before session_ is released, so the mixer is still open even if this clip
    // holds the last reference.
    ~MixerClip() override { Mix_FreeChunk(chunk_); }  // halts channels still playing it
    Mix_Chunk* chunk() const { return chunk_; }

private:
    std::shared_ptr<MixerAudioDevice::Session> session_;   // keeps the output open
    Mix_Chunk* chunk_;
};

// Volumes outside 0..1 are clamped; 0.5 becomes 64 of the mixer's 128 steps.
int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::open() {
    std::lock_guard lock(sessionMutex);
    auto session = sharedSession.lock();
    if (!session) {
        session = std::make_shared<Session>();
        if (!session->start()) return nullptr;
        // Published only after a successful start, so a failed open() leaves nothing behind and
        // the next call tries again.
        sharedSession = session;
    }
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(std::move(session)));
}

MixerAudioDevice::~MixerAudioDevice() {
    // Sounds of this device stop with it; another device may share the output.
    for (int ch = 0; ch < Session::kChannels; ++ch) {
        auto& slot = session_->slots[std::size_t(ch)];
        if (slot.device == this) {
            Mix_HaltChannel(ch);
            slot = Session::Slot{};
        }
    }
}

std::shared_ptr<AudioClip> MixerAudioDevice::load(const std::string& path) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        Log::warn("Audio", "cannot load \"" + path + "\": " + Mix_GetError());
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    double duration = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0 && channels > 0)
        duration = double(chunk->alen) / (double(SDL_AUDIO_BITSIZE(format) / 8) * channels * freq);
    auto clip = std::make_shared<MixerClip>(session_, chunk, duration);
    clip->setName(path);
    return clip;
}

int MixerAudioDevice::channelOf(int voice) const {
    // Empty slots hold voice 0, so without this test an id of 0 would match one of them.
    if (voice <= 0) return -1;
    for (int ch = 0; ch < Session::kChannels; ++ch)
        if (session_->slots[std::size_t(ch)].voice == voice) return ch;
    return -1;
}

int MixerAudioDevice::play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    // The cast gives null both for a null clip and for a clip of another audio device.
    auto* mc = dynamic_cast<MixerClip*>(clip.get());
    if (!mc) {
        Log::warn("Audio", "play: not a clip of the sound output");
        return -1;
    }
    int channel = -1;
    // A paused channel still counts as playing, so its voice keeps the channel and can be resumed.
    for (int ch = 0; ch < Session::kChannels && channel < 0; ++ch)
        if (!Mix_Playing(ch)) channel = ch;
    if (channel < 0) {
        Log::warn("Audio", "all " + std::to_string(Session::kChannels) + " voices busy; \"" + clip->name() +
                               "\" not played");
        return -1;
    }
    // The volume goes first so the sound does not start loud.
    Mix_Volume(channel, mixVolume(volume));
    if (Mix_PlayChannel(channel, mc->chunk(), loop ? -1 : 0) < 0) {
        Log::warn("Audio", "cannot play \"" + clip->name() + "\": " + Mix_GetError());
        return -1;
    }
    // The id is taken only once the sound has started. Overwriting the slot retires the id of the
    // sound that last used this channel.
    int voice = session_->nextVoice++;
    session_->slots[std::size_t(channel)] = Session::Slot{voice, this};
    return voice;
}

void MixerAudioDevice::stop(int voice) {
    int ch = channelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    session_->slots[std::size_t(ch)] = Session::Slot{};
}

void MixerAudioDevice::pause(int voice) {
    if (int ch = channelOf(voice); ch >= 0) Mix_Pause(ch);
}

void MixerAudioDevice::resume(int voice) {
    if (int ch = channelOf(voice); ch >= 0) Mix_Resume(ch);
}

void MixerAudioDevice::setVolume(int voice, float volume) {
    if (int ch = channelOf(voice); ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

bool MixerAudioDevice::isPlaying(int voice) const {
    int ch = channelOf(voice);
    // A slot keeps its id after the sound ends by itself, so finding the channel is not enough and
    // the mixer is asked as well.
    return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace engine
