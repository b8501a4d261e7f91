/*
 * Hangs a picture as cloth by simulating a grid of linked Box2D bodies and copying their positions
 * into a DistortionMesh child that draws it. In update the drag target and the wind are applied
 * first, then the world is stepped, then mesh points and hit bounds are refreshed, and the
 * children come last. A mouse press ties the nearest body to a mouse joint, which update steers
 * until the application reports the release. The world works in metres, the mesh in local pixels
 * and the bounds in screen coordinates. When construction refuses its input, world_ stays null and
 * bodies_ empty, and the methods test for that.
 */
#include "game/physics/PhysCloth.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/Log.h"
#include "framework/Invocation.h"
#include "game/physics/FixtureDef.h"
#include "game/physics/PhysicsLimits.h"
#include "framework/application/Application.h"
#include "render/Sprite.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gf {

namespace {

constexpr float kPx = PhysCloth::kMetresPerPixel;

b2Vec2 toWorld(float x, float y) { return b2Vec2(x * kPx, y * kPx); }

// Centre and half extents are in pixels. CreateFixture clones the shape, so the local box may go
// out of scope; the body belongs to the world.
b2Body* staticBox(b2World& world, float cx, float cy, float hx, float hy, int16_t group)
{
    b2BodyDef bodyDef;
    bodyDef.type = b2_staticBody;
    bodyDef.position = toWorld(cx, cy);
    b2Body* body = world.CreateBody(&bodyDef);
    b2PolygonShape box;
    box.SetAsBox(hx * kPx, hy * kPx);
    const b2FixtureDef def = MakeFixtureDef(&box, 0.0f, group);
    body->CreateFixture(&def);
    return body;
}


// n XOR (n >> 13) with the shift arithmetic for negative n, then the hash, all
// in 32-bit wrap-around arithmetic.
double noiseAt(int32_t n)
{
    // Rounds down for negative n without shifting a negative number: -8193 becomes 8192, then 1,
    // then -2.
    const int32_t shifted = n >= 0 ? (n >> 13) : ~(~n >> 13);
    const uint32_t m = static_cast<uint32_t>(n ^ shifted);
    // The mask leaves 31 bits, so h is never negative. The factor below is 2^-30, which maps h to
    // 0 up to just under 2 and the result to 1 down to just above -1.
    const uint32_t h = ((m * m * 60493u + 19990303u) * m - 771171059u) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(h) * 9.313225746154785e-10;
}

// Adds as unsigned because signed overflow is undefined: the largest int32_t plus 1 becomes the
// smallest.
int32_t wrapAdd(int32_t k, int32_t d) { return static_cast<int32_t>(static_cast<uint32_t>(k) + static_cast<uint32_t>(d)); }

}  // namespace

double SmoothedNoise1D(int32_t k)
{
    // The weights add up to 1, so the average stays in the range of the single values.
    return noiseAt(wrapAdd(k, -1)) * 0.25 + noiseAt(k) * 0.5 + noiseAt(wrapAdd(k, 1)) * 0.25;
}

double OctaveNoise1D(double x, double frequencyBase, double persistence, int32_t octaves)
{
    double sum = 0.0;
    // Counting from 1 means that even the first octave is scaled: with persistence 0.5, three
    // octaves weigh 0.5, 0.25 and 0.125, and the sum stays within 0.875 of zero.
    for (int32_t i = 1; i < octaves + 1; ++i) {
        const double X = x * std::pow(frequencyBase, i);
        if (!std::isfinite(X))
            continue;  // no integer cell to look up
        // Floor rather than truncation keeps t in 0 to 1 for negative X: -1.25 gives cell -2 and t
        // = 0.75.
        const double cell = std::floor(X);
        const double t = X - cell;
        // The cell wraps like a 32-bit integer, so a far-off time still finds one.
        const double wrapped = std::fmod(cell, 4294967296.0);
        // The steps through int64_t and uint32_t avoid an out-of-range conversion from double:
        // cell 4294967297 ends as 1, and -2 stays -2.
        const auto k = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
        sum += std::pow(persistence, i) * ((1.0 - t) * SmoothedNoise1D(k) + t * SmoothedNoise1D(wrapAdd(k, 1)));
    }
    return sum;
}

