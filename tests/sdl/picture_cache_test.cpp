// The first screen's pictures decoded ahead: the game's own file, and files that are not whole.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "SdlTestSupport.h"
#include "platform/sdl/PictureCache.h"
#include "platform/sdl/SdlResources.h"

namespace {
// The fingerprint is in the order width, height, file size, CRC; the last two take in the seed, so
// pictures with different seeds never share one. Pixel bytes run i * 7 + seed modulo 256, which
// makes neighbouring bytes differ and a shifted or swapped read show up.
PictureCache::Picture MakePicture(const std::string& name, int w, int h, uint32_t seed) {
    PictureCache::Picture p;
    p.name = name;
    p.png = {w, h, 1000 + seed, 0xC0FFEE00u + seed};
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<uint8_t>(i * 7 + seed);
    return p;
}

// Overwrites four bytes in place, lowest byte first: 0x7fffffff becomes ff ff ff 7f. The string is
// never grown, so at + 3 must lie inside it.
void PutU32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}
}  // namespace

// What the game ships must be what its PNGs decode to, for every picture its list names; a
// picture redrawn without the cache made again fails here (tools/make_assets.sh makes it).
TEST(PictureCache, TheGamesCacheHoldsItsFirstScreenAsTheyDecode) {
    const std::string images = std::string(VELMORA_SOURCE_DIR) + "/assets/Images";
    std::string why;
    auto cache = PictureCache::Open(images + "/preload.rgba", &why);
    // Passes for a missing cache file too, since Open gives an empty cache and no reason then; the
    // size comparison below catches that case.
    ASSERT_TRUE(why.empty()) << why;
    std::ifstream in(images + "/preload.txt");
    std::stringstream text;
    text << in.rdbuf();
    const auto names = SdlResources::ParsePreload(text.str());
    // Without this, an unreadable list and a missing cache would agree at zero pictures and the
    // test would pass having compared nothing.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(cache->size(), names.size()) << "run tools/make_assets.sh";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string png = images + "/" + name + ".png";
        PictureCache::Fingerprint fp;
        ASSERT_TRUE(PictureCache::ReadFingerprint(png, fp));
        const PictureCache::Entry* e = cache->Find(name, fp);
        ASSERT_NE(e, nullptr) << "run tools/make_assets.sh";
        SDL_Surface* s = SdlResources::DecodePicture(png);
        ASSERT_TRUE(s);
        // Sizes are compared first because the row comparison steps through the cached pixels by
        // the surface's width. Rows go one at a time: the surface's pitch may include padding,
        // while cached rows are packed at width * 4 bytes.
        bool same = s->w == fp.width && s->h == fp.height;
        for (int y = 0; same && y < s->h; ++y)
            same = std::memcmp(static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
                               e->pixels + static_cast<size_t>(y) * s->w * 4, static_cast<size_t>(s->w) * 4) == 0;
        EXPECT_TRUE(same) << "the cached pixels differ from the PNG's";
        // Measured afresh from the decoded pixels, so a stored content box, opaque flag or band
        // that no longer matches the picture fails even when the pixels agree.
        const PictureContent c = MeasureContent(static_cast<const uint8_t*>(s->pixels), s->w, s->h, s->pitch);
        EXPECT_EQ(std::tie(e->content.x, e->content.y, e->content.w, e->content.h, e->content.opaque,
                           e->content.bandY, e->content.bandH),
                  std::tie(c.x, c.y, c.w, c.h, c.opaque, c.bandY, c.bandH));
        // The checks since the null test are EXPECTs, which carry on after a failure, so the
        // surface is freed either way.
        SDL_FreeSurface(s);
    }
}

TEST(PictureCache, ReadsBackWhatItWroteAndTellsPngsApart) {
    std::vector<PictureCache::Picture> pictures{MakePicture("a", 3, 2, 1), MakePicture("ui/b", 1, 1, 2)};
    std::string bytes, why;
    ASSERT_TRUE(PictureCache::Serialize(pictures, bytes, &why)) << why;
    auto cache = PictureCache::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why);
    ASSERT_TRUE(cache) << why;
    EXPECT_EQ(cache->size(), 2u);
    for (const auto& p : pictures) {
        const PictureCache::Entry* e = cache->Find(p.name, p.png);
        ASSERT_NE(e, nullptr) << p.name;
        // Pixels start a multiple of 64 bytes into the buffer. Remainders are compared because the
        // string's own storage need not be 64-byte aligned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e->pixels) % 64, reinterpret_cast<uintptr_t>(bytes.data()) % 64);
        EXPECT_EQ(std::memcmp(e->pixels, p.rgba.data(), p.rgba.size()), 0);
    }
    // Another PNG under the same name (or none at all) finds nothing.
    auto other = pictures[0].png;
    other.crc ^= 1;
    EXPECT_EQ(cache->Find("a", other), nullptr);
    // Starts again from the true fingerprint, so that only the file size differs, 1002 against
    // 1001, and the CRC cannot be what causes the miss.
    other = pictures[0].png;
    other.fileSize += 1;
    EXPECT_EQ(cache->Find("a", other), nullptr);
    EXPECT_EQ(cache->Find("c", pictures[0].png), nullptr);
}

