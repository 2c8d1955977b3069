// The machine weapons' rules that can break: where the wrecking ball hangs, whom it hits and how
// it spreads its hits over frames, the side the saw blades enter from, the log's blast spacing,
// and what the presses catch, keep and release.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Joint.h"
#include "game/ExplosivesFixture.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/RoomStructure.h"
#include "game/weapons/bullets/Machines.h"
#include "game/weapons/fx/MachineMotion.h"
#include "game/weapons/launchers/Machinery.h"

using namespace rb;
using namespace rbtest;

namespace {

// A blast radius of 3 reaches the recorders that the log and press tests place close to the blast
// point.
const char* kBlast = R"({"name": "Blast", "components": [{"type": "Grenade", "explosionRadius": 3}]})";
// The press tests use this as both plates. Its box is 4 wide in z, so a plate centred on the aim
// covers z from -2 to 2.
const char* kPlate = R"({"name": "Plate", "children": [{"name": "Box", "scale": [1, 4, 4]}]})";

// Keeps strength and size of each shot at the same index in two vectors and ignores the other
// kinds of damage, so an entry here can come from nothing but a shot.
struct ShotRecorder : Component, IDestroyAble {
  std::vector<float> strengths;
  std::vector<int> sizes;
  void OnGotExplosion(int, float, const glm::vec3&) override {}
  void OnGotShot(float s, const glm::vec3&, const glm::vec3&, int size) override {
    strengths.push_back(s);
    sizes.push_back(size);
  }
  void OnVoxelCollision(const Collision&, float, int, float) override {}
  void OnMelting(const glm::vec3&, float, float) override {}
};

class MachineryTest : public ExplosivesTest {
 protected:
  // A room 20 wide (x from -10 to 10), floor at 0 and, unless left out, a ceiling at 12.
  void Room(bool ceiling = true) {
    // Boxes are given by centre and full size. A floor 1 thick centred at -0.5 has its top at 0,
    // and walls 1 thick at 10.5 have their inner faces at 10, the values the tests expect from the
    // rays.
    StaticBox({0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, "Ground");
    StaticBox({-10.5f, 6.f, 0.f}, {1.f, 12.f, 40.f}, "Ground");
    StaticBox({10.5f, 6.f, 0.f}, {1.f, 12.f, 40.f}, "Ground");
    if (ceiling) StaticBox({0.f, 12.5f, 0.f}, {40.f, 1.f, 40.f}, "Ground");
  }
  // Straight down onto a point from 6 units above it.
  static Ray Down(const glm::vec3& at) { return Ray{at + glm::vec3(0.f, 6.f, 0.f), {0.f, -1.f, 0.f}}; }
};

// --- Wrecking ball ----------------------------------------------------------------------------

TEST_F(MachineryTest, BallHangsAdjustAboveTheAimNeverBelowTheMinimumNorAboveTheCeilingPlusAdjust) {
  WreckingBallLauncher l;  // adjust 85, at least 30
  struct Case {
    float aimY, ceilingY, height;
  };
  // The height is the lower of aim and ceiling plus adjust, raised to the minimum. An aim of -70
  // gives 15, so 30 applies; -55 gives exactly 30; an aim of 50 under a ceiling at 20 counts as 20
  // and gives 105.
  for (Case c : {Case{0.f, 40.f, 85.f}, Case{-70.f, 40.f, 30.f}, Case{-55.f, 40.f, 30.f}, Case{50.f, 20.f, 105.f},
                 Case{20.f, 20.f, 105.f}})
    EXPECT_FLOAT_EQ(l.RigHeight(c.aimY, c.ceilingY), c.height) << c.aimY << " under " << c.ceilingY;
}

TEST_F(MachineryTest, BallRigIsSpawnedOverTheAimPointOnlyUnderACeiling) {
  for (bool ceiling : {true, false}) {
    SCOPED_TRACE(ceiling ? "ceiling" : "open sky");
    Room(ceiling);
    Frames(1);
    WreckingBallLauncher l;
    l.adjust = 8.f;
    l.minHeight = 3.f;
    l.WreckingBall = MakeTemplate(R"({"name": "Rig"})");
    l.Shoot(Down({2.f, 0.f, 3.f}));
    GameObject* rig = engine.Find("Rig");
    if (ceiling) {
      ASSERT_NE(rig, nullptr);
      EXPECT_NEAR(rig->transform().position().x, 2.f, 1e-4f);
      EXPECT_NEAR(rig->transform().position().y, 8.f, 1e-4f);  // floor top 0 + adjust
      EXPECT_NEAR(rig->transform().position().z, 3.f, 1e-4f);
    } else {
      EXPECT_EQ(rig, nullptr);
    }
    // The list is copied because destroying objects may change the scene's own list during the
    // loop. The camera and the room object stay, since the second pass runs in the same scene.
    std::vector<GameObject*> all = engine.activeScene().rootObjects();
    for (GameObject* g : all)
      if (g->name != "Main Camera" && g->name != "Room") Destroy(g);
    // Lets the destroyed objects go before the next pass. A ceiling left over from the first pass
    // would make the open sky case spawn a rig.
    Frames(1);
  }
}

// Tests here call ExplodeVoxelObject themselves and let the room run the routine. The ball's
// component is disabled so that its own steps can't add hits to the ones being counted.
class BallTest : public MachineryTest {
 protected:
  WreckingBall* ball = nullptr;
  void SetUp() override {
    MachineryTest::SetUp();
    GameObject* g = CreateObject("Ball");
    ball = g->AddComponent<WreckingBall>();
    ball->SetEnabled(false);  // no steps of its own: the test hands it its buffer
  }
  // Names matter here: the ball tells targets apart by a text built from name and type, so two
  // recorders with equal names count as one.
  BlastRecorder* Named(const char* name, const glm::vec3& at) {
    BlastRecorder* t = Target(at);
    t->gameObject().name = name;
    return t;
  }
};

TEST_F(BallTest, EachTargetOnceNearTargetsOnlyTwinsCountAsOneAndAFrameAfterEveryThirdFilledSlot) {
  std::vector<BlastRecorder*> near;
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
  // The seven stand at x = -3 to 3 and z = 1, at most about 3.2 from the ball, well inside the
  // reach of 5 that a squared radius of 25 gives.
  for (int i = 0; i < 7; ++i) near.push_back(Named(names[i], {float(i) - 3.f, 0.f, 1.f}));
  // At distance 2 the twin is within reach, so its shared name is the one thing that can spare it.
  BlastRecorder* twin = Named("A", {0.f, 2.f, 0.f});                             // same name and type as A
  BlastRecorder* far = Named("Far", {0.f, 0.f, 11.f});                           // its middle is beyond reach
  GameObject* inert = StaticBox({0.f, 0.f, -2.f}, glm::vec3(0.5f), "Destruct");  // no damage contract
  Frames(1);
  auto buffer = std::make_shared<WreckingBall::Buffer>();
  // The order mixes the cases on purpose: the twin, the inert box and the far target fill a slot
  // without being hit, while the null entries stand for empty slots. This shows which slots count
  // towards a batch of three.
  std::vector<Collider*> order = {near[0]->GetComponent<Collider>(),
                                  nullptr,
                                  near[1]->GetComponent<Collider>(),
                                  twin->GetComponent<Collider>(),
                                  inert->GetComponent<Collider>(),
                                  near[2]->GetComponent<Collider>(),
                                  near[3]->GetComponent<Collider>(),
                                  far->GetComponent<Collider>(),
                                  nullptr,
                                  near[4]->GetComponent<Collider>(),
                                  near[5]->GetComponent<Collider>(),
                                  near[6]->GetComponent<Collider>()};
  for (std::size_t i = 0; i < order.size(); ++i) (*buffer)[i] = Ref<Collider>(order[i]);
  // Adds up the blasts over all seven, so the total alone can't tell one target hit twice from two
  // hit once. The loop further down checks each target for exactly one.
  auto servedNear = [&] {
    int n = 0;
    for (auto* t : near) n += t->explosions;
    return n;
  };
  // StartRoutine runs the routine up to its first pause before returning, so the first batch is
  // served without a frame passing. Each batch hits two of the near targets, because its third
  // filled slot is one that gets no hit, until the last batch with G alone.
  room->StartRoutine(ball->ExplodeVoxelObject(buffer, 25.f));
  // Filled slots: A, B, twin | inert, C, D | far, E, F | G. Empty slots are not counted.
  EXPECT_EQ(servedNear(), 2) << "A and B in the frame of the call";
  Frames(1);
  EXPECT_EQ(servedNear(), 4) << "C and D";
  Frames(1);
  EXPECT_EQ(servedNear(), 6) << "E and F";
  Frames(1);
  EXPECT_EQ(servedNear(), 7);
  for (auto* t : near) {
    EXPECT_EQ(t->explosions, 1) << t->gameObject().name;
    EXPECT_EQ(t->lastStrength, 5);
    EXPECT_FLOAT_EQ(t->lastSqrRadius, 25.f);
  }
  EXPECT_EQ(twin->explosions, 0) << "a target with A's name and type is A to the ball";
  EXPECT_EQ(far->explosions, 0);
  // Seven entries for ten filled slots: the twin shares A's entry, and neither the inert box nor
  // the far target is recorded.
  EXPECT_EQ(ball->listObjectsHit.size(), 7u);
  EXPECT_EQ(WreckingBall::TextForm(twin->gameObject()), WreckingBall::TextForm(near[0]->gameObject()));
  EXPECT_NE(WreckingBall::TextForm(near[1]->gameObject()), WreckingBall::TextForm(near[0]->gameObject()));
  EXPECT_NE(std::find(ball->listObjectsHit.begin(), ball->listObjectsHit.end(),
                      WreckingBall::TextForm(near[0]->gameObject())),
            ball->listObjectsHit.end());

  // The ball steps again over the same targets: nobody is hit twice.
  room->StartRoutine(ball->ExplodeVoxelObject(buffer, 25.f));
  // The whole walk took three frames after the call, so five are enough for a second round of hits
  // to show up in the total.
  Frames(5);
  EXPECT_EQ(servedNear(), 7);
}

TEST_F(BallTest, AFailingTargetDoesNotStopTheWalkAndAGoneBallStopsItAtOnce) {
  BlastRecorder* failing = Named("Broken", {0.f, 0.f, 1.f});
  // The recorder counts the blast and then throws, so its count of 1 below proves that the ball
  // did reach it.
  failing->throwOnBlast = true;
  BlastRecorder* next = Named("Next", {1.f, 0.f, 1.f});
  Frames(1);
  auto buffer = std::make_shared<WreckingBall::Buffer>();
  (*buffer)[0] = Ref<Collider>(failing->GetComponent<Collider>());
  (*buffer)[1] = Ref<Collider>(next->GetComponent<Collider>());
  // Two filled slots are fewer than a batch of three, so both targets are served within this call.
  // An exception that escaped the first hit would leave the second count at 0.
  room->StartRoutine(ball->ExplodeVoxelObject(buffer, 25.f));
  EXPECT_EQ(failing->explosions, 1);
  EXPECT_EQ(next->explosions, 1);

  // Another ball, gone before its routine starts.
  auto* gone = CreateObject("Gone")->AddComponent<WreckingBall>();
  gone->SetEnabled(false);
  // The room hosts the routine, so destroying the ball's object doesn't keep the routine from
  // being started. The routine has to notice for itself that its ball is gone and stop before the
  // first hit.
  Destroy(&gone->gameObject());
  room->StartRoutine(gone->ExplodeVoxelObject(buffer, 25.f));
  Frames(2);
  EXPECT_EQ(next->explosions, 1);
}

TEST_F(MachineryTest, BallThrowsLoosePropsUpAndAwaySwitchesItsSoundAtFiveSecondsAndGoesWithItsRigAtTen) {
  // The ball stands at the origin, so a prop at x = 2 has to gain positive x speed if it is pushed
  // away.
  Rigidbody* prop = Prop({2.f, 0.f, 0.f});
  GameObject* rig = CreateObject("Rig");
  GameObject* b = CreateObject("Ball", &rig->transform());
  auto* ball = b->AddComponent<WreckingBall>();
  auto* audio = b->AddComponent<AudioSource>();
  audio->playOnAwake = false;
  ball->audioSource = audio;
  // The clips are short silence; the test tells them apart by name alone.
  ball->firstHit.ptr = AudioClip::FromSamples("first", std::vector<std::int16_t>(100, 0), 1, 22050);
  ball->secondHit.ptr = AudioClip::FromSamples("second", std::vector<std::int16_t>(100, 0), 1, 22050);
  Ref<GameObject> rigRef(rig);
  Frames(2);
  EXPECT_GT(prop->velocity().y, 0.f);
  EXPECT_GT(prop->velocity().x, 0.f) << "away from the ball";
  ASSERT_NE(audio->clip.ptr, nullptr);
  EXPECT_EQ(audio->clip.ptr->name(), "first");
  // Set by hand so that the switch at five seconds has something to clear. Were it already false,
  // the check after the switch would prove nothing.
  ball->audioPlay = true;
  Frames(250);  // 5 s
  EXPECT_EQ(audio->clip.ptr->name(), "second");
  EXPECT_FALSE(ball->audioPlay) << "the next new target plays the second sound";
  // With the earlier 2 and 250 this makes 500 frames, the very edge of 10 s, and the rig is still
  // there. Four more frames take it past the limit.
  Frames(248);
  EXPECT_NE(rigRef.Get(), nullptr);
  Frames(4);
  EXPECT_EQ(rigRef.Get(), nullptr) << "the whole rig goes 10 s after the ball started";
}

TEST_F(MachineryTest, BallRigSwingsAlongTheRoomierAxisAndNoWiderThanTheWallsAllow) {
  Room();  // walls at x = -10 and 10
  StaticBox({0.f, 6.f, 10.5f}, {40.f, 12.f, 1.f}, "Ground");
  StaticBox({0.f, 6.f, -10.5f}, {40.f, 12.f, 1.f}, "Ground");
  Frames(1);
  GameObject* rig = CreateObject("Rig");
  rig->transform().SetPosition({0.f, 13.f, 8.f});  // 2 from the wall at z = 10, 10 from those in x
  GameObject* ball = CreateObject("Ball", &rig->transform());
  ball->transform().SetLocalPosition({0.f, -12.f, 0.f});
  // With 12 units of reach, 60 degrees would carry the ball 12 * sin(60), about 10.4, to the side
  // and into a wall 10 away. The clearance of 1 leaves 9, so the swing has to cut its amplitude to
  // asin(9 / 12), about 48.6 degrees.
  auto* swing = rig->AddComponent<PendulumSwing>();
  swing->amplitude = 60.f;
  swing->period = 2.f;
  swing->reach = 12.f;
  swing->clearance = 1.f;
  float widest = 0.f, zMoved = 0.f;
  // The period of 2 s is 100 frames, so both extremes of the swing are passed and the maximum is a
  // true one.
  for (int i = 0; i < 100; ++i) {  // a full period
    Frames(1);
    glm::vec3 p = ball->transform().position();
    widest = std::max(widest, std::abs(p.x));
    zMoved = std::max(zMoved, std::abs(p.z - 8.f));
  }
  // The axis is the one the rig turns about, not the direction of travel: turning about z moves
  // the hanging ball along x.
  EXPECT_EQ(swing->axis, glm::vec3(0.f, 0.f, 1.f)) << "swings along x, where the room is";
  EXPECT_NEAR(swing->amplitude, glm::degrees(std::asin(9.f / 12.f)), 1e-3f);
  EXPECT_NEAR(widest, 9.f, 0.05f) << "comes no nearer than its clearance to the walls";
  EXPECT_LT(zMoved, 1e-3f);
}

// --- Saw blades -------------------------------------------------------------------------------

TEST_F(MachineryTest, BladesAlternateEndsAcrossShotsAndLaunchersAndCutWhatTheyPass) {
  Room();
  auto* target = StaticBox({5.f, 1.f, 0.f}, glm::vec3(2.f), "Destruct")->AddComponent<ShotRecorder>();
  Frames(1);
  // Force 7 and size 4 are distinct values that must arrive unchanged in the recorder, and the
  // entry distance of 9 puts the blades at x = -9 or 9.
  const char* blade = R"({"name": "Blade", "components": [{"type": "SawBlade", "hitForce": 7, "impactSize": 4,
      "entryDistance": 9}]})";
  SawLauncher a, b;
  a.sawBlade = b.sawBlade = MakeTemplate(blade);
  // Gives the x of the blades in scene order. Blades already being destroyed are skipped, as they
  // can still be listed among the root objects.
  auto bladeXs = [&] {
    std::vector<float> xs;
    std::vector<SawBlade*> all;
    for (GameObject* g : engine.activeScene().rootObjects())
      if (auto* s = g->GetComponent<SawBlade>(); s && !g->IsDestroying()) all.push_back(s);
    for (SawBlade* s : all) xs.push_back(s->transform().position().x);
    return xs;
  };
  a.Shoot(Down({0.f, 0.f, 0.f}));
  std::vector<float> first = bladeXs();
  ASSERT_EQ(first.size(), 3u);
  // Each blade flips the shared side. Three per shot is an odd number, so a shot starting at -9
  // leaves the side at 1 and the next one starts at +9. The expected order needs the side to be -1
  // on entry, which is also the value this test leaves behind after its second shot.
  EXPECT_EQ(first, (std::vector<float>{-9.f, 9.f, -9.f}));
  std::vector<float> zs;
  for (GameObject* g : engine.activeScene().rootObjects())
    if (g->GetComponent<SawBlade>()) zs.push_back(g->transform().position().z);
  // The three blades run 5 apart, the middle one through the aim point. That is the one entering
  // from +9, and it is the one in line with the target at z = 0.
  EXPECT_EQ(zs, (std::vector<float>{-5.f, 0.f, 5.f}));
  EXPECT_FLOAT_EQ(SawBlade::side, 1.f);

  Frames(60);  // 1.2 s: the blade from +9 has run past the target at x = 5
  EXPECT_FALSE(target->sizes.empty()) << "the blade's rays cut the box it passed";
  // EXPECT_FALSE lets the test go on after a failure, and front() on an empty vector is undefined,
  // hence the guard.
  if (!target->sizes.empty()) {
    EXPECT_EQ(target->sizes.front(), 4);
    EXPECT_FLOAT_EQ(target->strengths.front(), 7.f);
  }
  Frames(100);  // past the blades' 3 s
  EXPECT_TRUE(bladeXs().empty()) << "blades last 3 s";

  // The side is static, so it belongs to no launcher: b has not fired before, yet its first blade
  // comes from +9 and not from -9.
  b.Shoot(Down({0.f, 0.f, 0.f}));  // another saw goes on from where the first stopped
  EXPECT_EQ(bladeXs().front(), 9.f);
}

