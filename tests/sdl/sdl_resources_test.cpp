// Loading pictures, fonts and sounds from an assets folder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "SdlTestSupport.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/PictureCache.h"
#include "platform/sdl/SdlResources.h"

using namespace sdltest;
namespace fs = std::filesystem;

namespace {
// A scratch assets folder with two pictures, a slices file with good and bad lines, a font and a
// sound, and a platform whose debug log the test reads.
struct ResourcesTest : ::testing::Test {
    void SetUp() override {
        root = fs::temp_directory_path() / ("velmora_res_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Images/ui");
        fs::create_directories(root / "Fonts");
        fs::create_directories(root / "Sounds");
        SavePng(root / "Images/panel.png", 24, 12);
        SavePng(root / "Images/ui/bt_spin.png", 10, 20);
        std::ofstream(root / "Images/slices.txt") << "# name left bottom right top\n"
                                                      "panel 8 4 8 4\n"
                                                      "\n"
                                                      "ui/bt_spin 1 2 3 4.5   # trailing comment\n"
                                                      "broken 1 2\n"
                                                      "alsobroken 1 2 x 4\n";
        std::ofstream(root / "Fonts/Rambla-Bold.ttf") << "not really a font";
        std::ofstream(root / "Sounds/win.wav") << "RIFF";
        platform.system = &system;
        previous = InstallPlatform(&platform);
    }
    void TearDown() override {
        InstallPlatform(previous);
        fs::remove_all(root);
    }
    static void SavePng(const fs::path& file, int w, int h) {
        auto s = MakeSprite(w, h, [](int x, int y) { return (x + y) % 2 ? 0xff0000ffu : 0x0000ff80u; });
        ASSERT_EQ(IMG_SavePNG(s->surface, file.c_str()), 0);
    }
    int Warnings(const std::string& containing) const {
        int n = 0;
        for (const auto& line : system.log) n += line.rfind("W ", 0) == 0 && line.find(containing) != std::string::npos;
        return n;
    }
    fs::path root;
    System system;
    Platform platform;
    Platform* previous = nullptr;
};
}  // namespace

TEST_F(ResourcesTest, LoadsPicturesWithTheirSizeBordersAndPixels) {
    SdlResources res(root.string());
    auto panel = res.LoadSprite("Images/panel");
    auto button = res.LoadSprite("Images/ui/bt_spin");
    ASSERT_TRUE(panel && button);
    EXPECT_EQ(res.LoadSprite("Images/panel"), panel);  // cached
    EXPECT_NE(panel->id, button->id);
    EXPECT_EQ(panel->width, 24);
    EXPECT_EQ(panel->height, 12);
    ASSERT_TRUE(panel->Surface());
    EXPECT_EQ(panel->Surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    const auto* px = static_cast<const uint8_t*>(panel->Surface()->pixels);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(panel->border.left, 8);
    EXPECT_EQ(panel->border.bottom, 4);
    EXPECT_EQ(button->border.right, 3);
    EXPECT_EQ(button->border.top, 4.5f);
    EXPECT_EQ(Warnings("slices.txt"), 1);  // two bad lines, one warning
}

TEST_F(ResourcesTest, FontsAndSoundsNameTheirFiles) {
    SdlResources res(root.string() + "/");
    auto font = res.LoadFont("Fonts/Rambla-Bold");
    auto clip = res.LoadClip("Sounds/win");
    ASSERT_TRUE(font && clip);
    EXPECT_EQ(font->path, (root / "Fonts/Rambla-Bold.ttf").string());
    EXPECT_EQ(clip->path, "Sounds/win");
    EXPECT_EQ(clip->file, (root / "Sounds/win.wav").string());
    EXPECT_EQ(res.LoadFont("Fonts/Rambla-Bold"), font);
    EXPECT_EQ(res.LoadClip("Sounds/win"), clip);
    EXPECT_TRUE(system.log.empty());
}

TEST_F(ResourcesTest, MissingPathsGiveNullAndOneWarningEach) {
    SdlResources res(root.string());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(res.LoadSprite("Images/nothing"), nullptr);
        EXPECT_EQ(res.LoadFont("Fonts/nothing"), nullptr);
        EXPECT_EQ(res.LoadClip("Sounds/nothing"), nullptr);
    }
    EXPECT_EQ(Warnings("Images/nothing"), 1);
    EXPECT_EQ(Warnings("Fonts/nothing"), 1);
    EXPECT_EQ(Warnings("Sounds/nothing"), 1);
    std::ofstream(root / "Images/bad.png") << "not a png";
    EXPECT_EQ(res.LoadSprite("Images/bad"), nullptr);
    EXPECT_EQ(Warnings("Images/bad"), 1);
}

