// Must not compile: the game knows nothing of the programs around it.
#include "app/shell/Messages.h"