PhysCloth::PhysCloth(pr::Animation* animation, int32_t columns, int32_t rows, float density, float linearDamping,
                     float springFrequency, float dampingRatio, float verticalLengthFactor, bool weldTopRow)
    : rows_(rows), columns_(columns)
{
    // The mesh takes rows first while this constructor takes columns first. mesh_ takes hold
    // before Release gives up the creating reference, so the raw pointer stays usable below.
    DistortionMesh* mesh = new DistortionMesh(animation, rows, columns);
    mesh_ = mesh;
    mesh->Release();
    // Hit testing and dragging are done by the cloth itself, from its bodies.
    mesh->SetIgnoresMouse(true);
    mesh->SetZ(1);
    // The mesh's points are in this element's pixels: placed at its own hot spot,
    // its transform cancels the hot spot, so the picture is drawn where the
    // bodies (and the hit area) are.
    mesh->SetPosition(mesh->GetCenter());
    Add(mesh);
    if (pr::Animation* picture = mesh->GetAnimation()) {
        imageWidth_ = picture->GetWidth();
        imageHeight_ = picture->GetHeight();
    }
    // Stops sides below 2 here, since CheckGrid lets them pass, and keeps build from dividing by
    // columns_ - 1 or rows_ - 1 when that is zero. A missing animation leaves the sizes at 0 and
    // ends here too.
    if (!mesh->HasGrid() || !(imageWidth_ > 0.0f) || !(imageHeight_ > 0.0f)) {
        PH_LOG(0) << "PhysCloth: " << columns << " x " << rows << " bodies over a picture of " << imageWidth_
                  << " x " << imageHeight_ << " cannot hang; the cloth stays still";
        return;
    }
    const std::string why = physics::FirstOf(
        {CheckGrid(columns, rows),
         CheckSettings(density, linearDamping, springFrequency, dampingRatio, verticalLengthFactor)});
    if (!why.empty()) {
        PH_LOG(0) << "PhysCloth: " << why << "; the cloth stays still";
        return;
    }
    build(density, linearDamping, springFrequency, dampingRatio, verticalLengthFactor, weldTopRow);
}

