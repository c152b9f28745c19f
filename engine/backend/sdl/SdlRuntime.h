#pragma once
// Process-wide SDL set-up shared by backends, fonts, emoji and sound. SDL_image, SDL_mixer and
// parts of SDL itself do not count their users, so several engines in one process (tests) would
// tear each other down; this guard counts them and shuts a library down with its last user.

namespace engine {

class SdlRuntime {
public:
    enum Feature : unsigned {
        Core = 0,       // SDL itself, SDL_ttf, SDL_image: enough for off-screen drawing and text
        Video = 1u << 0,  // window, renderer and events
        Audio = 1u << 1,  // audio subsystem and SDL_mixer
    };

    explicit SdlRuntime(unsigned features = Core);
    ~SdlRuntime();
    SdlRuntime(const SdlRuntime&) = delete;
    SdlRuntime& operator=(const SdlRuntime&) = delete;

    // Whether the requested subsystems came up (a failure was logged).
    bool hasVideo() const { return video_; }
    bool hasAudio() const { return audio_; }

private:
    bool video_ = false;
    bool audio_ = false;
};

}  // namespace engine