TEST_F(ResourcesTest, PicturesAreSizedAtOnceAndDecodedWhenWanted) {
    SavePng(root / "Images/wide.png", 40, 3);
    // A picture that starts like a PNG of 5 x 5 pixels and then breaks off.
    {
        std::ifstream good(root / "Images/panel.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        std::ofstream(root / "Images/torn.png", std::ios::binary) << bytes.substr(0, 40);
    }
    std::shared_ptr<Sprite> torn, wide, dropped;
    {
        SdlResources res(root.string());
        res.PreloadPictures();
        wide = res.LoadSprite("Images/wide");
        torn = res.LoadSprite("Images/torn");
        dropped = res.LoadSprite("Images/panel");
        ASSERT_TRUE(wide && torn && dropped);
        EXPECT_EQ(wide->width, 40);
        EXPECT_EQ(wide->height, 3);
        EXPECT_EQ(torn->width, 24) << "the size comes from the header";
        ASSERT_TRUE(wide->Surface());
        EXPECT_EQ(wide->Surface()->w, 40);
        EXPECT_EQ(wide->Surface(), wide->Surface()) << "decoded once";
        dropped.reset();  // never drawn: its pixels go with the decoders
    }
    // The loader is gone; a picture not yet decoded decodes on its own.
    EXPECT_EQ(torn->Surface(), nullptr);
    EXPECT_EQ(torn->Surface(), nullptr);
    EXPECT_EQ(Warnings("Images/torn"), 1) << "one warning, when first drawn";
    EXPECT_TRUE(wide->Surface());
}

// Pictures named in preload.txt decode before anyone asks; the sprite later loaded takes that
// decode; a name with no picture is passed over without a word.
TEST_F(ResourcesTest, PreloadedPicturesAreTheOnesLoadedLater) {
    SavePng(root / "Images/wide.png", 40, 3);
    std::ofstream(root / "Images/preload.txt") << "# first screen\nwide\nnothing\nui/bt_spin\n";
    SdlResources res(root.string());
    res.PreloadPictures();
    auto wide = res.LoadSprite("Images/wide");
    ASSERT_TRUE(wide);
    ASSERT_TRUE(wide->Surface());
    EXPECT_EQ(wide->Surface()->w, 40);
    EXPECT_EQ(wide->Surface()->h, 3);
    EXPECT_EQ(res.LoadSprite("Images/wide"), wide);
    EXPECT_EQ(Warnings("nothing"), 0);
}  // "ui/bt_spin" was decoded for nothing and goes with the loader

namespace {
bool SamePixels(SDL_Surface* a, SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + static_cast<ptrdiff_t>(y) * a->pitch,
                        static_cast<const uint8_t*>(b->pixels) + static_cast<ptrdiff_t>(y) * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return false;
    return true;
}
}  // namespace

// The first screen's pictures come mapped from Images/preload.rgba while their PNG is the one
// they were decoded from; a PNG changed since is decoded as it is now.
TEST_F(ResourcesTest, PicturesDecodedAheadAreUsedWhileTheirPngIsUnchanged) {
    PictureCache::Picture panel, spin;
    panel.name = "panel";
    ASSERT_TRUE(PictureCache::ReadFingerprint((root / "Images/panel.png").string(), panel.png));
    panel.rgba.assign(24 * 12 * 4, 0x11);  // not the PNG's pixels: they show where these came from
    spin.name = "ui/bt_spin";
    ASSERT_TRUE(PictureCache::ReadFingerprint((root / "Images/ui/bt_spin.png").string(), spin.png));
    spin.png.crc ^= 1;  // made from another PNG
    spin.rgba.assign(10 * 20 * 4, 0x22);
    std::string why;
    ASSERT_TRUE(PictureCache::Write((root / "Images/preload.rgba").string(), {panel, spin}, &why)) << why;
    std::ofstream(root / "Images/preload.txt") << "panel\nui/bt_spin\n";

    SdlResources res(root.string());
    res.PreloadPictures();
    auto p = res.LoadSprite("Images/panel");
    auto s = res.LoadSprite("Images/ui/bt_spin");
    ASSERT_TRUE(p && s && p->Surface() && s->Surface());
    EXPECT_EQ(static_cast<const uint8_t*>(p->Surface()->pixels)[0], 0x11);
    EXPECT_TRUE(p->Surface()->flags & SDL_PREALLOC) << "the cache's memory, not a copy";
    EXPECT_TRUE(p->content.known);
    EXPECT_FALSE(p->content.opaque);
    SDL_Surface* fresh = SdlResources::DecodePicture((root / "Images/ui/bt_spin.png").string());
    EXPECT_TRUE(SamePixels(s->Surface(), fresh)) << "a changed PNG is decoded";
    SDL_FreeSurface(fresh);
    EXPECT_EQ(Warnings("preload.rgba"), 0);
}

TEST_F(ResourcesTest, ABrokenCacheIsPassedOverWithOneWarning) {
    std::ofstream(root / "Images/preload.rgba") << "VLMPIX1\ncut short";
    std::ofstream(root / "Images/preload.txt") << "panel\n";
    SdlResources res(root.string());
    res.PreloadPictures();
    auto p = res.LoadSprite("Images/panel");
    ASSERT_TRUE(p && p->Surface());
    SDL_Surface* fresh = SdlResources::DecodePicture((root / "Images/panel.png").string());
    EXPECT_TRUE(SamePixels(p->Surface(), fresh));
    SDL_FreeSurface(fresh);
    EXPECT_EQ(Warnings("preload.rgba"), 1);
}

TEST_F(ResourcesTest, WorksWithoutSlicesFileOrSystem) {
    fs::remove(root / "Images/slices.txt");
    InstallPlatform(nullptr);  // no debug log at all
    SdlResources res(root.string());
    auto panel = res.LoadSprite("Images/panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->border.Any());
    EXPECT_EQ(res.LoadSprite("Images/nothing"), nullptr);
}

TEST(SliceFile, ParsesNamesAndCountsBadLines) {
    std::unordered_map<std::string, SliceBorder> out;
    int bad = SdlResources::ParseSlices("a 1 2 3 4\r\nImages/b.png 0 0 0 0\n# c 1 1 1 1\nd -1 0 0 0\ne 1 2 3 4 5\n", out);
    EXPECT_EQ(bad, 2);  // negative border, one number too many
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out["a"].top, 4);
    EXPECT_EQ(out.count("b"), 1u);
}