void PhysCloth::build(float density, float linearDamping, float springFrequency, float dampingRatio,
                      float verticalLengthFactor, bool weldTopRow)
{
    // Gravity is positive because y grows downwards, as the rows do.
    world_.reset(new b2World(b2Vec2(0.0f, 10.0f)));
    world_->SetAllowSleeping(false);
    b2World& world = *world_;
    const float cw = imageWidth_ / static_cast<float>(columns_ - 1);
    const float ch = imageHeight_ / static_cast<float>(rows_ - 1);

    // Shares group -1 with the cloth, so the two never collide; it serves as the fixed side of the
    // mouse joint. The floor is in group 0 and does meet the cloth. With 5 rows over 200 pixels,
    // ch is 50, the floor's centre is at 250 and its top at 200, the picture's lower edge.
    anchorBody_ = staticBox(world, -imageWidth_ / 2.0f, 0.0f, imageWidth_, 2.0f, -1);
    floorBody_ = staticBox(world, static_cast<float>(columns_) * cw / 2.0f, static_cast<float>(rows_) * ch, 2048.0f,
                           ch, 0);
    // Two thin posts, one cell outside the picture on either side, reaching one cell above and
    // below the top row.
    staticBox(world, -cw, 0.0f, 1.0f, ch, 0);
    staticBox(world, imageWidth_ + cw, 0.0f, 1.0f, ch, 0);

    b2PolygonShape box;
    // Boxes of 8 by 8 pixels. One definition serves the whole grid because CreateFixture copies
    // from it, and group -1 lets cloth bodies pass through one another.
    box.SetAsBox(4.0f * kPx, 4.0f * kPx);
    const b2FixtureDef clothFixture = MakeFixtureDef(&box, density, -1);
    bodies_.reserve(static_cast<size_t>(rows_) * columns_);
    for (int32_t r = 0; r < rows_; ++r) {
        for (int32_t c = 0; c < columns_; ++c) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = toWorld(static_cast<float>(c) * cw, static_cast<float>(r) * ch);
            def.linearDamping = linearDamping;
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&clothFixture);
            // Has to follow CreateFixture, which recomputes the mass from the density, and to
            // precede the links, whose stiffness is worked out from the masses.
            gf::GiveDefaultMass(body);
            if (r == 0) {
                b2Joint* joint;
                if (weldTopRow) {
                    b2WeldJointDef weld;
                    weld.Initialize(body, floorBody_, body->GetPosition());
                    weld.stiffness = 0.0f;  // rigid
                    weld.damping = 0.0f;
                    weld.collideConnected = false;
                    joint = world.CreateJoint(&weld);
                } else {
                    // Free along x, held on its row: no spring, no motor. The
                    // axis is fixed in body A, so the floor is body A: on the
                    // freely turning cloth body the axis would turn with it and
                    // let the top row drop out of its row.
                    b2WheelJointDef wheel;
                    wheel.Initialize(floorBody_, body, body->GetPosition(), b2Vec2(1.0f, 0.0f));
                    wheel.enableMotor = false;
                    // At frequency 0 both stiffness and damping come out as 0, so the ratio 0.7
                    // has no effect.
                    b2LinearStiffness(wheel.stiffness, wheel.damping, 0.0f, 0.7f, floorBody_, body);
                    wheel.collideConnected = false;
                    joint = world.CreateJoint(&wheel);
                }
                // Keyed by body so that a grab can find the joint to cut.
                topJoints_[body] = joint;
            }
            bodies_.push_back(body);
        }
    }

    auto link = [&](b2Body* a, b2Body* b, float factor) {
        b2DistanceJointDef def;
        def.Initialize(a, b, a->GetPosition(), b->GetPosition());
        // Changes the rest length, not the starting gap: with bodies 0.5 m apart and a factor of
        // 0.8, the link aims for 0.4 m and draws them together from the first step.
        def.length *= factor;
        def.collideConnected = false;
        if (springFrequency > 0.0f) {
            // A spring both ways, as a soft link; Initialize alone would make a rod.
            b2LinearStiffness(def.stiffness, def.damping, springFrequency, dampingRatio, a, b);
            def.minLength = 0.0f;
            def.maxLength = FLT_MAX;
        } else {
            // Initialize took these limits from the unscaled gap, so they are set again to make a
            // rod of the scaled length.
            def.minLength = def.length;
            def.maxLength = def.length;
        }
        world.CreateJoint(&def);
    };
    for (int32_t r = 0; r < rows_; ++r) {
        for (int32_t c = 0; c < columns_; ++c) {
            b2Body* body = bodies_[r * columns_ + c];
            // Linking only to the right and downwards joins neighbours once: 3 rows of 4 columns
            // get 3 * 3 + 2 * 4 = 17 joints.
            if (c < columns_ - 1)
                link(body, bodies_[r * columns_ + c + 1], 1.0f);
            if (r < rows_ - 1)
                link(body, bodies_[(r + 1) * columns_ + c], verticalLengthFactor);
        }
    }
}

PhysCloth::~PhysCloth()
{
    // The application's tracking slots call back into this element: end the drag
    // while the world is still here, so no later button-up reaches freed memory.
    if (tracking_) {
        wf::Application* app = wf::GetApplication();
        if (app && app->IsTrackingMouse())
            app->StopMouseTracking();
        tracking_ = false;
    }
    // Joints and bodies die with the world, so the raw pointers are merely dropped here and not
    // destroyed singly.
    mouseJoint_ = nullptr;
    topJoints_.clear();
    world_.reset();
    mesh_.reset();
}