TEST_F(MachineryTest, BladeRunsTowardTheOtherEndAtItsSpeedFacingTheWayItGoes) {
  GameObject* g = CreateObject("Blade");
  auto* s = g->AddComponent<SawBlade>();
  s->entryDistance = 9.f;
  // Set explicitly because the static side keeps whatever value earlier blades left. With 1 the
  // blade enters from +x.
  SawBlade::side = 1.f;
  s->Init({0.f, 0.f, 2.f}, {0.f, 0.f, 2.f}, 10.f);
  EXPECT_FLOAT_EQ(SawBlade::side, -1.f);
  glm::vec3 f = g->transform().forward();
  EXPECT_NEAR(f.x, -1.f, 1e-5f) << "entering from +x, it faces -x";
  // The blade starts in this frame, so its position is read afterwards. The ten frames that follow
  // are 0.2 s of plain travel, 2 units at speed 10.
  Frames(1);  // starts
  float x0 = g->transform().position().x;
  Frames(10);
  EXPECT_NEAR(g->transform().position().x, x0 - 10.f * 0.2f, 1e-3f);
  EXPECT_FLOAT_EQ(g->transform().position().z, 2.f);
}

// --- Wood log ---------------------------------------------------------------------------------

TEST_F(MachineryTest, LogBlastsAtMostOncePerPointFourSeconds) {
  BlastRecorder* near = Target({0.f, 0.f, 1.f});
  Frames(1);
  GameObject* g = CreateObject("Log");
  auto* log = g->AddComponent<WoodLog>();
  log->explosion = MakeTemplate(kBlast);
  Frames(5);
  // Contacts at 0, 0.2, 0.38, 0.42, 0.70 and 0.86 s: only those more than 0.4 s after the last
  // blast set one off.
  struct Contact {
    int frame;
    int blasts;
  };
  // The wait runs from the last blast, not from the last contact. Frame 21 comes 0.04 s after the
  // contact at 19 but 0.42 s after the blast at 0, so it blasts; frame 35 is 0.28 s after that
  // blast and doesn't, while frame 43 is 0.44 s after it and does.
  const Contact contacts[] = {{0, 1}, {10, 1}, {19, 1}, {21, 2}, {35, 2}, {43, 3}};
  int frame = 0;
  for (Contact c : contacts) {
    // The table holds absolute frames, so only the difference is run; for the first contact that
    // is zero.
    Frames(c.frame - frame);
    frame = c.frame;
    // The handler is called directly and without a collider, so a contact must work without
    // reading it. No frame passes before the count is checked, which means that the blast goes off
    // inside the call.
    log->OnTriggerEnter(nullptr);
    EXPECT_EQ(near->explosions, c.blasts) << "contact at frame " << c.frame;
  }
}

