#pragma once
// The foundation library's initialisation, first of all libraries, and its shutdown, last.

#include "orbis/VolumeList.h"

#include <string>
#include <thread>
#include <vector>

namespace Kelo::Orbis {

// Stores the application name (null gives the empty name), gathers the system information,
// starts the device notifications and the volume list. A second call without Exit_Orbis, and a
// failure to start the device notifications, end the process through assertionFailed.
bool Init_Orbis(const char* applicationName);
// Undoes Init_Orbis; does nothing when the library is not initialised.
void Exit_Orbis();

bool initialised();
// Set by Exit_Orbis, cleared by Init_Orbis.
bool shuttingDown();
// The thread that ran Init_Orbis (the user-interface thread).
std::thread::id initialisingThread();

// The volume list while initialised, otherwise null.
VolumeList* volumeList();

// Open and save dialogs offer these file types.
struct tFileTypeDescription {
  std::string name;     // "All Files"
  std::string patterns; // "*.wav;*.WAV"
};
const std::vector<tFileTypeDescription>& fileTypeDescriptions();

} // namespace Kelo::Orbis
