/*
 * Joins the window, render target, event translator, fonts and sound into one Backend. create()
 * makes the device, window and renderer in that order and gives up with null when one cannot be
 * made; the constructor adds the rest and fits the layout. updateLayout() feeds one Letterbox to
 * both sides: the translator maps pointers with it and the render target takes its size. A frame
 * runs from beginFrame() through the draw calls to endFrame(), which copies the frame texture into
 * the letterbox rectangle and presents it. The emoji renderer and the haptic device are set up on
 * first use.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/backend/headless/NullAudioDevice.h"
#include "engine/backend/sdl/EmojiRenderer.h"
#include "engine/backend/sdl/FontLocator.h"
#include "engine/backend/sdl/MixerAudioDevice.h"
#include "engine/backend/sdl/SdlRenderDevice.h"
#include "engine/backend/sdl/SdlRenderTarget.h"
#include "engine/backend/sdl/SdlTexture.h"
#include "engine/backend/sdl/TtfFontRenderer.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

namespace engine {

std::unique_ptr<SdlBackend> SdlBackend::create(const EngineConfig& config) {
    auto device = std::make_shared<SdlRenderDevice>(SdlRuntime::Video);
    if (!device->runtime().hasVideo()) return nullptr;
    int w = config.windowWidth > 0 ? config.windowWidth : 540;
    int h = config.windowHeight > 0 ? config.windowHeight : 960;
    device->window = SDL_CreateWindow(config.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!device->window) {
        Log::warn("Sdl", std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    device->renderer = SDL_CreateRenderer(device->window, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!device->renderer) {
        Log::info("Sdl", std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        // The software renderer must also support target textures, since the frame is drawn into
        // one before it is presented.
        device->renderer = SDL_CreateRenderer(device->window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!device->renderer) {
        Log::warn("Sdl", std::string("cannot make a renderer: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlBackend> backend(new SdlBackend(config, std::move(device)));
    // Letterbox::fit() gives a width of at least 1, so a target still without one did not take its
    // size, and the backend is given up.
    if (backend->target_->width() <= 0) return nullptr;
    return backend;
}

// Members initialise in declaration order, so device_ is ready when target_ is built from it; the
// parameter has been moved from by then and must not be used.
SdlBackend::SdlBackend(const EngineConfig& config, std::shared_ptr<SdlRenderDevice> device)
    : device_(std::move(device)),
      target_(std::make_unique<SdlRenderTarget>(device_, SdlRenderTarget::Mode::FrameTexture)),
      fonts_(std::make_unique<TtfFontRenderer>(
          fonts::deferTextFaces(config.fontPath))),
      aspectWidth_(config.designWidth > 0 ? config.designWidth : 1080),
      aspectHeight_(config.designHeight > 0 ? config.designHeight : 1920) {
    audio_ = MixerAudioDevice::open();
    if (!audio_) {
        Log::warn("Sdl", "no sound output; sounds are not heard");
        // A missing sound output is not fatal. audioDevice() dereferences audio_, so there must be
        // an object here.
        audio_ = std::make_unique<NullAudioDevice>();
    }
    // Desktop SDL starts with text input on; keys should not type until a field asks.
    SDL_StopTextInput();
    updateLayout();
}

SdlBackend::~SdlBackend() {
    // The haptic device is closed before its subsystem quits, and both happen before the members,
    // device_ last, are released.
    if (haptic_) SDL_HapticClose(haptic_);
    if (hapticSubsystem_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

SDL_Window* SdlBackend::window() const { return device_->window; }

void SdlBackend::updateLayout() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(device_->window, &ww, &wh);
    // On high-density screens the drawable is larger than the window: a 540x960 window with a
    // 1080x1920 drawable gets a 1080x1920 box and 2 pixels per point. If the renderer gives no
    // usable size, the window size stands in and the scale is 1.
    if (SDL_GetRendererOutputSize(device_->renderer, &dw, &dh) != 0 || dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    Letterbox box = Letterbox::fit(dw, dh, ww, wh, aspectWidth_, aspectHeight_);
    events_.setLetterbox(box);
    events_.setWindowSize(ww, wh);
    target_->resize(box.width, box.height);
}

void SdlBackend::pollEvents(std::vector<InputEvent>& out) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // The layout is refitted before the event is translated, so the Resized event carries the
        // new drawing size and later pointer events use the new box.
        if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateLayout();
        // The frame texture's pixels are gone: the next frame cannot draw over them.
        if (ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET) target_->invalidate();
        events_.translate(ev, out);
    }
}

std::shared_ptr<Texture> SdlBackend::createTexture(const Image& image) { return target_->createTexture(image); }

std::shared_ptr<Texture> SdlBackend::createDeferredTexture(int width, int height, std::function<bool(Image&)> decode) {
    // Negative sizes become 0, and decode is handed over without being run here.
    return std::make_shared<SdlTexture>(device_, std::max(width, 0), std::max(height, 0), std::move(decode));
}

void SdlBackend::beginFrame(Color clear) { target_->begin(clear); }

void SdlBackend::drawQuad(const QuadCmd& cmd) { target_->drawQuad(cmd); }

void SdlBackend::drawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
    target_->drawTriangles(texture, vertices, vertexCount, indices, indexCount);
}

void SdlBackend::setDrawShortcuts(bool on) { target_->setShortcuts(on); }

void SdlBackend::setClip(const Rect* screenRect) { target_->setClip(screenRect); }

void SdlBackend::endFrame() {
    // Without a frame in progress there is nothing to present, so an unmatched call does nothing.
    if (!target_->inFrame()) return;
    target_->finish();
    SDL_Renderer* r = device_->renderer;
    const Letterbox& box = events_.letterbox();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    // The whole output is cleared to black each time, which paints the bars; the back buffer's old
    // content cannot be relied on after a present.
    SDL_RenderClear(r);
    SDL_Rect viewport{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(r, target_->frameTexture(), nullptr, &viewport);
    SDL_RenderPresent(r);
    device_->frameDone();
}

bool SdlBackend::readPixels(Image& out) { return target_->readPixels(out); }

uint64_t SdlBackend::framesDrawn() const { return target_->framesFinished(); }

FontRenderer& SdlBackend::fonts() { return *fonts_; }

EmojiRenderer* SdlBackend::emoji() {
    if (!emojiTried_) {
        // Set before the attempt, so the font is looked up once. A renderer that found no font is
        // kept and callers go on getting null.
        emojiTried_ = true;
        emoji_ = std::make_unique<EmojiRenderer>();
    }
    return emoji_->available() ? emoji_.get() : nullptr;
}

void SdlBackend::vibrate(int milliseconds) {
    if (milliseconds <= 0) return;
    if (!hapticTried_) {
        hapticTried_ = true;
        // Remembered so that the destructor quits the subsystem only if this call started it.
        hapticSubsystem_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        if (hapticSubsystem_ && SDL_NumHaptics() > 0) {
            haptic_ = SDL_HapticOpen(0);
            // A device that opens but cannot rumble is closed and treated as absent.
            if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
                SDL_HapticClose(haptic_);
                haptic_ = nullptr;
            }
        }
        if (!haptic_) Log::info("Sdl", "no vibration device; vibrate does nothing");
    }
    // The strength is a fraction of full power, and the length is in milliseconds.
    if (haptic_) SDL_HapticRumblePlay(haptic_, 0.75f, Uint32(milliseconds));
}

bool SdlBackend::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::warn("Sdl", "cannot open \"" + url + "\": " + SDL_GetError());
    return false;
}

// SDL sends text events only while text input is on, so this decides whether pollEvents() can
// yield TextInput; key events arrive either way.
void SdlBackend::setTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace engine
