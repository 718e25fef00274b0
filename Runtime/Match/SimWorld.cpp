/*
 * Treats one arena's cars, ball, pads, match and goal blast as a single unit. The constructor
 * fixes the order of cars and pads once, and saved states refer to both by position, so a state
 * fits only a world built in the same order. Saving turns car pointers into indices and loading
 * turns them back. Objects are reached through handles and skipped when the handle yields null.
 * Comparing keeps the largest body errors and the name of the first other mismatch.
 */
#include "Runtime/Match/SimWorld.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Physics/Physics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {
bool Active(const CarController* c) {
    return c && c->gameObject().ActiveInHierarchy();
}

std::string Lower(std::string s) {
    // The parameter is unsigned because tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

// Folds many differences into one Diff. Body errors keep their maximum, while what keeps only the
// first mismatch, so the order of the calls in CompareWith decides which item gets named.
struct Comparer {
    SimWorld::Diff d;
    void Body(Vector3 pa, Quaternion ra, Vector3 va, Vector3 sa, Vector3 pb, Quaternion rb, Vector3 vb,
              Vector3 sb) {
        d.pos = std::max(d.pos, (pa - pb).Magnitude());
        // q and -q are the same rotation, hence the absolute value. The cap at 1 stops a rounding
        // excess from making acos return NaN.
        const float dot = std::min(std::fabs(Quaternion::Dot(ra, rb)), 1.0f);
        // Close to 1, acos blows rounding noise up into a visible angle, so a dot above 0.999999,
        // about 0.16 degrees, counts as no error. A dot of 0.9962 gives 2 x 0.087 rad, about 10
        // degrees.
        const float rot = dot > 0.999999f ? 0.0f : 2.0f * std::acos(dot) * 57.29578f;
        d.rot = std::max(d.rot, rot);
        d.vel = std::max(d.vel, (va - vb).Magnitude());
        d.spin = std::max(d.spin, (sa - sb).Magnitude());
    }
    void Number(const std::string& what, float a, float b, float tol) {
        if (d.what.empty() && std::fabs(a - b) > tol) d.what = what;
    }
    /// A velocity that is not yet the body's (a pending kick) counts as a velocity error.
    void Velocity(Vector3 a, Vector3 b) { d.vel = std::max(d.vel, (a - b).Magnitude()); }
    void Flag(const std::string& what, bool differs) {
        if (d.what.empty() && differs) d.what = what;
    }
};
} // namespace

SimWorld::SimWorld(MatchManager& m) : match(&m), blast(m.gameObject().GetComponent<GoalBlast>()) {
    ball = m.ball;
    std::vector<std::pair<int, CarController*>> order;
    for (size_t i = 0; i < m.cars.size(); ++i)
        if (CarController* c = m.cars[i].Get()) order.emplace_back(static_cast<int>(i), c);
    // Every car not on "Orange" comes first, then the Orange ones, each group in match order. For
    // the 2v2 list Blue, Orange, Blue2, Orange2 the match indices become 0, 2, 1, 3, so a world
    // index is not a match index.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        const int ka = a.second->team == "Orange" ? 1 : 0, kb = b.second->team == "Orange" ? 1 : 0;
        return ka != kb ? ka < kb : a.first < b.first;
    });
    for (const auto& [index, car] : order) {
        cars.emplace_back(car);
        labels.push_back(Lower(car->team));
    }
    std::vector<BoostPad*> found;
    for (BoostPad* p : SceneManager::FindObjectsOfType<BoostPad>(true))
        if (&p->gameObject().GetScene() == &m.gameObject().GetScene()) found.push_back(p);
    // Sorting by position, x first and z on a tie, makes a pad's index independent of the order in
    // which the search returns them. Pads at (x, z) = (1, 0), (-3, 2), (-3, -2) become (-3, -2),
    // (-3, 2), (1, 0).
    std::stable_sort(found.begin(), found.end(), [](BoostPad* a, BoostPad* b) {
        const Vector3 pa = a->transform().Position(), pb = b->transform().Position();
        return pa.x != pb.x ? pa.x < pb.x : pa.z < pb.z;
    });
    pads.assign(found.begin(), found.end());
}

