#pragma once
#include <string>

// Where the programs keep their things on the desktop.
namespace places {
// The save: $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
std::string DefaultDataDir();
// Downloaded pictures: $XDG_CACHE_HOME/velmora, else ~/.cache/velmora.
std::string DefaultCacheDir();
// The optional settings file: $XDG_CONFIG_HOME/velmora/velmora.conf, else
// ~/.config/velmora/velmora.conf.
std::string SettingsFile();
}  // namespace places
