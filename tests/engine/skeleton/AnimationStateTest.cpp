// Animation state: tracks, queueing, loops, mixing and the listener calls, as traces.
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/AnimationStateData.h"
#include "engine/skeleton/Bone.h"
#include "engine/skeleton/Event.h"
#include "engine/skeleton/EventData.h"
#include "engine/skeleton/Timeline.h"

#include "tests/engine/skeleton/SkeletonBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra {
namespace {

using test::Figure;

// Maps the four listener event types to the words used in trace lines; a value outside them falls
// through the switch to "?".
const char* typeName(skEventType type) {
    switch (type) {
    case SK_ANIMATION_START:
        return "start";
    case SK_ANIMATION_END:
        return "end";
    case SK_ANIMATION_COMPLETE:
        return "complete";
    case SK_ANIMATION_EVENT:
        return "event";
    }
    return "?";
}

// A figure with four animations and a state whose listener writes every call into trace:
// "<track> start <animation>", "<track> end", "<track> complete <loopCount>", "<track> event <name>".
// Calls to an entry's own listener are written with "entry: " in front.
//   walk  1 s: lower x from 10 to 20, event "step" at 0.5
//   jump  1.5 s: lower x at 110
//   idle  0 s: lower turned 30
//   burst 1 s: 100 events "tick"
class Player {
public:
    // Event data is registered first because the event keys of walk and burst refer to it. The
    // last argument to addAnimation matches the timelines each animation receives: two for walk
    // (slide and events), one for each of the others.
    Player() {
        skEventData* step = addEvent("step");
        skEventData* tick = addEvent("tick");
        walk = test::addAnimation(figure.data, "walk", 1.0f, 2);
        // Keys (0, 0) and (1, 10) are added to lower's setup x of 10, so walk takes lower from 10
        // at time 0 to 20 at time 1.
        addSlide(walk, {0.0f, 0.0f, 1.0f, 10.0f});
        // One key, placed one spacing after 0, so the "step" event sits at 0.5.
        addEvents(walk, step, 1, 0.5f);
        jump = test::addAnimation(figure.data, "jump", 1.5f, 1);
        // A single key at time 0 holds the offset at 100 for all of jump, which puts lower at 110.
        addSlide(jump, {0.0f, 100.0f});
        idle = test::addAnimation(figure.data, "idle", 0.0f, 1);
        // Bone index 2 is lower, as in addSlide; the single key at time 0 turns it 30 for the
        // whole zero-length animation.
        skRotateTimeline* turn = skRotateTimeline_create(1);
        turn->boneIndex = 2;
        skRotateTimeline_setFrame(turn, 0, 0.0f, 30.0f);
        skAnimation_addTimeline(idle, reinterpret_cast<skTimeline*>(turn));
        burst = test::addAnimation(figure.data, "burst", 1.0f, 1);
        // Keys fall at 0.005, 0.010, … 0.5, so one update of 0.6 crosses all hundred.
        addEvents(burst, tick, 100, 0.005f);
        // The state is built last, after every animation is in the skeleton data; rendererObject
        // lets the static listener find this Player again.
        data = skAnimationStateData_create(figure.data);
        state = skAnimationState_create(data);
        state->rendererObject = this;
        state->listener = recordState;
    }
    // The state is disposed before the data it was created from, the reverse of construction.
    ~Player() {
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(data);
    }
    // The destructor disposes raw pointers, so a copy would dispose the same state and data twice.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Each frame updates the state by delta and applies it, as a skeleton node does.
    void frames(int count, float delta) {
        // Update comes before apply in every frame, so each pose is taken at the time the update
        // just reached; a frame of delta 0 applies without moving time.
        for (int i = 0; i < count; ++i) {
            skAnimationState_update(state, delta);
            skAnimationState_apply(state, figure.skeleton);
        }
    }