bool PhysCloth::HasTopJoint(int32_t column) const
{
    if (column < 0 || column >= columns_ || static_cast<size_t>(column) >= bodies_.size())
        return false;
    // Bodies are stored row by row, so a column number is also the index of its top body. False
    // once a grab has cut that joint.
    return topJoints_.count(bodies_[column]) != 0;
}

bool PhysCloth::HitTest(ph::Vector<float> point)
{
    // A cloth without bodies has no area, not a point at the origin.
    return !bodies_.empty() && bounds_.contains(point);
}

ph::Vector<float> PhysCloth::mouseInLocalMetres() const
{
    wf::Application* app = wf::GetApplication();
    const ph::Vector<float> m = app ? app->GetMousePos() : ph::Vector<float>();
    ph::AffineTransform inverse;
    // A transform without an inverse, such as a scale of 0, yields the element's origin; callers
    // get no other sign of it.
    if (!inverse.invert(globalTransform_))
        return ph::Vector<float>();
    const ph::Vector<float> local = inverse.applyToPoint(m);
    return ph::Vector<float>(local.x * kPx, local.y * kPx);
}

void PhysCloth::destroyMouseJoint()
{
    // Clearing the pointer afterwards makes a second call do nothing and stops update from
    // steering a destroyed joint.
    if (mouseJoint_ && world_)
        world_->DestroyJoint(mouseJoint_);
    mouseJoint_ = nullptr;
}

bool PhysCloth::OnMouseLeftDown(const wf::InputEvent&)
{
    wf::Application* app = wf::GetApplication();
    if (!world_ || bodies_.empty() || !app)
        return true;
    if (app->IsTrackingMouse())
        return true;  // someone else's drag: its end would never reach us
    // The element's transform comes from scripts: a mouse it maps nowhere grabs nothing.
    const ph::Vector<float> local = mouseInLocalMetres();
    b2Vec2 target;
    if (!physics::ToJointTarget(local.x, local.y, &target.x, &target.y)) {
        PH_LOG(1) << "PhysCloth: the mouse maps to no point of the cloth (" << local.x << ", " << local.y
                  << "); nothing is grabbed";
        return true;
    }
    const ph::Vector<float> m = app->GetMousePos();
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        const b2Vec2 p = bodies_[i]->GetPosition();
        // Distances are compared in screen pixels, so the body that looks nearest wins even when
        // the element is stretched or turned. On a tie the lower index stays.
        const ph::Vector<float> s = globalTransform_.applyToPoint(ph::Vector<float>(p.x * 100.0f, p.y * 100.0f));
        const float d = std::hypot(s.x - m.x, s.y - m.y);
        if (best == -1 || d < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = d;
        }
    }
    // A joint left from a drag that never ended would keep pulling.
    destroyMouseJoint();
    dragged_ = best;
    b2Body* body = bodies_[best];
    auto top = topJoints_.find(body);
    // Grabbing a top body cuts it from its row for good: no code here makes the joint again, so
    // the cloth can be pulled down piece by piece.
    if (top != topJoints_.end()) {
        world_->DestroyJoint(top->second);
        topJoints_.erase(top);
    }
    b2MouseJointDef def;
    def.bodyA = anchorBody_;
    def.bodyB = body;
    def.target = target;
    // The limit grows with the cloth: 10 x 8 bodies of 1 kg allow 30 * 80 = 2400 N, three times
    // the 800 N that gravity puts on them.
    def.maxForce = 30.0f * body->GetMass() * static_cast<float>(rows_) * static_cast<float>(columns_);
    // The anchor is static and has mass 0, so the stiffness comes from the cloth body alone: about
    // 987 N/m for 1 kg at 5 Hz.
    b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, def.bodyA, def.bodyB);
    def.collideConnected = false;
    mouseJoint_ = static_cast<b2MouseJoint*>(world_->CreateJoint(&def));

    ph::AutoreleasePool pool;
    // From here the application holds callbacks into this element; the flag tells the destructor
    // to end them if the cloth goes first.
    tracking_ = true;
    app->TrackMouse(wf::MakeInvocationArg<ph::Vector<float>>(this, &PhysCloth::onDragMove),
                    wf::MakeInvocationArg<ph::Vector<float>>(this, &PhysCloth::onDragEnd));
    return true;
}