TEST_F(MachineryTest, LogHopsLevelToItsTargetRollingAndIsGoneWhenTheHopsEnd) {
  GameObject* g = CreateObject("Log");
  g->transform().SetPosition({0.f, 0.f, -5.f});
  // The rolling is applied to this child, so that the log's own forward direction can stay level
  // while it turns.
  GameObject* roll = CreateObject("Roll", &g->transform());
  auto* log = g->AddComponent<WoodLog>();
  Ref<GameObject> self(g);
  // The target lies 20 below the start. That separates levelled flight from aiming at the target,
  // both in the facing and in the landing height.
  log->Init({0.f, 0.f, -5.f}, {0.f, -20.f, 25.f}, 15.f);
  glm::vec3 f = g->transform().forward();
  EXPECT_NEAR(f.y, 0.f, 1e-5f) << "levelled: no pitch toward a target below";
  EXPECT_NEAR(f.z, 1.f, 1e-5f);
  glm::quat start = roll->transform().localRotation();
  float highest = 0.f, afterNineHops = -1.f;
  // Ten hops of 1.5 s last 15 s. The loop ends at 14.8 s, while the log still exists and can be
  // read; the 15 frames after it reach 15.1 s, when it must be gone.
  for (int i = 1; i <= 740; ++i) {  // 14.8 s
    Frames(1);
    highest = std::max(highest, g->transform().position().y);
    if (i == 675) afterNineHops = g->transform().position().y;  // 13.5 s: nine hops of 1.5 s
  }
  // A quaternion and its negative are the same rotation, so the absolute value is compared. Near 1
  // would mean that the child hasn't turned.
  EXPECT_LT(std::abs(glm::dot(start, roll->transform().localRotation())), 0.9999f) << "the child rolls";
  EXPECT_NEAR(highest, 5.f, 0.2f) << "hops 5 high";
  EXPECT_GT(g->transform().position().z, 22.f);
  EXPECT_NEAR(afterNineHops, 0.f, 0.05f) << "lands on its floor between hops, not at the target's height";
  Frames(15);
  EXPECT_EQ(self.Get(), nullptr);
}

