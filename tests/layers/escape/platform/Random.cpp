// A miniature tree for the fence of relative includes (cmake/CheckIncludes.cmake): each include
// says whether it stays in its layer or climbs out, and the check must refuse exactly the latter.
#include "../Scripts/Machine.h"     // climbs out
#include "../app/shell/Messages.h"  // climbs out
#include "./Frame.h"                // stays
#include "Frame.h"                  // stays
#include "platform/Frame.h"         // stays
