// Scenes and their loading.
#include "engine/scene.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/context.h"

namespace engine {

// Holds object trees by unique ownership and replaces whole scenes. Roots pass between scenes as
// Detach gives up the pointer and AdoptRoot takes it. SceneManager splits its work in two:
// LoadScene and QueueDestroy just record a request, and ApplyPendingLoad and FlushDestroyed carry
// it out later, so running code does not lose its objects midway.
Scene::~Scene() {
  roots_.clear();
  templates_.clear();
}

GameObject* Scene::CreateObject(std::string objectName) {
  auto o = std::make_unique<GameObject>(std::move(objectName));
  GameObject* raw = o.get();
  AdoptRoot(std::move(o));
  return raw;
}

GameObject* Scene::CreateTemplate(std::string templateName) {
  templates_.push_back(std::make_unique<GameObject>(std::move(templateName)));
  return templates_.back().get();
}

// For "a/b/c" the head is "a" and that root searches its own tree for "b/c". The first root with a
// matching name decides the result, even if a later one shares the name.
GameObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const auto& r : roots_)
    if (r->name == head) return slash == std::string_view::npos ? r.get() : r->Find(path.substr(slash + 1));
  return nullptr;
}

std::unique_ptr<GameObject> Scene::Detach(GameObject* root) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [root](const auto& r) { return r.get() == root; });
  if (it == roots_.end()) return nullptr;
  auto owned = std::move(*it);
  roots_.erase(it);
  owned->scene_ = nullptr;
  return owned;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
  root->scene_ = this;
  root->parent_ = nullptr;
  roots_.push_back(std::move(root));
}

SceneManager::SceneManager()
    : current_(std::make_unique<Scene>("empty")), persistent_(std::make_unique<Scene>("persistent")) {}

SceneManager::~SceneManager() {
  doomed_.clear();
  current_.reset();
  persistent_.reset();
}

void SceneManager::Register(const std::string& name, Builder build) { builders_[name] = std::move(build); }

void SceneManager::LoadScene(const std::string& name) {
  if (!IsRegistered(name)) {
    Ctx().log.Error("Scene not found: " + name);
    return;
  }
  pending_ = name;
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    Ctx().log.Error("Scene not found: " + name);
    return false;
  }
  // Cleared before the builder runs, so a LoadScene call made inside the builder stays pending for
  // the next ApplyPendingLoad.
  pending_.clear();
  // The old scene's sequences die with their hosts; drop them before the objects go.
  Ctx().sequences.StopAllExcept(persistent_.get());
  doomed_.clear();
  // Current() is null while the old objects are being destroyed.
  current_.reset();
  current_ = std::make_unique<Scene>(name);
  it->second(*current_);
  return true;
}

void SceneManager::ApplyPendingLoad() {
  if (pending_.empty()) return;
  // The copy is needed: LoadSceneNow takes a reference and clears pending_ before it uses the name
  // for the new scene.
  const std::string name = pending_;
  LoadSceneNow(name);
}

void SceneManager::DontDestroyOnLoad(GameObject* root) {
  if (!root || root->parent()) return;
  auto owned = current_->Detach(root);
  if (owned) persistent_->AdoptRoot(std::move(owned));
}

// The object must not be null. The shared life record outlives it and tells FlushDestroyed whether
// the raw pointer may still be used.
void SceneManager::QueueDestroy(GameObject* object) { doomed_.push_back({object, object->life()}); }

void SceneManager::FlushDestroyed() {
  // Destroying may queue more (components reacting); loop until quiet.
  while (!doomed_.empty()) {
    // Moving the list out lets destructors queue more objects without disturbing this loop.
    auto batch = std::move(doomed_);
    doomed_.clear();
    for (auto& d : batch) {
      if (!d.life->alive) continue;  // freed with an ancestor already
      GameObject* o = d.object;
      std::unique_ptr<GameObject> owned;
      if (GameObject* p = o->parent()) {
        auto& siblings = p->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [o](const auto& c) { return c.get() == o; });
        if (it != siblings.end()) {
          // Takes back the share that Instantiate adds to a parent when it attaches a child.
          p->AddFrameWork(-o->frameWork_);
          p->workChildrenDirty_ = true;
          // The object is freed at the end of this pass, after its slot has left the sibling list.
          owned = std::move(*it);
          siblings.erase(it);
        }
      } else {
        owned = current_->Detach(o);
        if (!owned) owned = persistent_->Detach(o);
      }
      // An object owned by nothing we know (a template) is left to its owner.
    }
  }
}

GameObject* Instantiate(const GameObject& original, Vector3 position, float rotationZ, GameObject* parent) {
  auto copy = original.CloneTree();
  GameObject* raw = copy.get();
  if (parent) {
    // Straight under the parent (as SetParent(parent, false) would from the scene's roots), then
    // set world values.
    raw->parent_ = parent;
    // A nested object has a parent and no scene pointer; AdoptRoot sets the reverse for a root.
    raw->scene_ = nullptr;
    parent->AddFrameWork(raw->frameWork_);
    parent->workChildrenDirty_ = true;
    parent->children_.push_back(std::move(copy));
  } else {
    Ctx().scenes.Current()->AdoptRoot(std::move(copy));
  }
  raw->transform().SetPosition(position);
  raw->transform().SetRotation(rotationZ);
  return raw;
}

}  // namespace engine
