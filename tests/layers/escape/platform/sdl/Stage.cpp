#include <vector>  // stays

#include "../../Scripts/Machine.h"     // climbs out
#include "../../app/shell/Messages.h"  // climbs out
#include "../Frame.h"                  // stays

// Not beside this file, so the compiler would go on to climb from an include root:
#include "../Scripts/Scripts/Machine.h"   // climbs out
#include "platform/../Scripts/Machine.h"  // climbs out

// From an include root, or from anywhere:
#include <../Scripts/Scripts/Machine.h>  // climbs out
#include "/usr/include/stdio.h"          // climbs out