    static void record(skAnimationState* state, const char* prefix, int trackIndex, skEventType type,
                       skEvent* event, int loopCount) {
        // rendererObject was set to the Player in the constructor; the cast has no other source
        // for the pointer.
        auto* self = static_cast<Player*>(state->rendererObject);
        // Every line starts with the prefix and track index, for example "entry: 0 end" from
        // recordEntry or "0 end" from recordState.
        std::string line = prefix + std::to_string(trackIndex) + " " + typeName(type);
        if (type == SK_ANIMATION_START) {
            // The name comes from the track's current entry, not from the listener's arguments, so
            // a start line shows whatever entry is current on that track when the call is made.
            line += std::string(" ") + skAnimationState_getCurrent(state, trackIndex)->animation->name;
        } else if (type == SK_ANIMATION_COMPLETE) {
            line += " " + std::to_string(loopCount);
        } else if (type == SK_ANIMATION_EVENT) {
            line += std::string(" ") + event->data->name;
        }
        self->trace.push_back(line);
        if (self->onCall) {
            // The third argument is true only for a non-empty prefix, that is, for calls routed
            // through recordEntry; the hook runs after the line is stored, so a hook that sets or
            // clears tracks finds its own call already in the trace.
            self->onCall(trackIndex, type, prefix[0] != '\0');
        }
    }

    // Installed as the state's listener in the constructor; its lines carry no prefix.
    static void recordState(skAnimationState* state, int trackIndex, skEventType type, skEvent* event,
                            int loopCount) {
        record(state, "", trackIndex, type, event, loopCount);
    }

    // Installed on single entries by tests; its "entry: " lines let the two listener paths be told
    // apart in one trace.
    static void recordEntry(skAnimationState* state, int trackIndex, skEventType type, skEvent* event,
                            int loopCount) {
        record(state, "entry: ", trackIndex, type, event, loopCount);
    }

    float lowerX() const { return figure.bone("lower")->x; }

    Figure figure;
    skAnimation* walk;
    skAnimation* jump;
    skAnimation* idle;
    skAnimation* burst;
    skAnimationStateData* data;
    skAnimationState* state;
    // One line per listener call, in call order; the tests compare it whole.
    std::vector<std::string> trace;
    // Runs after each recorded call: (track, type, from the entry's listener).
    std::function<void(int, skEventType, bool)> onCall;

private:
    // Appends the new event data to the skeleton data's event list so the figure holds it, and
    // returns it for building event keys.
    skEventData* addEvent(const char* name) {
        skEventData* event = skEventData_create(name);
        test::appendRecord(figure.data->events, figure.data->eventsCount, event);
        return event;
    }

    // keys holds (time, x) pairs for lower's translation.
    static void addSlide(skAnimation* animation, std::vector<float> keys) {
        // An odd trailing value is dropped by the integer division: {0, 0, 1, 10} gives two
        // frames, (0, 0) and (1, 10).
        const int count = static_cast<int>(keys.size() / 2);
        skTranslateTimeline* slide = skTranslateTimeline_create(count);
        slide->boneIndex = 2;
        for (int i = 0; i < count; ++i) {
            // The y of every key is 0, so only lower's x moves.
            skTranslateTimeline_setFrame(slide, i, keys[2 * i], keys[2 * i + 1], 0.0f);
        }
        skAnimation_addTimeline(animation, reinterpret_cast<skTimeline*>(slide));
    }

