/*
 * Simulates playback without sound: it measures real files, records the calls and lets voices run
 * out on engine time. load reads a file's length through probeDuration and wraps it in a clip;
 * play copies that length into a voice, and tick counts it down until the voice is erased. A voice
 * is playing exactly while it is in voices_, so stop and tick end it by removing the entry.
 */
#include "engine/backend/headless/NullAudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"

namespace engine {
namespace {
class NullClip final : public AudioClip {
public:
    explicit NullClip(double duration) : AudioClip(duration) {}
};

// Reads the highest byte first and shifts it up: 44 AC 00 00 gives 0xAC44, or 44100. The caller
// guarantees that the bytes exist, at most eight of them.
uint64_t readLe(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Vorbis: the sample rate from the identification header, the length from the granule
// position of the last page.
double oggDuration(std::ifstream& in, std::streamoff size) {
    std::vector<unsigned char> head(std::size_t(std::min<std::streamoff>(size, 4096)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    static const unsigned char id[] = {0x01, 'v', 'o', 'r', 'b', 'i', 's'};
    auto it = std::search(head.begin(), head.end(), std::begin(id), std::end(id));
    // The rate ends 16 bytes after the match: 7 of identifier, 4 of version, 1 of channel count,
    // then 4 of rate, hence the offset 12 below.
    if (it == head.end() || head.end() - it < 16) return -1;
    uint64_t rate = readLe(&*it + 12, 4);
    if (rate == 0) return -1;

    // An Ogg page is at most 65307 bytes, so this much of the end reaches back to the start of a
    // final page that closes the file.
    std::streamoff tailStart = std::max<std::streamoff>(0, size - 65536);
    std::vector<unsigned char> tail(std::size_t(size - tailStart));
    in.seekg(tailStart);
    in.read(reinterpret_cast<char*>(tail.data()), std::streamsize(tail.size()));
    if (tail.size() < 14) return -1;
    // Searches backwards, so the first hit is the last page. A candidate needs 14 bytes, the
    // granule position being bytes 6 to 13: with a 100-byte tail the first index tried is 86. A
    // granule of 88200 at 44100 Hz gives 2 seconds.
    for (std::size_t i = tail.size() - 14 + 1; i-- > 0;)
        if (std::memcmp(&tail[i], "OggS", 4) == 0) return double(readLe(&tail[i + 6], 8)) / double(rate);
    return -1;
}

double wavDuration(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) return -1;
    SDL_FreeWAV(buffer);
    // A frame is one sample for every channel: 16-bit stereo takes 4 bytes, so 176400 bytes at
    // 44100 Hz last 1 second.
    int frameBytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0) return -1;
    return double(length) / double(frameBytes) / double(spec.freq);
}
}  // namespace

double NullAudioDevice::probeDuration(const std::string& path) {
    // Opened at the end so that tellg gives the size; the seek back to the start has to come after
    // it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Log::warn("Audio", "cannot open \"" + path + "\"");
        return -1;
    }
    std::streamoff size = in.tellg();
    char magic[4] = {};
    in.seekg(0);
    in.read(magic, 4);
    // Stays negative for an unknown signature or a file under four bytes. Zero is a valid length,
    // not a failure.
    double seconds = -1;
    if (size >= 4 && std::memcmp(magic, "RIFF", 4) == 0)
        seconds = wavDuration(path);
    else if (size >= 4 && std::memcmp(magic, "OggS", 4) == 0)
        seconds = oggDuration(in, size);
    if (seconds < 0) Log::warn("Audio", "not a readable WAV or OGG file: \"" + path + "\"");
    return seconds;
}

std::shared_ptr<AudioClip> NullAudioDevice::makeClip(std::string name, double duration) {
    auto clip = std::make_shared<NullClip>(std::max(duration, 0.0));
    clip->setName(std::move(name));
    return clip;
}

std::shared_ptr<AudioClip> NullAudioDevice::load(const std::string& path) {
    double seconds = probeDuration(path);
    if (seconds < 0) return nullptr;
    return makeClip(path, seconds);
}

int NullAudioDevice::play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    if (!clip) {
        Log::warn("Audio", "play without a clip");
        return -1;
    }
    // Ids count up from 1 and are not reused, so the handle of an ended voice does not match a
    // later one.
    int voice = nextVoice_++;
    records_.push_back(AudioRecord{AudioRecord::Kind::Play, clip->name(), voice, volume, loop});
    voices_[voice] = Voice{clip->duration(), loop, false};
    return voice;
}

void NullAudioDevice::stop(int voice) {
    // Recorded even if the voice has already ended or never existed.
    records_.push_back(AudioRecord{AudioRecord::Kind::Stop, {}, voice});
    voices_.erase(voice);
}

void NullAudioDevice::pause(int voice) {
    records_.push_back(AudioRecord{AudioRecord::Kind::Pause, {}, voice});
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = true;
}

void NullAudioDevice::resume(int voice) {
    records_.push_back(AudioRecord{AudioRecord::Kind::Resume, {}, voice});
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = false;
}

void NullAudioDevice::setVolume(int voice, float volume) {
    // Only recorded, since loudness has no effect on how long a voice lasts.
    records_.push_back(AudioRecord{AudioRecord::Kind::Volume, {}, voice, volume});
}

bool NullAudioDevice::isPlaying(int voice) const { return voices_.count(voice) != 0; }

void NullAudioDevice::tick(double dt) {
    if (dt <= 0) return;
    // The iterator advances in the loop body because erase invalidates the current one and returns
    // the next.
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.loop && !v.paused) v.remaining -= dt;
        // The tolerance absorbs frame-step rounding: a 0.05 s clip ends after three 1/60 s frames.
        if (!v.loop && v.remaining <= 1e-9)
            it = voices_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
