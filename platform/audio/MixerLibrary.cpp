/*
 * Fills a table of SDL_mixer functions, either by looking up each name in a library opened at run
 * time or by taking the linked addresses, depending on the build. The table is all or nothing,
 * which lets Get judge it by a single pointer.
 */
#include "platform/audio/MixerLibrary.h"

#include <SDL_loadso.h>

namespace rc {
namespace {

#ifdef RC_MIXER_LIBRARY
// F is deduced from the table member, so the looked-up address takes that member's exact function
// type. Only the first name not found is kept for the error text.
template <class F>
bool Bind(void* lib, const char* name, F& fn, std::string& missing) {
    fn = reinterpret_cast<F>(SDL_LoadFunction(lib, name));
    if (!fn && missing.empty()) missing = name;
    return fn != nullptr;
}

MixerLibrary Load(std::string& error) {
    MixerLibrary m{};
    void* lib = SDL_LoadObject(RC_MIXER_LIBRARY);
    if (!lib) {
        error = std::string("cannot load ") + RC_MIXER_LIBRARY + ": " + SDL_GetError();
        return m;
    }
    std::string missing;
    bool ok = Bind(lib, "Mix_Init", m.Init, missing);
    // The call stands before "&& ok" so that it runs even after an earlier failure; swapped, the
    // remaining lookups would be skipped.
    ok = Bind(lib, "Mix_Quit", m.Quit, missing) && ok;
    ok = Bind(lib, "Mix_OpenAudio", m.OpenAudio, missing) && ok;
    ok = Bind(lib, "Mix_CloseAudio", m.CloseAudio, missing) && ok;
    ok = Bind(lib, "Mix_QuerySpec", m.QuerySpec, missing) && ok;
    ok = Bind(lib, "Mix_AllocateChannels", m.AllocateChannels, missing) && ok;
    ok = Bind(lib, "Mix_LoadWAV_RW", m.LoadWAV_RW, missing) && ok;
    ok = Bind(lib, "Mix_FreeChunk", m.FreeChunk, missing) && ok;
    ok = Bind(lib, "Mix_PlayChannelTimed", m.PlayChannelTimed, missing) && ok;
    ok = Bind(lib, "Mix_HaltChannel", m.HaltChannel, missing) && ok;
    ok = Bind(lib, "Mix_Playing", m.Playing, missing) && ok;
    ok = Bind(lib, "Mix_Volume", m.Volume, missing) && ok;
    if (!ok) {
        error = std::string(RC_MIXER_LIBRARY) + " has no " + missing;
        SDL_UnloadObject(lib);
        // Clears the pointers already bound, which would otherwise point into the unloaded
        // library.
        m = MixerLibrary{};
    }
    return m;  // the library stays loaded for the life of the process
}
#else
MixerLibrary Load(std::string&) {
    // The values are matched to members by position, so this order must follow the declaration in
    // the struct.
    return {&Mix_Init,        &Mix_Quit,      &Mix_OpenAudio,
            &Mix_CloseAudio,  &Mix_QuerySpec, &Mix_AllocateChannels,
            &Mix_LoadWAV_RW,  &Mix_FreeChunk, &Mix_PlayChannelTimed,
            &Mix_HaltChannel, &Mix_Playing,   &Mix_Volume};
}
#endif

}  // namespace

const MixerLibrary* MixerLibrary::Get(std::string* error) {
    static std::string why;
    // Runs once per process, so a failure is kept and not retried. The reason string is declared
    // first because Load writes to it.
    static const MixerLibrary lib = Load(why);
    if (lib.Init) return &lib;
    if (error) *error = why;
    return nullptr;
}

}  // namespace rc
