// Scenes: built by functions registered under a name, loaded by name at the end of a frame.
// A scene owns its root objects and its templates (object trees that are copied, never run).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

class Camera;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  ~Scene();
  const std::string& name() const { return name_; }

  GameObject* CreateObject(std::string objectName);
  // A template: kept by the scene, copied by Instantiate, never updated or drawn.
  GameObject* CreateTemplate(std::string templateName);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // Looks up "root/child/..." among the roots.
  GameObject* Find(std::string_view path) const;

  Camera* mainCamera = nullptr;
  // The frame walk of older runs: an object destroyed earlier in the frame ended its whole root's
  // walk, so that root's later objects missed the frame. Replays and continued runs of journals
  // recorded so set it for their scene; new runs walk past the destroyed subtree.
  bool walkStopsAtDestroyed = false;

 private:
  friend class GameObject;
  friend class SceneManager;
  friend GameObject* Instantiate(const GameObject&, Vector3, float, GameObject*);
  std::unique_ptr<GameObject> Detach(GameObject* root);
  void AdoptRoot(std::unique_ptr<GameObject> root);

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::unique_ptr<GameObject>> templates_;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  SceneManager();
  ~SceneManager();

  void Register(const std::string& name, Builder build);
  bool IsRegistered(const std::string& name) const { return builders_.count(name) > 0; }
  // Replaces the current scene at the end of this frame. Unknown names are logged and ignored.
  void LoadScene(const std::string& name);
  // Replaces the current scene now (start-up and tests).
  bool LoadSceneNow(const std::string& name);
  Scene* Current() const { return current_.get(); }
  const std::string& CurrentName() const { return current_->name(); }
  // Objects kept across scene changes live in a scene of their own.
  void DontDestroyOnLoad(GameObject* root);
  Scene* Persistent() const { return persistent_.get(); }

  // Engine internals: end-of-frame work.
  void QueueDestroy(GameObject* object);
  void FlushDestroyed();
  void ApplyPendingLoad();
  bool HasPendingLoad() const { return !pending_.empty(); }

 private:
  std::map<std::string, Builder> builders_;
  std::unique_ptr<Scene> current_;
  std::unique_ptr<Scene> persistent_;
  std::string pending_;
  struct Doomed {
    GameObject* object;
    std::shared_ptr<ObjectLife> life;
  };
  std::vector<Doomed> doomed_;
};

// Copies a template (or any object tree) at a world position and z rotation, under `parent`
// (nullptr: a new root of the current scene). The copy is active when the template is.
GameObject* Instantiate(const GameObject& original, Vector3 position, float rotationZ = 0,
                        GameObject* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Vector3 position, float rotationZ = 0, GameObject* parent = nullptr) {
  GameObject* copy = Instantiate(*component.gameObject(), position, rotationZ, parent);
  return copy->GetComponent<T>();
}

}  // namespace engine