    static void addEvents(skAnimation* animation, skEventData* data, int count, float spacing) {
        skEventTimeline* events = skEventTimeline_create(count);
        for (int i = 0; i < count; ++i) {
            // Key i sits at spacing × (i + 1), never at 0: count 1 with spacing 0.5 gives one key
            // at 0.5.
            skEventTimeline_setFrame(events, i, spacing * static_cast<float>(i + 1), skEvent_create(data));
        }
        skAnimation_addTimeline(animation, reinterpret_cast<skTimeline*>(events));
    }
};

using Trace = std::vector<std::string>;

// Each case plays a scenario on a fresh Player and compares the full listener trace, so a missing,
// extra or reordered call fails the case named in SCOPED_TRACE.
TEST(AnimationState, Traces) {
    struct Case {
        const char* name;
        std::function<void(Player&)> play;
        Trace trace;
    };
    const Case cases[] = {
        {"set: start, the event once, complete at the end, end on the next update",
         [](Player& p) {
             // Non-looping walk in 0.4 steps reaches 0.4, 0.8, 1.2, 1.6, 2.0: the event at 0.5
             // falls in the second step, the complete once time passes 1.0, and the end comes on a
             // later update, not in the same step.
             skAnimationState_setAnimation(p.state, 0, p.walk, 0);
             p.frames(5, 0.4f);
         },
         {"0 start walk", "0 event step", "0 complete 1", "0 end"}},
        {"looping: the event once per loop and complete with the loop count",
         [](Player& p) {
             // Six 0.5 steps reach 3.0, so the looping walk crosses its 0.5 key three times and
             // completes three times, counting 1, 2, 3.
             skAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.frames(6, 0.5f);
         },
         {"0 start walk", "0 event step", "0 complete 1", "0 event step", "0 complete 2", "0 event step",
          "0 complete 3"}},
        {"add on an empty track: current at once, without a start call",
         [](Player& p) {
             // The delay of 5 does not hold back an entry added to an empty track; the trace stays
             // empty because no start call is made and 0.4 is short of the event at 0.5.
             skAnimationState_addAnimation(p.state, 0, p.walk, 0, 5.0f);
             p.frames(1, 0.4f);
         },
         {}},
        {"add with delay 0: follows when the entry before has played to its end",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.walk, 0);
             // jump, queued with delay 0, follows once walk has passed its 1 s end; walk's
             // complete and end come before jump's start.
             skAnimationState_addAnimation(p.state, 0, p.jump, 0, 0.0f);
             p.frames(4, 0.4f);
         },
         {"0 start walk", "0 event step", "0 complete 1", "0 end", "0 start jump"}},
        {"add with a positive delay: counts from the start of the entry before",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.walk, 1);
             // The 0.7 delay counts from walk's start: the second step reaches 0.8, past 0.7 but
             // short of 1.0, so walk ends with its event fired and no complete.
             skAnimationState_addAnimation(p.state, 0, p.jump, 0, 0.7f);
             p.frames(3, 0.4f);
         },
         {"0 start walk", "0 event step", "0 end", "0 start jump"}},
        {"set: ends the old entry and drops its queue",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.walk, 0);
             skAnimationState_addAnimation(p.state, 0, p.jump, 0, 0.0f);
             // Setting idle ends walk at once and drops the queued jump, which never starts;
             // looping idle of duration 0 adds no complete in the three frames.
             skAnimationState_setAnimation(p.state, 0, p.idle, 1);
             p.frames(3, 1.0f);
         },
         {"0 start walk", "0 end", "0 start idle"}},
        {"clearTracks: end for every track",
         [](Player& p) {
             // Track 1 is left empty; clearTracks ends tracks 0 and 2 in index order, and the
             // later frames add no lines.
             skAnimationState_setAnimation(p.state, 0, p.walk, 1);
             skAnimationState_setAnimation(p.state, 2, p.jump, 1);
             skAnimationState_clearTracks(p.state);
             p.frames(2, 0.5f);
         },
         {"0 start walk", "2 start jump", "0 end", "2 end"}},
        {"duration 0: complete once with count 1, then end",
         [](Player& p) {
             // A non-looping animation of length 0 completes on its first frame with count 1 and
             // ends on a later one.
             skAnimationState_setAnimation(p.state, 0, p.idle, 0);
             p.frames(3, 0.1f);
         },
         {"0 start idle", "0 complete 1", "0 end"}},
        {"duration 0 looping: never wraps, so never completes",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.idle, 1);
             p.frames(3, 0.1f);
         },
         {"0 start idle"}},
        {"queued after duration 0: starts on the next update",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.idle, 0);
             // walk, queued after the zero-length idle, starts within the two 0.1 frames; its
             // event at 0.5 is not reached.
             skAnimationState_addAnimation(p.state, 0, p.walk, 1, 0.0f);
             p.frames(2, 0.1f);
         },
         {"0 start idle", "0 complete 1", "0 end", "0 start walk"}},
        {"the entry's listener is called before the state's",
         [](Player& p) {
             // Added to an empty track, walk becomes current without a start call; every later
             // call then appears twice, the entry's own first.
             skAnimationState_addAnimation(p.state, 0, p.walk, 0, 0.0f)->listener = Player::recordEntry;
             p.frames(4, 0.4f);
         },
         {"entry: 0 event step", "0 event step", "entry: 0 complete 1", "0 complete 1", "entry: 0 end",
          "0 end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Player per case, so no trace, tracks or mixes carry over from one case to the
        // next.
        Player player;
        c.play(player);
        EXPECT_EQ(player.trace, c.trace);
    }
}