// A file that is not a whole, well-formed cache is no cache at all: every cut and every broken
// field is refused with a reason, and nothing outside the bytes is read.
TEST(PictureCache, RefusesWhatIsNotAWholeCache) {
    std::vector<PictureCache::Picture> pictures{MakePicture("a", 3, 2, 1), MakePicture("b", 2, 2, 2)};
    std::string good, why;
    ASSERT_TRUE(PictureCache::Serialize(pictures, good, &why));
    auto parse = [](const std::string& b, std::string& reason) {
        return PictureCache::Parse(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &reason);
    };
    // Runs from the empty file up to one byte short of the whole. Each cut is a temporary string
    // that dies with its statement, so the result is only tested for null and not kept.
    for (size_t n = 0; n < good.size(); ++n) {
        std::string reason;
        EXPECT_FALSE(parse(good.substr(0, n), reason)) << "cut at " << n;
        EXPECT_FALSE(reason.empty());
    }
    // The first entry's fields: name length at 16, name at 18, then w, h, size, crc, offset, box,
    // band, flags.
    const size_t w = 19, h = 23, offset = 39, box = 47, band = 63, flags = 71;
    struct Case {
        const char* what;
        std::function<void(std::string&)> mangle;
    };
    // The values are chosen against the first picture, 3 by 2. A box width of 4 exceeds 3; a band
    // at row 1 with height 2 ends at 3, past the bottom; an opaque band one row high needs the
    // full width, so a box of 2 contradicts it. Writing at offset + 4 changes the upper half of
    // the eight-byte offset.
    const Case cases[] = {
        {"magic", [](std::string& b) { b[0] = 'X'; }},
        {"count beyond the index", [](std::string& b) { PutU32(b, 8, 3); }},
        {"index beyond the file", [](std::string& b) { PutU32(b, 12, 0x7fffffff); }},
        {"name longer than the index", [](std::string& b) { b[16] = 0x7f; }},
        {"no width", [&](std::string& b) { PutU32(b, w, 0); }},
        {"a huge height", [&](std::string& b) { PutU32(b, h, 1u << 20); }},
        {"pixels past the end", [&](std::string& b) { PutU32(b, w, 3000); }},
        {"misaligned pixels", [&](std::string& b) { b[offset] = static_cast<char>(b[offset] + 4); }},
        {"pixels inside the index", [&](std::string& b) { PutU32(b, offset, 0); }},
        {"offset wrapping around", [&](std::string& b) { PutU32(b, offset + 4, 0xffffffffu); }},
        {"box wider than the picture", [&](std::string& b) { PutU32(b, box + 8, 4); }},
        {"box starting outside", [&](std::string& b) { PutU32(b, box, 0xfffffff0u); }},
        {"unknown flags", [&](std::string& b) { PutU32(b, flags, 6); }},
        {"opaque but not whole", [&](std::string& b) { PutU32(b, flags, 1); }},
        {"a band past the bottom", [&](std::string& b) { PutU32(b, band, 1), PutU32(b, band + 4, 2); }},
        {"opaque rows in a narrow box", [&](std::string& b) { PutU32(b, band + 4, 1), PutU32(b, box + 8, 2); }},
        {"the same name twice", [](std::string& b) { b[b.find('b', 16)] = 'a'; }},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes and an empty reason, so one broken field cannot
        // hide behind another and the reason must come from this parse.
        std::string bytes = good, reason;
        c.mangle(bytes);
        EXPECT_FALSE(parse(bytes, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(PictureCache, AMissingFileIsEmptyAndABadOneSaysSo) {
    std::string why;
    // Open's result is used without a null check: unlike Parse, which returns null on refusal, it
    // hands back an empty cache both here and for the bad file below.
    EXPECT_TRUE(PictureCache::Open("/nonexistent/preload.rgba", &why)->empty());
    EXPECT_TRUE(why.empty());
    const std::string bad = ::testing::TempDir() + "bad_" + std::to_string(::getpid()) + ".rgba";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // Open reads them. The first eight are the right magic, so the refusal has to come from what
    // follows.
    std::ofstream(bad) << "VLMPIX1\nnot a cache";
    EXPECT_TRUE(PictureCache::Open(bad, &why)->empty());
    EXPECT_NE(why.find("unusable"), std::string::npos) << why;
    std::remove(bad.c_str());
}
