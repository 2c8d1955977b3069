#pragma once
// A perspective camera. It looks along its transform's forward (+Z), with screen-right along
// transform.right(). With a target texture it renders into that texture instead of the screen.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Image.h"

namespace rb {

struct Ray {
  glm::vec3 origin{0.f};
  glm::vec3 direction{0.f, 0.f, 1.f};
  glm::vec3 GetPoint(float d) const { return origin + direction * d; }
};

enum class CameraClear { Color = 0, DepthOnly = 1, Nothing = 2 };

class Camera : public Component {
 public:
  ~Camera() override;
  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  CameraClear clearFlags = CameraClear::Color;
  std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit per GameObject layer
  float depth = 0.f;                         // cameras draw in increasing depth
  bool isMain = false;                       // preferred by Camera::main()
  bool renderShadows = true;                 // previews can skip the shadow pass (it is costly)
  // Authored render target size; when both are > 0 Awake makes a target texture of that size.
  int targetWidth = 0;
  int targetHeight = 0;
  std::shared_ptr<Texture> targetTexture;

  // Pixel size of what this camera draws into (target texture or the screen).
  glm::ivec2 pixelSize() const;
  float aspect() const;
  glm::mat4 viewMatrix() const;        // world -> GL view space (right-handed, looking down -Z)
  glm::mat4 projectionMatrix() const;  // GL clip space
  glm::mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  // A ray from the camera through a pixel (origin top left), starting on the near plane.
  Ray ScreenPointToRay(const glm::vec2& pixel) const;
  // Pixel (origin top left) and, in z, the distance in front of the camera (negative = behind).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& pixelAndDistance) const;

  // The camera tagged "MainCamera" or marked isMain, else the first enabled camera that draws
  // to the screen; null when there is none.
  static Camera* main();
  static const std::vector<Camera*>& all();
};

// Makes a colour render target for a camera; the renderer owns its GPU side.
std::shared_ptr<Texture> MakeRenderTexture(int width, int height);

}  // namespace rb
