#include "../app/shell/Messages.h"  // climbs out
// Down to the platform, but past the root that names it:
#include "../platform/Frame.h"  // climbs out
#include "Machine.h"            // stays