TEST(AnimationState, AddOnAnEmptyTrackStartsFromZero) {
    Player player;
    // Adding on track 1 grows tracksCount to 2 and makes the entry current at once, ignoring the
    // delay of 5: one 0.4 frame sets its time to 0.4 and moves lower to 10 + 0.4 × 10 = 14.
    skTrackEntry* entry = skAnimationState_addAnimation(player.state, 1, player.walk, 0, 5.0f);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 1), entry);
    EXPECT_EQ(player.state->tracksCount, 2);
    player.frames(1, 0.4f);
    EXPECT_FLOAT_EQ(entry->time, 0.4f);
    EXPECT_NEAR(player.lowerX(), 14.0f, 1e-4f);
}

// The overshoot past the entry before carries into the queued entry.
TEST(AnimationState, QueuedEntryKeepsTheOvershoot) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.jump, 0);
    // With delay 0 the queued entry's delay becomes the duration of the entry before, here jump's
    // 1.5 s.
    skTrackEntry* next = skAnimationState_addAnimation(player.state, 0, player.walk, 0, 0.0f);
    EXPECT_FLOAT_EQ(next->delay, 1.5f);
    player.frames(5, 0.4f);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 0), next);
    // The expected 0.1 equals 4 × 0.4 − 1.5, the time jump had reached after four frames less the
    // delay, not the 2.0 − 1.5 the fifth frame reaches.
    EXPECT_NEAR(next->time, 0.1f, 1e-5f);
}

TEST(AnimationState, SetAnimationDropsTheQueue) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.walk, 0);
    skAnimationState_addAnimation(player.state, 0, player.jump, 0, 0.0f);
    skAnimationState_addAnimation(player.state, 0, player.burst, 0, 0.0f);
    // Both queued entries are dropped; with no mix set from walk to idle, the new entry also keeps
    // no previous to fade from.
    skTrackEntry* entry = skAnimationState_setAnimation(player.state, 0, player.idle, 0);
    EXPECT_EQ(entry->next, nullptr);
    EXPECT_EQ(entry->previous, nullptr);
}

TEST(AnimationState, ClearTracksLeavesNoTracks) {
    Player player;
    // Setting track 3 creates tracks up to it; after clearTracks the count is 0 and reading track
    // 3 returns null.
    skAnimationState_setAnimation(player.state, 3, player.walk, 1);
    skAnimationState_clearTracks(player.state);
    EXPECT_EQ(player.state->tracksCount, 0);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 3), nullptr);
    // Clearing a track index past the count is tolerated, and a negative track, a null animation
    // or a negative read each give null.
    skAnimationState_clearTrack(player.state, 7);
    EXPECT_EQ(skAnimationState_setAnimation(player.state, -1, player.walk, 1), nullptr);
    EXPECT_EQ(skAnimationState_setAnimation(player.state, 0, nullptr, 1), nullptr);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, -1), nullptr);
}

TEST(AnimationState, TimeScales) {
    Player player;
    skTrackEntry* entry = skAnimationState_setAnimation(player.state, 0, player.walk, 1);
    player.state->timeScale = 2.0f;
    entry->timeScale = 1.5f;
    // Both scales multiply the delta: 0.25 × 2 × 1.5 = 0.75.
    skAnimationState_update(player.state, 0.25f);
    EXPECT_FLOAT_EQ(entry->time, 0.75f);
}

// Every event of a step that crosses a hundred keys reaches the listener.
TEST(AnimationState, HundredEventsInOneApply) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.burst, 0);
    // burst's hundred keys lie between 0.005 and 0.5, all inside the first 0.6 step, and they
    // appear after the start.
    player.frames(1, 0.6f);
    Trace expected = {"0 start burst"};
    expected.insert(expected.end(), 100, "0 event tick");
    EXPECT_EQ(player.trace, expected);
}