int SimWorld::IndexOf(const CarController* car) const {
    if (!car) return -1;
    for (size_t i = 0; i < cars.size(); ++i)
        if (cars[i].Get() == car) return static_cast<int>(i);
    return -1;
}

SimWorld::State SimWorld::NewState() const {
    State s;
    s.cars.resize(cars.size());
    s.lastBumped.assign(cars.size(), -1);
    s.pads.resize(pads.size());
    return s;
}

void SimWorld::Save(State& s, int64_t tick) const {
    // A state of the right size is reused without clearing, so the entry of an inactive car keeps
    // what it held before. Load passes over inactive cars as well.
    if (s.cars.size() != cars.size()) s = NewState();
    // A state filled elsewhere (a decoder, a hand-made record) may lack the index arrays.
    s.lastBumped.resize(cars.size(), -1);
    s.tick = tick;
    for (size_t i = 0; i < cars.size(); ++i) {
        CarController* c = cars[i].Get();
        if (!Active(c)) continue;
        s.cars[i] = c->Save();
        // The index must be taken before the handle is reset; afterwards the lookup would yield -1
        // every time.
        s.lastBumped[i] = IndexOf(s.cars[i].lastBumped.Get());
        s.cars[i].lastBumped.Reset();
    }
    if (BallController* b = ball.Get()) {
        s.ball = b->Save();
        s.ballLastTouch = IndexOf(s.ball.lastTouch.Get());
        s.ball.lastTouch.Reset();
    }
    s.pads.resize(pads.size());
    for (size_t j = 0; j < pads.size(); ++j)
        if (BoostPad* p = pads[j].Get()) s.pads[j] = p->Save();
    if (MatchManager* m = match.Get()) s.match = m->Save();
    if (GoalBlast* g = blast.Get()) s.blast = g->Save();
}

void SimWorld::Load(const State& s) const {
    auto carAt = [&](int index) -> CarController* {
        return index >= 0 && static_cast<size_t>(index) < cars.size() ? cars[static_cast<size_t>(index)].Get()
                                                                      : nullptr;
    };
    for (size_t i = 0; i < cars.size() && i < s.cars.size(); ++i) {
        CarController* c = cars[i].Get();
        // A state holds what it holds: every entry loads, whoever filled it.
        if (!Active(c)) continue;
        // The saved state is const and carries no object, so the pointer is rebuilt in a copy. An
        // index outside the world's cars becomes null.
        CarController::State cs = s.cars[i];
        cs.lastBumped = carAt(i < s.lastBumped.size() ? s.lastBumped[i] : -1);
        c->Load(cs);
    }
    if (BallController* b = ball.Get()) {
        BallController::State bs = s.ball;
        bs.lastTouch = carAt(s.ballLastTouch);
        b->Load(bs);
    }
    for (size_t j = 0; j < pads.size() && j < s.pads.size(); ++j)
        if (BoostPad* p = pads[j].Get()) p->Load(s.pads[j]);
    if (MatchManager* m = match.Get()) m->Load(s.match);
    if (GoalBlast* g = blast.Get()) g->Load(s.blast);
    Physics::SyncTransforms();
}

// The match steps after the cars and the ball and so sees where this step has put them. Changing
// the order changes the outcome of a step, and a replay would no longer reproduce the run it
// repeats.
void SimWorld::Step(float dt) const {
    for (const auto& h : cars)
        if (CarController* c = h.Get(); Active(c)) c->Step(dt);
    if (BallController* b = ball.Get()) b->Step();
    if (MatchManager* m = match.Get()) m->Step(dt);
    if (GoalBlast* g = blast.Get()) g->Step(dt);
    for (const auto& h : pads)
        if (BoostPad* p = h.Get()) p->Step(dt);
}

// Inactive cars are marked too, unlike in Step, so a car activated later does not step itself on
// top of the world's step. The match is not marked, since its own FixedUpdate is the local driver.
void SimWorld::TakeFixedSteps() const {
    for (const auto& h : cars)
        if (CarController* c = h.Get()) c->SetSteppedByWorld(true);
    if (BallController* b = ball.Get()) b->SetSteppedByWorld(true);
    if (GoalBlast* g = blast.Get()) g->SetSteppedByWorld(true);
    for (const auto& h : pads)
        if (BoostPad* p = h.Get()) p->SetSteppedByWorld(true);
}

