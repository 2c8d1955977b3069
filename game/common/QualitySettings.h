#pragma once
// The quality values and volumes in force, shared by the whole program and outliving scenes.
// The settings panel writes them and then raises SignalHub::OnSettingUpdate (quality) or
// OnBGMVolumeChange / OnSFXVolumeChange (volumes); everything that follows the player's choice
// (the loose-cube pool, voxel models' shadow modes, lights, music and effects players) reads
// them here, so it need not know the settings panel.
namespace rb {

struct QualitySettings {
  static inline bool VoxelShadowEnable = true;          // loose cubes cast shadows
  static inline bool ObjectShadowEnable = true;         // voxel models may cast shadows
  static inline bool ObjectReceiveShadowEnable = true;  // voxel models receive shadows
  static inline bool AllShadowEnable = true;            // lights with a LightingSetting cast shadows
  static inline int VoxelPoolSize = 1000;               // number of loose cubes
  static inline int defaultSolverIterations = 10;       // solver iterations for new bodies
  static inline int presetIndex = -1;                   // applied preset; -1 until the first start
  static inline float bgmVolume = 1.f;                  // music volume, 0..1
  static inline float sfxVolume = 1.f;                  // effects volume, 0..1

  // Back to the values of a fresh run of the program.
  static void Reset() {
    VoxelShadowEnable = ObjectShadowEnable = ObjectReceiveShadowEnable = AllShadowEnable = true;
    VoxelPoolSize = 1000;
    defaultSolverIterations = 10;
    presetIndex = -1;
    bgmVolume = sfxVolume = 1.f;
  }
};

}  // namespace rb