// walk moves lower from x 10 to 20 over a second; jump holds it at 110. Half a second of mixing.
TEST(AnimationState, CrossFade) {
    Player player;
    // Mixes are set per ordered pair, here from walk to jump only.
    skAnimationStateData_setMix(player.data, player.walk, player.jump, 0.5f);
    skTrackEntry* walk = skAnimationState_setAnimation(player.state, 0, player.walk, 1);
    // A zero-length frame applies walk once at time 0 before it is replaced.
    player.frames(1, 0.0f);
    skTrackEntry* jump = skAnimationState_setAnimation(player.state, 0, player.jump, 1);
    // set keeps the replaced walk as previous and takes the 0.5 mix duration from the data.
    EXPECT_EQ(jump->previous, walk);
    EXPECT_FLOAT_EQ(jump->mixDuration, 0.5f);
    player.frames(1, 0.25f);
    // After 0.25, looping walk puts lower at 10 + 2.5 = 12.5 and jump at 110; a quarter second
    // into a half-second mix blends halfway, giving 61.25.
    EXPECT_NEAR(player.lowerX(), 12.5f + (110.0f - 12.5f) * 0.5f, 1e-3f);
    player.frames(1, 0.3f);
    // The mix time is now 0.55, past 0.5, so lower rests at jump's 110 and walk is released as
    // previous.
    EXPECT_NEAR(player.lowerX(), 110.0f, 1e-3f);
    EXPECT_EQ(jump->previous, nullptr);
    // walk's end is reported when it is replaced, not when its mix runs out.
    EXPECT_EQ(player.trace, (Trace{"0 start walk", "0 end", "0 start jump"}));
}

// Replacing an entry that has barely begun to mix in mixes from the one it was mixing out.
TEST(AnimationState, CrossFadeFromTheEntryStillShown) {
    Player player;
    skAnimationStateData_setMix(player.data, player.walk, player.jump, 0.5f);
    skAnimationStateData_setMix(player.data, player.jump, player.idle, 0.5f);
    skAnimationState_setAnimation(player.state, 0, player.walk, 1);
    // jump is replaced before any frame, so it has barely begun to mix in and idle fades from
    // walk.
    skAnimationState_setAnimation(player.state, 0, player.jump, 1);
    skTrackEntry* idle = skAnimationState_setAnimation(player.state, 0, player.idle, 1);
    ASSERT_NE(idle->previous, nullptr);
    EXPECT_EQ(idle->previous->animation, player.walk);
    // A pair with no mix set reads as 0; only walk to jump and jump to idle were set.
    EXPECT_FLOAT_EQ(skAnimationStateData_getMix(player.data, player.idle, player.walk), 0.0f);
}

// A start listener that sets another animation on its track keeps the state's start call for the
// replaced entry from happening.
TEST(AnimationState, StartListenerReplacingItsEntry) {
    Player player;
    // walk, added to the empty track, becomes current with no start call; jump, queued after it,
    // carries the entry listener.
    skAnimationState_addAnimation(player.state, 0, player.walk, 0, 0.0f);
    skAnimationState_addAnimation(player.state, 0, player.jump, 0, 0.0f)->listener = Player::recordEntry;
    // On jump's own start call the hook sets idle on the same track, so jump is ended from inside
    // its start call.
    player.onCall = [&](int track, skEventType type, bool fromEntry) {
        if (fromEntry && type == SK_ANIMATION_START) {
            skAnimationState_setAnimation(player.state, track, player.idle, 0);
        }
    };
    player.frames(4, 0.4f);
    // After walk plays out, jump's entry start is followed by jump's two end calls and idle's
    // start, and the state's start call for jump is absent; zero-length, non-looping idle then
    // completes.
    EXPECT_EQ(player.trace, (Trace{"0 event step", "0 complete 1", "0 end", "entry: 0 start jump",
                                   "entry: 0 end", "0 end", "0 start idle", "0 complete 1"}));
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 0)->animation, player.idle);
}