// Nothing to do, because update reads the mouse itself; a cloth moving under a still mouse is thus
// pulled as well.
void PhysCloth::onDragMove(ph::Vector<float>) {}

void PhysCloth::onDragEnd(ph::Vector<float>)
{
    tracking_ = false;
    dragged_ = -1;
    destroyMouseJoint();
}

std::string PhysCloth::CheckGrid(int32_t columns, int32_t rows)
{
    // Multiplied in 64 bits: 100000 x 100000 would overflow 32.
    const int64_t bodies = int64_t(columns) * int64_t(rows);
    if (columns < 2 || rows < 2 || bodies <= physics::kMaxClothBodies)
        return std::string();
    return "a grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " is " + std::to_string(bodies) +
           " bodies, more than the " + std::to_string(physics::kMaxClothBodies) +
           " a cloth may have (its memory and frame time grow with the square of its bodies where they crowd)";
}

std::string PhysCloth::CheckSettings(float density, float linearDamping, float springFrequency, float dampingRatio,
                                     float verticalLengthFactor)
{
    using namespace physics;
    // The spring frequency gets no sign test: build makes rigid links of values not above 0.
    return FirstOf({CheckNonNegative("density", density), CheckNonNegative("linear damping", linearDamping),
                    CheckQuantity("spring frequency", springFrequency),
                    CheckNonNegative("damping ratio", dampingRatio),
                    CheckNonNegative("vertical length factor", verticalLengthFactor)});
}

std::string PhysCloth::CheckWind(float x, float y, float speed, float strength, float frequency)
{
    using namespace physics;
    return FirstOf({CheckQuantity("x", x), CheckQuantity("y", y), CheckQuantity("speed", speed),
                    CheckQuantity("strength", strength), CheckQuantity("frequency", frequency)});
}

void PhysCloth::applyWind(float x, float y, float speed, float strength, float frequency)
{
    const std::string why = CheckWind(x, y, speed, strength, frequency);
    if (!why.empty()) {
        PH_LOG(0) << "PhysCloth: applyWind refused: " << why;
        return;
    }
    // Keeps only the direction: (3, 4) becomes (0.6, 0.8). A zero vector, or one whose length
    // overflows, gives no direction, and the wind then runs without pushing.
    const float length = std::sqrt(x * x + y * y);
    windDirection_ = (length > 0.0f && std::isfinite(length)) ? ph::Vector<float>(x / length, y / length)
                                                              : ph::Vector<float>();
    windOn_ = true;
    // Starts the noise from its beginning, so equal calls replay the same gusts for the same frame
    // times.
    windTime_ = 0.0f;
    windSpeed_ = speed;
    windStrength_ = strength;
    windFrequency_ = frequency;
}

void PhysCloth::cancelWind()
{
    // Ends further pushes only; the bodies keep the speed they already have.
    windOn_ = false;
    windDirection_ = ph::Vector<float>();
    windSpeed_ = 0.0f;
    windStrength_ = 0.0f;
    windFrequency_ = 0.0f;
    windTime_ = 0.0f;
}

void PhysCloth::StepWorld(float dt) { world_->Step(dt, 2, 2); }

