// Must not compile: the platform knows nothing of the programs.
#include "app/shell/Session.h"