SimWorld::Diff SimWorld::Compare(const State& a, const State& b, float timerTol) const {
    return CompareWith(a, b, timerTol, labels);
}

SimWorld::Diff SimWorld::CompareWith(const State& a, const State& b, float timerTol,
                                     const std::vector<std::string>& names) {
    Comparer c;
    // Only entries present in both states are compared; a difference in the number of cars or pads
    // is not reported.
    const size_t n = std::min(a.cars.size(), b.cars.size());
    for (size_t i = 0; i < n; ++i) {
        const CarController::State &x = a.cars[i], &y = b.cars[i];
        const std::string l = i < names.size() ? names[i] : "car";
        c.Body(x.pos, x.rot, x.vel, x.spin, y.pos, y.rot, y.vel, y.spin);
        c.Number(l + " boost", x.boost, y.boost, 0.01f);
        c.Flag(l + " jump state", x.jumping != y.jumping || x.hasJumped != y.hasJumped ||
                                      x.hasSecondJump != y.hasSecondJump || x.jumpHeldLast != y.jumpHeldLast);
        c.Number(l + " flip timer", x.flipTime, y.flipTime, timerTol);
        c.Number(l + " knock timer", x.knockTimer, y.knockTimer, timerTol);
        c.Number(l + " bump cooldown", x.bumpCooldown, y.bumpCooldown, timerTol);
        c.Flag(l + " demolished", x.demolished != y.demolished);
        c.Flag(l + " supersonic", x.supersonic != y.supersonic);
        c.Flag(l + " frozen", x.frozen != y.frozen);
        // A missing index reads as -1, the same value Load assumes for it.
        const int ba = i < a.lastBumped.size() ? a.lastBumped[i] : -1;
        const int bb = i < b.lastBumped.size() ? b.lastBumped[i] : -1;
        c.Flag(l + " last bumped", ba != bb);
    }
    c.Body(a.ball.pos, a.ball.rot, a.ball.vel, a.ball.spin, b.ball.pos, b.ball.rot, b.ball.vel, b.ball.spin);
    c.Velocity(a.ball.kick, b.ball.kick);
    c.Flag("ball last touch", a.ballLastTouch != b.ballLastTouch);
    c.Flag("ball touches", a.ball.touchingNow != b.ball.touchingNow);
    for (size_t j = 0; j < std::min(a.pads.size(), b.pads.size()); ++j) {
        c.Number(fmt::format("pad {} ready time", j), a.pads[j].readyIn, b.pads[j].readyIn, timerTol);
        c.Flag(fmt::format("pad {} waiting", j), a.pads[j].waiting != b.pads[j].waiting);
    }
    c.Flag("match phase", a.match.phase != b.match.phase);
    c.Flag("score", a.match.blue != b.match.blue || a.match.orange != b.match.orange);
    c.Number("clock", a.match.timeLeft, b.match.timeLeft, timerTol);
    c.Flag("goal blast", a.blast.active != b.blast.active || a.blast.hitMask != b.blast.hitMask);
    return c.d;
}

bool SimWorld::Diff::Within(float posTol, float rotTol, float velTol) const {
    // A named mismatch fails whatever the tolerances are. Spin gets twice the velocity figure: a
    // velTol of 0.05 allows 0.1 rad/s.
    return what.empty() && pos <= posTol && rot <= rotTol && vel <= velTol && spin <= 2.0f * velTol;
}

void SimWorld::Diff::Grow(const Diff& o) {
    pos = std::max(pos, o.pos);
    rot = std::max(rot, o.rot);
    vel = std::max(vel, o.vel);
    spin = std::max(spin, o.spin);
    // The earlier name stays, so growing step by step in time order leaves the first mismatch of
    // the run.
    if (what.empty()) what = o.what;
}

std::string SimWorld::Diff::ToString() const {
    return fmt::format("pos {:.3f} mm, rot {:.3f} deg, vel {:.3f} cm/s, spin {:.4f} rad/s{}", pos * 1000.0f,
                       rot, vel * 100.0f, spin, what.empty() ? std::string() : ", " + what);
}
