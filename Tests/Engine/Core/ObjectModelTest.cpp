/*
 * Exercises game objects, components, parenting and scenes through their public calls. Probe
 * components write their hooks to a shared journal, whose order is then compared with the expected
 * one. Handles tell whether an object still exists after it was destroyed, which a raw pointer
 * cannot. Destruction is deferred, so the tests run a frame between asking for it and checking
 * that the object is gone.
 */
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Handle.h"
#include "Engine/Core/SceneManager.h"
#include "Tests/TestSupport.h"

namespace {
// Shared by the tests of this group and not emptied by the fixture, so a test that reads it has to
// clear it first.
std::vector<std::string> journal;

class Probe : public Component {
public:
    explicit Probe(std::string tag = "p") : tag(std::move(tag)) {}
    void Awake() override { journal.push_back(tag + ".Awake"); }
    void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
    void Start() override { journal.push_back(tag + ".Start"); }
    void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
    std::string tag;
};

// A second type without hooks, so that lookups by type have something to tell apart from Probe.
class Other : public Component {};

using ObjectModel = EngineTest;
} // namespace

TEST_F(ObjectModel, LifecycleOrderAndDeferredDestroy) {
    journal.clear();
    SceneManager::CreateScene("Test");
    GameObject* go = GameObject::Create("car");
    go->AddComponent<Probe>("a");
    // Awake and OnEnable run inside AddComponent, while Start waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frames(1);
    EXPECT_EQ(journal.back(), "a.Start");

    // The handles must be taken while the objects are alive; they turn false once their targets
    // are gone.
    Handle<GameObject> h(go);
    Handle<Probe> hp(go->GetComponent<Probe>());
    GameObject::Destroy(go);
    EXPECT_TRUE(h) << "destroy waits for the end of the frame";
    EXPECT_TRUE(go->IsDestroying());
    // A doomed object is hidden from Find at once, although its handle still holds until the frame
    // ends.
    EXPECT_EQ(GameObject::Find("car"), nullptr);
    Frames(1);
    EXPECT_FALSE(h);
    EXPECT_FALSE(hp);
    EXPECT_EQ(journal.back(), "a.OnDestroy");
    EXPECT_EQ(journal[journal.size() - 2], "a.OnDisable");
}

TEST_F(ObjectModel, InactiveObjectsAwakeWhenActivated) {
    journal.clear();
    SceneManager::CreateScene("Test");
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    // The child's own switch is not touched; it is inactive through its parent, which is enough to
    // hold back Awake.
    parent->SetActive(false);
    child->AddComponent<Probe>("c");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(SceneManager::FindObjectOfType<Probe>(), nullptr);
    // Passing true includes inactive objects in the search.
    EXPECT_NE(SceneManager::FindObjectOfType<Probe>(true), nullptr);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // This switches off the component and not its object, so Find still returns the child.
    child->GetComponent<Probe>()->SetEnabled(false);
    EXPECT_EQ(journal.back(), "c.OnDisable");
    EXPECT_EQ(GameObject::Find("child"), child);
}

TEST_F(ObjectModel, DestroyingParentTakesChildren) {
    SceneManager::CreateScene("Test");
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    Handle<GameObject> hc(child);
    GameObject::Destroy(parent);
    Frames(1);
    EXPECT_FALSE(hc);
}

TEST_F(ObjectModel, ComponentLookupAndSingleComponentDestroy) {
    SceneManager::CreateScene("Test");
    GameObject* root = GameObject::Create("root");
    GameObject* leaf = GameObject::Create("leaf");
    leaf->transform().SetParent(&root->transform());
    leaf->AddComponent<Other>();
    Probe* p = root->AddComponent<Probe>();
    EXPECT_NE(root->GetComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(leaf->GetComponentInParent<Probe>(), p);
    EXPECT_EQ(root->transform().Find("leaf"), &leaf->transform());
    GameObject::Destroy(p);
    // The component drops out of lookups at once, though it exists until the frame ends. That is
    // why p can still be given to a handle on the next line.
    EXPECT_EQ(root->GetComponent<Probe>(), nullptr);
    Handle<Probe> hp(p);
    Frames(1);
    EXPECT_FALSE(hp);
    // Destroying a component leaves its object alive.
    EXPECT_TRUE(Handle<GameObject>(root));
}

TEST_F(ObjectModel, SetParentKeepsWorldPose) {
    SceneManager::CreateScene("Test");
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->transform().SetPosition({10, 0, 0});
    a->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    a->transform().SetLocalScale({2, 2, 2});
    b->transform().SetPosition({10, 0, 5});
    b->transform().SetParent(&a->transform());
    EXPECT_NEAR(b->transform().Position().z, 5.0f, 1e-5f);
    // Under a parent scaled by 2 the world scale stays 1, so the local scale must have become 0.5.
    EXPECT_NEAR(b->transform().LossyScale().x, 1.0f, 1e-5f);
    // (10,0,5) seen from a: 5 ahead along world z, which is a's -x after its 90 degree yaw, at scale 2.
    const Vector3 local = a->transform().InverseTransformPoint({10, 0, 5});
    EXPECT_NEAR(local.x, -2.5f, 1e-5f);
    EXPECT_NEAR(local.z, 0.0f, 1e-5f);
    b->transform().SetParent(nullptr);
    // Without a parent, local and world positions are the same, so the kept world z of 5 shows up
    // here.
    EXPECT_NEAR(b->transform().LocalPosition().z, 5.0f, 1e-5f);
    // The roles are swapped: b was detached first, so a goes under a root object.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(b->transform().Parent(), nullptr) << "no cycles";
}

TEST_F(ObjectModel, ScenesAndPersistence) {
    int built = 0;
    SceneManager::RegisterBuilder("Lobby", [&](Scene&) {
        ++built;
        GameObject::Create("lobby thing");
    });
    SceneManager::RegisterBuilder("Arena", [&](Scene&) { GameObject::Create("arena thing"); });
    // This form of loading builds the scene before it returns, so its objects can be looked up
    // straight away.
    SceneManager::LoadScene("Lobby");
    GameObject* keeper = GameObject::Create("SETTINGS_MENU");
    // From here on the keeper no longer shares the fate of the Lobby scene it was made in.
    GameObject::DontDestroyOnLoad(keeper);
    Handle<GameObject> lobbyThing(GameObject::Find("lobby thing"));
    SceneManager::LoadScene("Arena", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Lobby");
    EXPECT_NE(GameObject::Find("arena thing"), nullptr);
    SceneManager::LoadScene("Arena");
    // The frame lets deferred destruction finish before the handle is checked.
    Frames(1);
    EXPECT_FALSE(lobbyThing);
    EXPECT_NE(GameObject::Find("SETTINGS_MENU"), nullptr);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Arena");
    // Capturing starts here so that the count covers just the load of the unknown name.
    LogCapture log;
    EXPECT_EQ(SceneManager::LoadScene("Nowhere"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(built, 1);
}