bool PhysCloth::update(float dt)
{
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;  // time never runs backwards through the world
    if (world_) {
        if (dragged_ >= 0 && mouseJoint_) {
            b2Body* body = bodies_[dragged_];
            const ph::Vector<float> t = mouseInLocalMetres();
            const b2Vec2 p = body->GetPosition();
            b2Vec2 d(t.x - p.x, t.y - p.y);
            // The quotient is the row: body 23 of 8 columns is in row 2. In the first ten rows the
            // target stays within 1 m of the body, so a mouse 3 m away pulls in its direction as
            // if 1 m away; lower rows get the full distance.
            if (dragged_ / columns_ < 10) {
                const float length = d.Length();
                if (length > 1.0f)
                    d *= 1.0f / length;
            }
            b2Vec2 target;
            // A refused target leaves the joint at its previous one.
            if (physics::ToJointTarget(p.x + d.x, p.y + d.y, &target.x, &target.y))
                mouseJoint_->SetTarget(target);
        }
        if (windOn_) {
            windTime_ += dt * windSpeed_;
            for (int32_t r = 0; r < rows_; ++r) {
                // Spreads the rows over this frame's advance: with dt 0.02, speed 1 and 10 rows,
                // row 5 reads the noise 0.01 later than row 0.
                const double x = static_cast<double>(windTime_) +
                                 static_cast<double>(r) / static_cast<double>(rows_) * dt * windSpeed_;
                // Three octaves at 0.5 stay within 0.875 of zero, so n runs from -0.375 to 1.375:
                // the wind blows forward on balance but can turn back.
                const float n = static_cast<float>(OctaveNoise1D(x, windFrequency_, 0.5, 3) + 0.5);
                const b2Vec2 push(n * windStrength_ * 0.01f * windDirection_.x,
                                  n * windStrength_ * 0.01f * windDirection_.y);
                for (int32_t c = 0; c < columns_; ++c) {
                    b2Body* body = bodies_[r * columns_ + c];
                    if (body->GetType() == b2_staticBody)
                        continue;
                    body->SetLinearVelocity(body->GetLinearVelocity() + push);
                }
            }
        }
        // Cuts a long frame into steps of at most kMaxStep: 1.5 becomes two steps of 2/3 and one
        // of about 0.167. Wind and drag target are set once, before the first step.
        float left = dt;
        while (left > kMaxStep) {
            StepWorld(kMaxStep);
            left -= kMaxStep;
        }
        StepWorld(left);

        bounds_ = ph::Rect(0, 0, 0, 0);
        bool empty = true;
        for (size_t i = 0; i < bodies_.size(); ++i) {
            const b2Vec2 p = bodies_[i]->GetPosition();
            const ph::Vector<float> local(p.x * 100.0f, p.y * 100.0f);
            // Mode 1 stores the point as given, in local pixels. Bodies and mesh points share the
            // row by row order, so index 23 with 8 columns is row 2, column 7.
            mesh_->setDisplacement(static_cast<int32_t>(i) / columns_, static_cast<int32_t>(i) % columns_, local.x,
                                   local.y, 1);
            const ph::Vector<float> s = globalTransform_.applyToPoint(local);
            // The first body seeds the rectangle; growing it from the zero one would keep the
            // screen's origin inside. Only body centres count, not their 4 pixel half extents.
            if (empty) {
                bounds_ = ph::Rect(s.x, s.y, 0.0f, 0.0f);
                empty = false;
            } else {
                const float minX = std::min(bounds_.minX(), s.x), minY = std::min(bounds_.minY(), s.y);
                const float maxX = std::max(bounds_.maxX(), s.x), maxY = std::max(bounds_.maxY(), s.y);
                bounds_ = ph::Rect(minX, minY, maxX - minX, maxY - minY);
            }
        }
    }
    if (dead_)
        return false;
    // Runs after the points are written, so the mesh child updates with this frame's shape. A
    // child may end the cloth, hence the fresh look at dead_ below.
    UpdateChildren(dt);
    return !dead_;
}

}  // namespace gf
