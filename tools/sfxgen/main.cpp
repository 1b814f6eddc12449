// rollcup_sfxgen OUTDIR: writes the game's synthesised sound effects and music as WAV files.
#include <cstdio>
#include <string>

#include "tools/sfxgen/SoundBank.h"

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when present.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: rollcup_sfxgen OUTDIR\n  writes coin_collect, coin_consume, collect, "
                     "confetti_pop, explode, "
                     "spawn, click, draw and music .wav files (16-bit mono, 44.1 kHz) into OUTDIR\n");
        // Here argc == 2 can only mean --help, which exits 0; a bare call has argc 1 and exits 2.
        return argc == 2 ? 0 : 2;
    }
    // Nothing is rolled back on failure: files written earlier in the run stay in OUTDIR.
    if (rc::Status written = rc::SoundBank::WriteAll(argv[1]); !written) {
        std::fprintf(stderr, "rollcup_sfxgen: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
