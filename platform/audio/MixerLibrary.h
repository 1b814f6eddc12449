#pragma once
#include <SDL_mixer.h>

#include <string>

namespace rc {

/// SDL_mixer's entry points. Where the build names the library (RC_MIXER_LIBRARY), it is loaded
/// when the first sound device opens: the mixer and the codec libraries it pulls in take several
/// milliseconds to load at every launch, headless ones included, which never play a sound.
/// Elsewhere (the web build) the entry points are the linked ones.
struct MixerLibrary {
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_QuerySpec) QuerySpec;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_Playing) Playing;
    decltype(&::Mix_Volume) Volume;

    /// The entry points, loaded on the first call and kept; nullptr, with the reason in `error`,
    /// when the library or one of them cannot be found.
    static const MixerLibrary* Get(std::string* error);
};

}  // namespace rc
