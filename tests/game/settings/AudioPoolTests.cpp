/*
 * Tests the pools that play a sound through a fixed set of sources, and the front that picks a
 * pool for each kind of sound. A request is served when the cool-off has passed and the source
 * whose turn it is has finished; otherwise it is dropped, not kept for later. The cool-off runs on
 * game time and the clips on real time, so the kit sets the game clock by hand and the test
 * advances the audio separately.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/GameTypes.h"
#include "game/settings/AudioCollectionManager.h"
#include "game/settings/AudioManager.h"
#include "platform/app/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudio.h"

namespace rc::test {
namespace {

// A pool of `sources` sources playing a clip of `clipSeconds`, on an engine with null audio whose
// game clock the test sets by hand.
struct PoolKit {
    // Declared first because the audio reference below is taken from it; the cast relies on these
    // options giving the null audio.
    Engine engine{EngineOptions{}};
    NullAudio& audio = static_cast<NullAudio&>(engine.Audio());
    std::vector<AudioSource*> sources;
    AudioCollectionManager* pool = nullptr;

    PoolKit(int count, float clipSeconds, float coolOff, const char* name = "Pool") {
        RegisterGameTypes();
        audio.AddClip("tone", clipSeconds);
        SceneObject* root = engine.GetScene().CreateObject(name);
        for (int i = 0; i < count; ++i) {
            auto* s = engine.GetScene().CreateObject("Source", root)->AddComponent<AudioSource>();
            s->Clip = "tone";
            sources.push_back(s);
        }
        // Added after the sources, since the pool gathers them when it is created and would
        // otherwise stay empty.
        pool = root->AddComponent<AudioCollectionManager>();
        pool->CoolOffTime = coolOff;
    }
    /// The index of the source that started last, or -1 when the request played nothing.
    int Request(double gameTime) {
        engine.GetScene().GetTime().time = gameTime;
        // A started sound is recognised by a longer list of plays, independently of what PlayAudio
        // returns.
        const size_t before = audio.Plays().size();
        const bool played = pool->PlayAudio();
        // The request should return true exactly when a sound started. -2 marks a claim without a
        // sound and -3 below a sound from an unknown source; no case expects either, so both fail.
        if (audio.Plays().size() == before) return played ? -2 : -1;
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i]->SourceId() == audio.Plays().back().source) return static_cast<int>(i);
        return -3;
    }
};

TEST(AudioPool, PlaysItsSourcesInTurnWithinTheCoolOffAndDropsBusyTurns) {
    struct Case {
        const char* name;
        int sources;
        float clip, coolOff;
        float realPerGame;  // clips play in real time: 0.5 while the game runs at double speed
        std::vector<double> at;
        std::vector<int> played;  // the source each request started, -1 dropped
    };
    // In the first case the request at 1.6 is served, so the dropped one at 1.2 did not restart
    // the cool-off. With three sources, 1.6 and 1.8 both fall to source 0, busy until 2.0; a drop
    // keeps the turn, which is why source 0 plays at 2.1. In the last case 0.5 s of game time is
    // 0.25 s of real time, too short for a clip of 0.3 s.
    const std::vector<Case> cases = {
        {"cool-off drops the request inside it", 1, 0.1f, 0.5f, 1.0f, {1.0, 1.2, 1.6}, {0, -1, 0}},
        {"a request exactly one cool-off later is served", 1, 0.1f, 0.5f, 1.0f, {1.0, 1.5}, {0, 0}},
        {"no cool-off: only a busy source drops", 1, 1.0f, 0.0f, 1.0f, {1.0, 1.5, 2.1, 2.2}, {0, -1, 0, -1}},
        {"three sources take turns; a busy turn is dropped though others are free",
         3,
         1.0f,
         0.0f,
         1.0f,
         {1.0, 1.2, 1.4, 1.6, 1.8, 2.1},
         {0, 1, 2, -1, -1, 0}},
        {"a play at game time 0 does not hold the next back",
         1,
         0.05f,
         0.5f,
         1.0f,
         {0.0, 0.1, 0.2},
         {0, 0, -1}},
        {"at double speed the cool-off counts game time", 1, 0.2f, 0.5f, 0.5f, {1.0, 1.4, 1.5}, {0, -1, 0}},
        {"at double speed the clip still plays in real time",
         1,
         0.3f,
         0.5f,
         0.5f,
         {1.0, 1.5, 2.0},
         {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolKit kit(c.sources, c.clip, c.coolOff);
        ASSERT_EQ(kit.pool->Audios.size(), static_cast<size_t>(c.sources));
        std::vector<int> played;
        double last = c.at.front();
        for (double t : c.at) {
            // Moves the clips on by the real time between two requests, before the request is
            // made. The first step is zero, because last starts at the first request.
            kit.audio.Update(static_cast<float>((t - last) * c.realPerGame));
            last = t;
            played.push_back(kit.Request(t));
        }
        EXPECT_EQ(played, c.played);
    }
}

// The list of sources is fixed when a pool is created: the first pool keeps its three, whatever is
// switched off or added afterwards, while one made later sees the two still active.
TEST(AudioPool, GathersOnlyActiveSourcesOnCreationAndAnEmptyPoolIsSilent) {
    PoolKit kit(3, 0.1f, 0.0f);
    kit.sources[1]->GameObject().SetActive(false);
    // Made after the sources: the inactive one stays out.
    auto* late = kit.sources[0]->GameObject().Parent()->AddComponent<AudioCollectionManager>();
    EXPECT_EQ(late->Audios.size(), 2u);
    // A source added later does not join.
    kit.engine.GetScene().CreateObject("Late", &kit.pool->GameObject())->AddComponent<AudioSource>();
    EXPECT_EQ(kit.pool->Audios.size(), 3u);

    auto* empty = kit.engine.GetScene().CreateObject("Empty")->AddComponent<AudioCollectionManager>();
    // With no sources there is no turn to take, so the request reports false.
    EXPECT_FALSE(empty->PlayAudio());
}

// Two pools with different clips hang on one front, so the clip name in the list of plays tells
// which pool was used.
TEST(AudioPool, TheFrontPlaysEachSoundThroughItsOwnPoolAndSkipsMissingOnes) {
    PoolKit collect(1, 0.1f, 0.0f, "Collect");
    collect.audio.AddClip("pop", 0.1f);
    SceneObject* popRoot = collect.engine.GetScene().CreateObject("Pop");
    auto* pop = collect.engine.GetScene().CreateObject("Source", popRoot)->AddComponent<AudioSource>();
    pop->Clip = "pop";
    auto* popPool = popRoot->AddComponent<AudioCollectionManager>();
    auto* front = collect.engine.GetScene().CreateObject("Audio")->AddComponent<AudioManager>();
    // The coin pools are left unset on purpose; asking for their sounds must do nothing.
    front->CollectCollection = collect.pool;
    front->ConfettiPopCollection = popPool;

    front->PlayCoinCollectAudio();
    front->PlayCoinConsumeAudio();
    EXPECT_TRUE(collect.audio.Plays().empty()) << "no pools for coins: nothing";
    front->PlayCollectAudio();
    front->PlayConfettiPopAudio();
    // Checked first because the two reads below index into the list.
    ASSERT_EQ(collect.audio.Plays().size(), 2u);
    EXPECT_EQ(collect.audio.Plays()[0].clip, "tone");
    EXPECT_EQ(collect.audio.Plays()[1].clip, "pop");
}

}  // namespace
}  // namespace rc::test
