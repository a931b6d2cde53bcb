#include "platform/ImageApi.h"

// The static is initialized once, even with several threads calling, so a failed load is
// remembered and not retried.
const ImageApi* ImageLibrary(std::string* why) {
    static const auto loaded = [] {
        auto l = LoadLate<ImageApi>("libSDL2_image-2.0.so.0", VELMORA_LATE_FILLER(VELMORA_IMAGE_API));
        if (l.ok) l.api.IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return l;
    }();
    return loaded.Get(why);
}