// A listener that clears its track while events are reported stops the rest of that track's calls.
TEST(AnimationState, EventListenerClearingTheTrack) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.burst, 0);
    player.onCall = [&](int track, skEventType type, bool) {
        if (type == SK_ANIMATION_EVENT) {
            // Clearing the track inside the first event call stops the other 99 ticks and the
            // complete; only the end from the clear is reported.
            skAnimationState_clearTrack(player.state, track);
        }
    };
    // Two frames of 2 s each, well past burst's 1 s, which would otherwise report all hundred
    // events.
    player.frames(2, 2.0f);
    EXPECT_EQ(player.trace, (Trace{"0 start burst", "0 event tick", "0 end"}));
}

// An end listener that sets another animation while its entry is replaced gets that one ended in
// turn; the entry being set still wins.
TEST(AnimationState, EndListenerSettingTheTrack) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.walk, 0);
    // once keeps the hook to the first end call; without it, jump's own end would set jump again.
    bool once = true;
    player.onCall = [&](int track, skEventType type, bool) {
        if (type == SK_ANIMATION_END && once) {
            once = false;
            skAnimationState_setAnimation(player.state, track, player.jump, 0);
        }
    };
    // Setting idle ends walk, whose end call sets jump; jump is then ended in turn and idle still
    // becomes current.
    skTrackEntry* idle = skAnimationState_setAnimation(player.state, 0, player.idle, 0);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 0), idle);
    EXPECT_EQ(player.trace, (Trace{"0 start walk", "0 end", "0 start jump", "0 end", "0 start idle"}));
}

// However an entry ends, both of its end calls find it still the current entry of its track.
TEST(AnimationState, EndCallsSeeTheEndingEntryAsCurrent) {
    struct Case {
        const char* name;
        std::function<void(Player&)> end;
    };
    const Case cases[] = {
        {"replaced",
         [](Player& p) {
             skAnimationState_setAnimation(p.state, 0, p.jump, 0);
         }},
        {"followed by its queued entry",
         [](Player& p) {
             skAnimationState_addAnimation(p.state, 0, p.jump, 0, 0.0f);
             // Three 0.5 frames take walk past its 1 s end, so the queued jump takes over.
             p.frames(3, 0.5f);
         }},
        {"played to its end",
         [](Player& p) {
             // Four 0.5 frames let non-looping walk complete and then end with nothing queued.
             p.frames(4, 0.5f);
         }},
        {"cleared",
         [](Player& p) {
             skAnimationState_clearTrack(p.state, 0);
         }},
        {"cleared with every track",
         [](Player& p) {
             skAnimationState_clearTracks(p.state);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        // walk gets the entry listener, so each way of ending produces two end calls, the entry's
        // first.
        skAnimationState_setAnimation(player.state, 0, player.walk, 0)->listener = Player::recordEntry;
        Trace seen;
        player.onCall = [&](int track, skEventType type, bool fromEntry) {
            if (type == SK_ANIMATION_END) {
                // A null current is written as "-", so an end call that found the track already
                // empty would show up in seen.
                const skTrackEntry* current = skAnimationState_getCurrent(player.state, track);
                seen.push_back(std::string(fromEntry ? "entry: " : "") +
                               (current ? current->animation->name : "-"));
            }
        };
        c.end(player);
        EXPECT_EQ(seen, (Trace{"entry: walk", "walk"}));
    }
}

// What an end listener queues on its own track follows the entry that replaces the ending one, or,
// when the track is being cleared, starts at once.
TEST(AnimationState, EndListenerQueueingOnItsTrack) {
    // Runs the same hook twice, once with walk replaced by jump and once with walk's track
    // cleared.
    for (const bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clearing" : "replacing");
        Player player;
        skAnimationState_setAnimation(player.state, 0, player.walk, 0);
        skTrackEntry* queued = nullptr;
        player.onCall = [&](int track, skEventType type, bool) {
            // queued == nullptr limits the hook to the first end call, so later end calls add
            // nothing more.
            if (type == SK_ANIMATION_END && queued == nullptr) {
                queued = skAnimationState_addAnimation(player.state, track, player.idle, 0, 0.0f);
            }
        };
        if (clearing) {
            skAnimationState_clearTrack(player.state, 0);
            // When clearing, the track is empty by the time the hook adds idle, so idle becomes
            // current at once, as adding on an empty track does.
            EXPECT_EQ(skAnimationState_getCurrent(player.state, 0), queued);
        } else {
            skTrackEntry* jump = skAnimationState_setAnimation(player.state, 0, player.jump, 0);
            ASSERT_NE(jump, nullptr);
            // When replacing, idle is queued behind jump, the entry being set, rather than behind
            // the ending walk.
            EXPECT_EQ(jump->next, queued);
        }
    }
}

// An end listener that clears its own track takes the ending entry off it once; no second end call
// is made for it.
TEST(AnimationState, EndListenerClearingItsTrack) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.walk, 0);
    skAnimationState_addAnimation(player.state, 0, player.idle, 0, 0.0f);
    player.onCall = [&](int track, skEventType type, bool) {
        if (type == SK_ANIMATION_END) {
            // This hook clears the track on every end call, including inside the end it is already
            // reporting.
            skAnimationState_clearTrack(player.state, track);
        }
    };
    // Setting jump ends walk; the hook's clear finds walk already ending, so no second end is
    // reported and jump still becomes current.
    skTrackEntry* jump = skAnimationState_setAnimation(player.state, 0, player.jump, 0);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 0), jump);
    EXPECT_EQ(player.trace, (Trace{"0 start walk", "0 end", "0 start jump"}));
    player.trace.clear();
    // Clearing jump calls the hook, which clears the same track again, yet one "0 end" is reported
    // and the track is left empty.
    skAnimationState_clearTrack(player.state, 0);
    EXPECT_EQ(skAnimationState_getCurrent(player.state, 0), nullptr);
    EXPECT_EQ(player.trace, Trace{"0 end"});
}