// --- Presses ----------------------------------------------------------------------------------

TEST_F(MachineryTest, SidePressReleasesDrawsInBlastsBeforeThePlatesMeetAndRemovesThemAfterTwoStrokes) {
  Room();
  // A caught model hangs by a joint; its sibling too. The room's own shell stays put.
  GameObject* holder = CreateObject("Holder");
  // The box stands between the left wall and the aim point, in the path of the left plate. Its
  // length of 4.2 takes it to z = 2.1, just past the plate's edge at 2.
  BlastRecorder* caught = StaticBox({-6.f, 1.f, 0.f}, {0.5f, 0.5f, 4.2f}, "Destruct")->AddComponent<BlastRecorder>();
  caught->transform().SetParent(&holder->transform());
  // A piece held up against it, just outside the swept box: it comes loose as well.
  GameObject* piece = StaticBox({-6.f, 1.f, 2.4f}, glm::vec3(0.5f), "Destruct");
  piece->AddComponent<BlastRecorder>();
  auto* pieceBody = piece->AddComponent<Rigidbody>();
  // Held kinematic, the piece stays put until the press releases it, so losing that state later is
  // a sign of the release.
  pieceBody->SetKinematic(true);
  auto* support = piece->AddComponent<HybridRigidBody>();
  support->rb = pieceBody;
  auto* caughtBody = caught->gameObject().AddComponent<Rigidbody>();
  caughtBody->SetKinematic(true);
  auto* joint = caught->gameObject().AddComponent<FixedJoint>();
  // The sibling is linked to the caught model only through their common parent. Its joint shows
  // that the release covers the whole group under the holder, not just the object in the path.
  GameObject* sibling = CreateObject("Sibling", &holder->transform());
  sibling->AddComponent<Rigidbody>()->SetKinematic(true);
  auto* siblingJoint = sibling->AddComponent<FixedJoint>();
  BlastRecorder* shell = Target({8.f, 1.f, 0.f});
  shell->gameObject().AddComponent<RoomStructure>();
  BlastRecorder* aimed = Target({2.f, 0.f, 0.f});
  Frames(1);

  HorizontalHydraulicPressLauncher press;
  press.pressTime = 0.5f;
  press.leftPressModel = press.rightPressModel = MakeTemplate(kPlate);
  press.explosion = MakeTemplate(kBlast);
  press.Shoot(Down({2.f, 0.f, 0.f}));
  ASSERT_NE(press.leftPress.Get(), nullptr);
  ASSERT_NE(press.rightPress.Get(), nullptr);
  EXPECT_NEAR(press.leftOrigin.x, -10.f, 1e-3f);
  EXPECT_NEAR(press.rightOrigin.x, 10.f, 1e-3f);
  // No frame has run since Shoot, so the release happens within the call, before the plates move.
  // At a break force of 0 a joint gives way under any load.
  EXPECT_EQ(joint->breakForce, 0.f);
  EXPECT_EQ(siblingJoint->breakForce, 0.f);
  EXPECT_TRUE(support->isDestroyed) << "the support of a piece held against the caught model gave way";
  EXPECT_FALSE(pieceBody->isKinematic());
  // The downward ray stops on top of the aimed box, so the plates meet 0.25 above the box's
  // middle.
  glm::vec3 p = aimed->transform().position() + glm::vec3(0.f, 0.25f, 0.f);  // the box's top face

  // The test keeps its own references, to follow the two plates until they are gone and see each
  // one read null.
  Ref<GameObject> left = press.leftPress, right = press.rightPress;
  int blastFrame = -1;
  // Both start outside the room, so the first reading replaces them. From then on they keep the
  // furthest point that each plate reaches towards the other.
  float leftMost = -100.f, rightMost = 100.f;
  for (int f = 1; f <= 50; ++f) {
    Frames(1);
    if (blastFrame < 0 && aimed->explosions > 0) blastFrame = f;
    if (left.Get()) leftMost = std::max(leftMost, left->transform().position().x);
    if (right.Get()) rightMost = std::min(rightMost, right->transform().position().x);
    // Frame 25 is 0.5 s, the end of the closing stroke, when whatever was caught must have arrived
    // at the aim point.
    if (f == 25) {
      EXPECT_NEAR(glm::distance(caught->transform().position(), p), 0.f, 1e-3f) << "drawn to the aim point";
      EXPECT_EQ(shell->transform().position(), glm::vec3(8.f, 1.f, 0.f)) << "the room's shell is not pressed";
    }
  }
  // 0.9 * 0.5 s = 0.45 s of 0.02 s frames, give or take the timer's frame.
  EXPECT_GE(blastFrame, 22);
  EXPECT_LE(blastFrame, 24);
  EXPECT_NEAR(leftMost, p.x, 1e-3f) << "the plates meet at the aim point";
  EXPECT_NEAR(rightMost, p.x, 1e-3f);
  // Closing and opening take 0.5 s each, 50 frames in all, and the two extra frames leave room for
  // the plates to be removed.
  Frames(2);
  EXPECT_EQ(left.Get(), nullptr) << "gone after the return stroke";
  EXPECT_EQ(right.Get(), nullptr);
}

