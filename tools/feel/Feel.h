#pragma once
// The feel table: fixed scripted sessions played headless on the living room, one per weapon
// use (a Minigun sweep, Shotgun taps, Rockets, a held SMG, a Nuke, the demo script), each in a
// fresh game, and what each did to the room: voxels destroyed, the share of the sofa, pieces cut
// off, loose cubes, coins and the room's progress, with the target it has to reach.
#include <string>
#include <vector>

namespace feel {

struct Row {
  std::string session;   // short name of the session
  std::string weapon;
  double seconds = 0;    // seconds of use
  long voxels = 0;       // voxels destroyed, every model
  double sofaShare = 0;  // of the sofa's voxels
  long pieces = 0;       // pieces cut off: separation cuts, break points given way, supports fallen
  long fallen = 0;       // pieces that came off and lie on the floor
  long cubes = 0;        // loose cubes thrown
  long coins = 0;
  double progress = 0;   // the room's destruction progress (what the bar shows)
  double roomShare = 0;  // of the room's destructible voxels
  double measure = 0;    // the figure the target is about (see target)
  std::string target;    // what has to hold, in words
  bool met = false;
};

// The sessions, in table order.
std::vector<std::string> SessionNames();
// Plays one session in a fresh game of this process (call once per process: the game keeps
// state in process-wide objects). Throws on a setup failure.
Row PlaySession(const std::string& name, const std::string& scratchDir);

// One line of numbers per row, for comparing two runs exactly.
std::string Fingerprint(const Row& r);
std::string Table(const std::vector<Row>& rows);

}  // namespace feel
