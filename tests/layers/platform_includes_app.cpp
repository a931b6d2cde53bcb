// Must not compile: the platform knows nothing of the programs.
#include "app/shell/Messages.h"
