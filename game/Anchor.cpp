// placeholder so the game library is never empty
namespace rb { int game_library_anchor = 0; }
