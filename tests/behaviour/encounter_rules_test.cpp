// Encounters at their edges: the meeting distance at every size, how long a
// sniff and a chase last.
#include "world_fixture.h"

namespace pawlane {
namespace {

class EncounterRulesTest : public WorldTest {};

TEST_F(EncounterRulesTest, PetsMeetOnlyCloserThanEighteenSpritePixels) {
    struct Case {
        int sizeIdx;
        double apart;
        bool meet;
    };
    const Case cases[] = {
        {0, 35.9, true}, {0, 36, false}, {1, 53.9, true}, {1, 54, false}, {2, 71.9, true}, {2, 72, false},
    };
    random.setFallback(0);  // any pair that is considered sniffs
    for (const Case& c : cases) {
        store.setInteger(keys::sizeIdx, c.sizeIdx);
        world.pets.clear();
        world.pairCooldowns.reset(2);
        auto a = addPet(PENGUIN, 300 + c.apart);
        auto b = addPet(PENGUIN, 300);  // the later pet on the left: distance, not order
        world.socialScan(clock.now());
        EXPECT_EQ(a->state.is(K::Sniffing), c.meet) << "size " << c.sizeIdx << ", " << c.apart << " apart";
    }
}

TEST_F(EncounterRulesTest, SniffLastsOnePointThreeSecondsAndAChaseItsDrawnLength) {
    const double now = clock.now();
    auto a = addPet(PENGUIN, 330);
    auto b = addPet(SHIBA, 300);
    for (auto& p : {a, b}) {
        p->frameClock = 0.05;
        p->frameIdx = 1;
    }
    random.pushUniform(0.1);  // sniff
    random.pushUniform(0.9);  // no heart
    random.clearRanges();
    ASSERT_TRUE(world.triggerEncounter(a, b, now));
    EXPECT_EQ(random.ranges().back(), (std::pair<double, double>{0, 1})) << "the heart draw";
    for (auto& p : {a, b}) {
        EXPECT_EQ(p->frameClock, 0);
        EXPECT_EQ(p->frameIdx, 0);
    }
    EXPECT_DOUBLE_EQ(a->state.until, now + 1.3);
    EXPECT_DOUBLE_EQ(b->state.until, now + 1.3);
    EXPECT_EQ(a->state.face, -1);
    EXPECT_EQ(b->state.face, 1);

    world.pets.clear();
    auto lead = addPet(SHIBA, 300);
    auto follow = addPet(HUSKY, 320);
    random.clearRanges();
    random.pushUniform(0.2);  // chase
    random.pushCoin(true);    // the first pet leads
    random.pushUniform(6.5);
    ASSERT_TRUE(world.triggerEncounter(lead, follow, now));
    EXPECT_EQ(random.ranges().back(), (std::pair<double, double>{5, 8}));
    EXPECT_DOUBLE_EQ(lead->state.until, now + 6.5);
    EXPECT_DOUBLE_EQ(follow->state.until, now + 6.5);
    EXPECT_TRUE(lead->state.is(K::SocialLead));
    EXPECT_EQ(follow->socialPartner.lock(), lead);
}

TEST_F(EncounterRulesTest, OnlyAFoxAndAChickenTogetherMakeAScare) {
    struct Case {
        const Species* a;
        const Species* b;
    };
    // 0.66: a scare for fox and chicken, nothing for an ordinary pair.
    for (const Case c : {Case{&FOX, &PENGUIN}, Case{&PENGUIN, &CHICKEN}, Case{&CHICKEN, &PENGUIN},
                         Case{&PENGUIN, &FOX}}) {
        world.pets.clear();
        auto a = addPet(*c.a, 300);
        auto b = addPet(*c.b, 320);
        random.pushUniform(0.66);
        EXPECT_FALSE(world.triggerEncounter(a, b, clock.now())) << c.a->id << " + " << c.b->id;
        EXPECT_TRUE(a->state.is(K::Running));
        EXPECT_TRUE(b->state.is(K::Running));
    }
}

TEST_F(EncounterRulesTest, BothPetsOfASwatShowTheAlarmForOnePointFourSeconds) {
    const double now = clock.now();
    auto cat = addPet(CAT, 300);
    auto dog = addPet(SHIBA, 320);
    random.pushUniform(0.1);
    ASSERT_TRUE(world.triggerEncounter(cat, dog, now));
    for (auto& p : {cat, dog}) {
        EXPECT_EQ(p->emote.string(), "!") << p->species.id;
        EXPECT_DOUBLE_EQ(p->emoteDuration, 1.4) << p->species.id;
        EXPECT_DOUBLE_EQ(p->emoteUntil, now + 1.4) << p->species.id;
        const ColorF c = p->emote.color();
        EXPECT_TRUE(c.r == ALARM_ORANGE.r && c.g == ALARM_ORANGE.g && c.b == ALARM_ORANGE.b) << p->species.id;
    }
}

}  // namespace
}  // namespace pawlane
