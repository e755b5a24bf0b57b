// The recipes of the module's samples: drums, bass, leads, chord pads and noise, all synthesised.
#pragma once

#include "tools/module/module_description.h"

// Every pitched sample is in tune with the others: note C-4 plays the pitch of C-4 (about 261 Hz).
ModuleSample kickSound();
ModuleSample snareSound();
ModuleSample hatSound(bool open);
ModuleSample bassSound();
ModuleSample leadSound();
ModuleSample pulseSound();
ModuleSample bellSound();
// A whole chord on its root: C-4 plays C minor or C major.
ModuleSample padSound(bool minor);
ModuleSample noiseSound();
