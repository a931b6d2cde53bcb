// Loading pictures, fonts and sounds from an assets folder.
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SdlTestSupport.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/SdlResources.h"

using namespace sdltest;
namespace fs = std::filesystem;

namespace {
// A scratch assets folder with two pictures, a slices file with good and bad lines, a font and a
// sound, and a platform whose debug log the test reads.
struct ResourcesTest : ::testing::Test {
    void SetUp() override {
        // The process id and the test name are both in the folder name, so tests running side by
        // side in separate processes never share a folder.
        root = fs::temp_directory_path() / ("velmora_res_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that stopped before TearDown could leave files behind under the same name, so the
        // folder is emptied before it is filled.
        fs::remove_all(root);
        fs::create_directories(root / "Images/ui");
        fs::create_directories(root / "Fonts");
        fs::create_directories(root / "Sounds");
        SavePng(root / "Images/panel.png", 24, 12);
        SavePng(root / "Images/ui/bt_spin.png", 10, 20);
        // The numbers follow the order in the heading line: left, bottom, right, top. Names are
        // relative to Images and carry no extension. The blank line and both kinds of comment are
        // legal. The last two lines are the bad ones: one has two numbers instead of four, the
        // other has a letter where a number belongs.
        std::ofstream(root / "Images/slices.txt") << "# name left bottom right top\n"
                                                     "panel 8 4 8 4\n"
                                                     "\n"
                                                     "ui/bt_spin 1 2 3 4.5   # trailing comment\n"
                                                     "broken 1 2\n"
                                                     "alsobroken 1 2 x 4\n";
        // Neither this nor the sound below holds real data, so tests may check the paths the
        // loader reports but cannot open a face or play a clip from them.
        std::ofstream(root / "Fonts/Rambla-Bold.ttf") << "not really a font";
        std::ofstream(root / "Sounds/win.wav") << "RIFF";
        platform.system = &system;
        // The installed platform is a member of this fixture, so the pointer is good only until
        // the fixture is destroyed. The one it replaces is kept for TearDown.
        previous = InstallPlatform(&platform);
    }
    void TearDown() override {
        // This must happen while the fixture's members still exist, or the global pointer would
        // outlive the platform. It also undoes a test that installed a null platform itself.
        InstallPlatform(previous);
        fs::remove_all(root);
    }
    static void SavePng(const fs::path& file, int w, int h) {
        // A checkerboard of RGBA values with red in the top byte. Where x + y is odd the pixel is
        // opaque red; where it is even it is blue at alpha 0x80. Pixel (0, 0) is therefore the
        // bytes 0, 0, 255, 128.
        auto s = MakeSprite(w, h, [](int x, int y) { return (x + y) % 2 ? 0xff0000ffu : 0x0000ff80u; });
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(IMG_SavePNG(s->surface, file.c_str()), 0);
    }
    int Warnings(const std::string& containing) const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so this accepts just
        // the lines that begin with "W ". Each match adds one to the count.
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
    // RGBA32 means red, green, blue, alpha in memory order on every machine, which is what lets
    // the bytes below be read one by one.
    EXPECT_EQ(panel->Surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    const auto* px = static_cast<const uint8_t*>(panel->Surface()->pixels);
    // This is pixel (0, 0) of the checkerboard. Blue is still 255 beside an alpha of 128, so the
    // colour has not been multiplied by its alpha.
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(panel->border.left, 8);
    EXPECT_EQ(panel->border.bottom, 4);
    EXPECT_EQ(button->border.right, 3);
    EXPECT_EQ(button->border.top, 4.5f);
    EXPECT_EQ(Warnings("slices.txt"), 1);  // two bad lines, one warning
}

TEST_F(ResourcesTest, FontsAndSoundsNameTheirFiles) {
    // The root ends in a slash here and has none in the other tests. The paths below are compared
    // as whole strings, so a doubled slash would fail them.
    SdlResources res(root.string() + "/");
    auto font = res.LoadFont("Fonts/Rambla-Bold");
    auto clip = res.LoadClip("Sounds/win");
    ASSERT_TRUE(font && clip);
    EXPECT_EQ(font->path, (root / "Fonts/Rambla-Bold.ttf").string());
    // A clip keeps both the name it was asked for and the file on disk, while a font's path is the
    // file itself, extension included.
    EXPECT_EQ(clip->path, "Sounds/win");
    EXPECT_EQ(clip->file, (root / "Sounds/win.wav").string());
    EXPECT_EQ(res.LoadFont("Fonts/Rambla-Bold"), font);
    EXPECT_EQ(res.LoadClip("Sounds/win"), clip);
    // The slices file has bad lines, yet nothing is logged: neither making the loader nor loading
    // fonts and clips reports them.
    EXPECT_TRUE(system.log.empty());
}

TEST_F(ResourcesTest, MissingPathsGiveNullAndOneWarningEach) {
    SdlResources res(root.string());
    // Each path is asked for three times but may warn once, so a failed load has to be remembered
    // just as a good one is.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(res.LoadSprite("Images/nothing"), nullptr);
        EXPECT_EQ(res.LoadFont("Fonts/nothing"), nullptr);
        EXPECT_EQ(res.LoadClip("Sounds/nothing"), nullptr);
    }
    EXPECT_EQ(Warnings("Images/nothing"), 1);
    EXPECT_EQ(Warnings("Fonts/nothing"), 1);
    EXPECT_EQ(Warnings("Sounds/nothing"), 1);
    // A file that exists but is no PNG ends the same way as a missing one. The name has not been
    // requested before, so no remembered failure hides the attempt.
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
        // Forty bytes hold the 8-byte signature and the 25-byte header chunk, then stop 7 bytes
        // into what follows. The panel's 24 x 12 can be read, its pixels cannot. The temporary
        // stream closes at the end of the statement, so the file is complete before the loader
        // sees it.
        std::ofstream(root / "Images/torn.png", std::ios::binary) << bytes.substr(0, 40);
    }
    // Declared outside the inner scope so that the sprites outlive the loader.
    std::shared_ptr<Sprite> torn, wide, dropped;
    {
        SdlResources res(root.string());
        res.StartDecoding();
        wide = res.LoadSprite("Images/wide");
        torn = res.LoadSprite("Images/torn");
        dropped = res.LoadSprite("Images/panel");
        // The torn picture loads too, because damage after the header shows only when its surface
        // is asked for.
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
    // Asking again must not log again: the failure is kept with the sprite, and the count below
    // stays at one.
    EXPECT_EQ(torn->Surface(), nullptr);
    EXPECT_EQ(Warnings("Images/torn"), 1) << "one warning, when first drawn";
    // Pixels decoded while the loader existed remain available after it is gone.
    EXPECT_TRUE(wide->Surface());
}

// The size a picture is known by before it decodes: a PNG's header, or nothing.
TEST_F(ResourcesTest, PngSizeComesFromTheHeaderOfAPngOnly) {
    std::ifstream good(root / "Images/panel.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    auto withSize = [&](uint32_t w, uint32_t h) {
        // A PNG stores its width in bytes 16 to 19 and its height in bytes 20 to 23, highest byte
        // first. A height of 1 << 16 becomes 0, 1, 0, 0. Stopping at 24 bytes leaves out the
        // header's checksum, so these cases depend on the size fields alone.
        std::string b = png.substr(0, 24);
        for (int i = 0; i < 4; ++i) {
            b[16 + i] = static_cast<char>(w >> (24 - 8 * i));
            b[20 + i] = static_cast<char>(h >> (24 - 8 * i));
        }
        return b;
    };
    // The cut case lacks just the last byte of the height. The GIF case swaps the first six
    // signature bytes for six others, so a valid size still stands at its usual offset and only
    // the signature can refuse it. A side of 32768 is accepted and one of 65536 is not.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int w, h;
    } cases[] = {
        {"whole", png, true, 24, 12},
        {"header only", png.substr(0, 24), true, 24, 12},
        {"cut in its header", png.substr(0, 23), false, 0, 0},
        {"no signature", "GIF89a" + png.substr(6), false, 0, 0},
        {"no width", withSize(0, 12), false, 0, 0},
        {"too tall", withSize(24, 1u << 16), false, 0, 0},
        {"largest side", withSize(1u << 15, 1), true, 1 << 15, 1},
    };
    for (const Case& c : cases) {
        const fs::path file = root / "Images/sized.png";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        int w = 0, h = 0;
        EXPECT_EQ(SdlResources::PngSize(file.string(), w, h), c.ok) << c.name;
        // The size is compared only on success; nothing here relies on what a failed call leaves
        // in w and h.
        if (c.ok) {
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.name;
        }
    }
    int w = 0, h = 0;
    EXPECT_FALSE(SdlResources::PngSize((root / "Images").string(), w, h)) << "a folder";
    EXPECT_FALSE(SdlResources::PngSize((root / "Images/none.png").string(), w, h)) << "no file";
}

TEST_F(ResourcesTest, WorksWithoutSlicesFileOrSystem) {
    fs::remove(root / "Images/slices.txt");
    // The missing picture below then has nowhere to send its warning, and the load must still
    // return null quietly. TearDown puts the earlier platform back.
    InstallPlatform(nullptr);  // no debug log at all
    SdlResources res(root.string());
    auto panel = res.LoadSprite("Images/panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->border.Any());
    EXPECT_EQ(res.LoadSprite("Images/nothing"), nullptr);
}

TEST(SliceFile, ParsesNamesAndCountsBadLines) {
    std::unordered_map<std::string, SliceBorder> out;
    // The first line ends in a carriage return, which must not spoil its last number. The second
    // is stored as plain "b", without its folder and extension.
    int bad = SdlResources::ParseSlices("a 1 2 3 4\r\nImages/b.png 0 0 0 0\n# c 1 1 1 1\nd -1 0 0 0\ne 1 2 3 4 5\n",
                                        out);
    EXPECT_EQ(bad, 2);  // negative border, one number too many
    // Bad lines add no entry. The size is asserted before the lookup below because out["a"] would
    // itself insert a missing key.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out["a"].top, 4);
    EXPECT_EQ(out.count("b"), 1u);
}

// The speaker switch off is the same gold speaker on the same lapis face as on, struck through in
// gold: nothing of the close button's red face.
TEST(GameArt, TheMutedSpeakerIsAStruckSpeakerNotACloseButton) {
    SdlResources res(std::string(VELMORA_SOURCE_DIR) + "/assets");
    auto on = res.LoadSprite("Images/bt_sound_on"), off = res.LoadSprite("Images/bt_sound_off"),
         close = res.LoadSprite("Images/bt_close");
    // The pointers are tested before their surfaces, so a picture that failed to load ends the
    // test instead of being dereferenced.
    ASSERT_TRUE(on && off && close && on->Surface() && off->Surface() && close->Surface());
    struct Rgb {
        int r, g, b;
    };
    auto at = [](const Sprite& s, int x, int y) {
        const SDL_Surface* f = s.Surface();
        // Rows are stepped by pitch, since a surface may pad them beyond width times 4. Nothing
        // checks the bounds, so x and y must lie inside the picture.
        const auto* p = static_cast<const uint8_t*>(f->pixels) + y * f->pitch + x * 4;
        return Rgb{p[0], p[1], p[2]};
    };
    // The face below the speaker, clear of every drawing on it.
    for (auto [x, y] : {std::pair{32, 49}, std::pair{24, 46}}) {
        const Rgb a = at(*off, x, y), b = at(*on, x, y), c = at(*close, x, y);
        // The limit is on the three channel differences added together: 2 in each channel passes,
        // 3 in each does not.
        EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 6) << x << "," << y;
        EXPECT_GT(a.b, a.r) << "a lapis face";
        EXPECT_GT(c.r, c.b) << "the close button's is red";
    }
    // Above the speaker, where only the stroke through it runs: gold there, the face on the other.
    const Rgb stroke = at(*off, 22, 23), face = at(*on, 22, 23);
    EXPECT_GT(stroke.r, 150);
    // Brightness in red alone would also accept white; the gap to blue rules that out.
    EXPECT_GT(stroke.r, stroke.b + 60) << "gold";
    EXPECT_GT(face.b, face.r);
}