// An end listener setting a track while clearTracks runs does not leave that entry behind.
TEST(AnimationState, ClearTracksDropsWhatListenersSet) {
    Player player;
    skAnimationState_setAnimation(player.state, 0, player.walk, 0);
    player.onCall = [&](int track, skEventType type, bool) {
        if (type == SK_ANIMATION_END) {
            // Each end call sets jump on the track being cleared.
            skAnimationState_setAnimation(player.state, track, player.jump, 0);
        }
    };
    skAnimationState_clearTracks(player.state);
    // The count is still 0, so entries set from inside clearTracks are not kept.
    EXPECT_EQ(player.state->tracksCount, 0);
}

// File-level counters for the two hooks below; ReplacedEntryOperations resets them before use.
int s_created = 0;
int s_disposed = 0;

// Counts the entry, then hands creation to skTrackEntry_create.
skTrackEntry* countingCreate(skAnimationState* state) {
    ++s_created;
    return skTrackEntry_create(state);
}

// Counts the entry, then hands disposal to skTrackEntry_dispose.
void countingDispose(skTrackEntry* entry) {
    ++s_disposed;
    skTrackEntry_dispose(entry);
}

// The node layer's entry operations see every entry made and every entry freed.
TEST(AnimationState, ReplacedEntryOperations) {
    // Reset because the counters outlive each test.
    s_created = s_disposed = 0;
    {
        Player player;
        // The hooks are installed before the first set, so every entry this state makes is
        // counted.
        player.state->createTrackEntry = countingCreate;
        player.state->disposeTrackEntry = countingDispose;
        skAnimationStateData_setMix(player.data, player.walk, player.jump, 0.5f);
        skAnimationState_setAnimation(player.state, 0, player.walk, 1);
        skAnimationState_setAnimation(player.state, 0, player.jump, 1);
        skAnimationState_addAnimation(player.state, 0, player.idle, 0, 0.0f);
        // burst goes on track 1 so an entry on a second track is counted too.
        skAnimationState_addAnimation(player.state, 1, player.burst, 0, 0.0f);
        player.frames(3, 0.2f);
    }
    // Four entries are made, one per set or add call; four are freed by the end of the block,
    // counting those freed when the Player's destructor disposes the state.
    EXPECT_EQ(s_created, 4);
    EXPECT_EQ(s_disposed, 4);
}

} // namespace
} // namespace kovra
