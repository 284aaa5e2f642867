/*
 * Checks which overlaps reach a component as contact callbacks, and when. Objects are placed
 * through their transforms, frames are stepped so that contacts are worked out, and a recording
 * component on one side keeps the callbacks in order. The last test covers renderer materials and
 * particle playback instead.
 */
#include "engine/scene/Colliders.h"

#include "engine/core/GameObject.h"
#include "engine/scene/Renderers.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace testing_support;

namespace {

// Sits on one object of a pair only, so each log entry comes from that side. The prefix tells the
// 2D callbacks from the box one.
class Touches : public Component {
public:
    std::vector<std::string> log;
    bool destroyOtherOnEnter = false;

protected:
    void OnTriggerEnter2D(Collider2D* other) override {
        log.push_back("enter " + other->gameObject()->name());
        // Destroys the other object from inside the callback, while contacts are still being
        // reported; its name is logged first.
        if (destroyOtherOnEnter) Destroy(other->gameObject());
    }
    void OnTriggerExit2D(Collider2D* other) override { log.push_back("exit " + other->gameObject()->name()); }
    void OnTriggerEnter(BoxCollider* other) override {
        log.push_back("enter3d " + other->gameObject()->name());
    }
};

}  // namespace

class ContactsTest : public EngineTest {};

TEST_F(ContactsTest, EnterOnceWhileOverlappingAndExitWhenApart) {
    auto* gun = GameObject::Create("gun");
    gun->AddComponent<Collider2D>()->size = {1, 1};
    auto* t = gun->AddComponent<Touches>();
    auto* block = GameObject::Create("block");
    // The circle spans 2.5 to 3.5 along x, well clear of the gun at the origin.
    block->transform()->SetPosition({3, 0, 0});
    auto* c = block->AddComponent<Collider2D>();
    c->shape = Collider2D::Shape::Circle;
    c->radius = 0.5f;
    StepFrames(2);
    EXPECT_TRUE(t->log.empty());
    // Now the circle's near edge is at 0.8 - 0.5 = 0.3, inside the gun's box. Three frames of
    // overlap must still give a single enter.
    block->transform()->SetPosition({0.8f, 0, 0});
    StepFrames(3);
    EXPECT_EQ(t->log, (std::vector<std::string>{"enter block"}));
    block->transform()->SetPosition({5, 0, 0});
    StepFrames(1);
    EXPECT_EQ(t->log, (std::vector<std::string>{"enter block", "exit block"}));

    // Two solid bodies do not trigger.
    gun->GetComponent<Collider2D>()->isTrigger = false;
    // With both trigger flags off, even coinciding centres add nothing to the two entries already
    // logged.
    c->isTrigger = false;
    block->transform()->SetPosition({0, 0, 0});
    StepFrames(1);
    EXPECT_EQ(t->log.size(), 2u);
}

TEST_F(ContactsTest, AHandlerMayDestroyWhatItTouched) {
    auto* gun = GameObject::Create("gun");
    gun->AddComponent<Collider2D>();
    gun->AddComponent<Touches>()->destroyOtherOnEnter = true;
    // All three are left at the spot where they are created, so the gun touches every one of them.
    for (int i = 0; i < 3; ++i) GameObject::Create("b" + std::to_string(i))->AddComponent<Collider2D>();
    StepFrames(2);
    // Three entries mean that destroying one block neither hides the remaining ones nor adds an
    // exit entry.
    EXPECT_EQ(gun->GetComponent<Touches>()->log.size(), 3u);
    EXPECT_EQ(GameObject::Find("b0"), nullptr);
}

TEST_F(ContactsTest, BoxContactsOnlyForTaggedBodies) {
    auto* player = GameObject::Create("player");
    auto* box = player->AddComponent<BoxCollider>();
    // The wall overlaps the player as well but has no listed tag, so only the key is reported.
    box->contactTags = {"Pickup"};
    auto* t = player->AddComponent<Touches>();
    auto* wall = GameObject::Create("wall");
    wall->AddComponent<BoxCollider>();
    auto* key = GameObject::Create("key");
    key->SetTag("Pickup");
    key->transform()->SetPosition({0, 0, 0.9f});
    key->AddComponent<BoxCollider>();
    StepFrames(1);
    EXPECT_EQ(t->log, (std::vector<std::string>{"enter3d key"}));
}

TEST_F(ContactsTest, RenderersKeepTheirOwnMaterialCopy) {
    auto shared = std::make_shared<Material>();
    shared->SetColor("_Color", {1, 0, 0, 1});
    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    a->sharedMaterial = b->sharedMaterial = shared;
    // Asking for material() gives this renderer its own copy, so the green stays off the shared
    // red one that b still uses. Later calls return the same changed copy.
    a->material()->SetColor("_Color", {0, 1, 0, 1});
    EXPECT_EQ(b->sharedMaterial->GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(a->material()->GetColor("_Color"), (Color{0, 1, 0, 1}));
    EXPECT_FALSE(a->material()->HasProperty("_TintColor"));

    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying());  // plays on awake
    StepSeconds(1.1f);
    EXPECT_FALSE(ps->isPlaying());  // a one-shot stops after its duration
    ps->loop = true;
    ps->Play();
    // Well past the 1.1 seconds that ended the one-shot, so still playing here can only come from
    // looping.
    StepSeconds(3);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_TRUE(ps->isStopped());
}