TEST_F(MachineryTest, SidePressWithAnOpenSideDoesNothing) {
  // The room is built by hand to leave out the wall at x = 10. The ray to that side then finds
  // nothing, and one missing side is enough to call off both plates and the blast.
  StaticBox({0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, "Ground");
  StaticBox({-10.5f, 6.f, 0.f}, {1.f, 12.f, 40.f}, "Ground");
  BlastRecorder* aimed = Target({2.f, 0.f, 0.f});
  Frames(1);
  HorizontalHydraulicPressLauncher press;
  press.leftPressModel = press.rightPressModel = MakeTemplate(kPlate);
  press.explosion = MakeTemplate(kBlast);
  press.Shoot(Down({2.f, 0.f, 0.f}));
  Frames(40);
  EXPECT_EQ(engine.Find("Plate"), nullptr);
  EXPECT_EQ(aimed->explosions, 0);
}

TEST_F(MachineryTest, ARoomWithoutAGroundShellServesWithItsOwnStructureModels) {
  StaticBox({0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, "Ground");
  // Walls that are models of the room (shot like furniture), the nearer one behind a cabinet.
  for (float x : {-10.5f, 10.5f}) {
    // Tagged Destruct like furniture, the walls can be known as part of the room only by their
    // RoomStructure component.
    GameObject* wall = StaticBox({x, 6.f, 0.f}, {1.f, 12.f, 40.f}, "Destruct");
    wall->AddComponent<BlastRecorder>();
    wall->AddComponent<RoomStructure>();
  }
  // The ray towards -x meets this cabinet first. Had it stopped there, the left origin would lie
  // near -8 and not at the wall's face at -10.
  Target({-8.f, 0.25f, 0.f});  // in the way, but not the room: the ray goes on past it
  Target({2.f, 0.f, 0.f});
  Frames(1);
  HorizontalHydraulicPressLauncher press;
  press.leftPressModel = press.rightPressModel = MakeTemplate(kPlate);
  press.explosion = MakeTemplate(kBlast);
  press.Shoot(Down({2.f, 0.f, 0.f}));
  ASSERT_NE(press.leftPress.Get(), nullptr);
  EXPECT_NEAR(press.leftOrigin.x, -10.f, 1e-3f);
  EXPECT_NEAR(press.rightOrigin.x, 10.f, 1e-3f);
}

TEST_F(MachineryTest, CeilingPressPressesToTheFloorBlastsOnLandingAndKeepsItsPointsWhereARayFindsNothing) {
  // A ceiling over x < 0 only.
  StaticBox({0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}, "Ground");
  // Centred at -10 and 20 wide, the ceiling ends at x = 0: the first shot at -4 has it overhead,
  // the second at 5 does not.
  StaticBox({-10.f, 12.5f, 0.f}, {20.f, 1.f, 40.f}, "Ground");
  BlastRecorder* under = Target({-4.f, 2.f, 0.f});
  BlastRecorder* open = Target({5.f, 2.f, 0.f});
  Frames(1);
  VerticalHydraulicPressLauncher press;
  press.pressTime = 0.4f;
  press.verticalPress = MakeTemplate(R"({"name": "Head", "children": [{"name": "Box", "scale": [2, 1, 2]}]})");
  press.explosion = MakeTemplate(kBlast);
  // Both points outlive a shot, and this is the value the top one has before any ray has hit a
  // ceiling.
  EXPECT_EQ(press.topPoint, glm::vec3(0.f));

  // The ray starts below the ceiling and stops on the target, which floats at y = 2. The bottom
  // point is still the floor at 0, so the search downwards goes on past the target.
  press.Shoot(Ray{{-4.f, 8.f, 0.f}, {0.f, -1.f, 0.f}});
  EXPECT_NEAR(press.topPoint.y, 12.f, 1e-3f);
  EXPECT_NEAR(press.bottomPoint.y, 0.f, 1e-3f);
  Ref<GameObject> head(engine.Find("Head"));
  ASSERT_NE(head.Get(), nullptr);
  // The stroke of 0.4 s is 20 frames. After 19 nothing has blasted and the head is still there;
  // two more frames take it past the landing.
  Frames(19);
  EXPECT_EQ(under->explosions, 0);
  EXPECT_NE(head.Get(), nullptr);
  Frames(2);
  EXPECT_NEAR(under->transform().position().y, 0.f, 1e-3f) << "pressed to the floor";
  EXPECT_EQ(head.Get(), nullptr) << "the head goes when it lands";
  // The blast is looked for one frame after the landing checks, so it need not show up in the
  // frame in which the head goes.
  Frames(1);
  EXPECT_EQ(under->explosions, 1) << "the blast at the aim point when it lands";

  // No ceiling over the second spot: the head starts from the last ceiling point found.
  glm::vec3 keptTop = press.topPoint;
  press.Shoot(Ray{{5.f, 8.f, 0.f}, {0.f, -1.f, 0.f}});
  // The whole point is kept, x included, so the second head appears above the first spot and not
  // over the aim at x = 5.
  EXPECT_EQ(press.topPoint, keptTop);
  GameObject* second = engine.Find("Head");
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(second->transform().position().x, keptTop.x, 1e-3f);
  EXPECT_NEAR(second->transform().position().y, 12.f, 1e-3f);
  (void)open;
}

}  // namespace
