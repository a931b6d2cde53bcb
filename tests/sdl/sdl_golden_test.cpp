// Golden pictures of the SDL renderer: software rendering onto a surface, fixed inputs and fonts.
#include "SdlTestSupport.h"

using namespace sdltest;

namespace {
constexpr uint32_t kRed = 0xd03030ff, kGreen = 0x30a040ff, kBlue = 0x3050d0ff;

// 24 x 24, borders of 8: red corners, green edges, blue centre, a white line along the outside.
std::shared_ptr<Sprite> FramePicture() {
    return MakeSprite(
        24, 24,
        [](int x, int y) {
            if (x == 0 || y == 0 || x == 23 || y == 23) return 0xffffffffu;
            bool ex = x < 8 || x >= 16, ey = y < 8 || y >= 16;
            return ex && ey ? kRed : ex || ey ? kGreen : kBlue;
        },
        SliceBorder{8, 8, 8, 8});
}

// 8 x 8 in four squares, yellow at the bottom left.
std::shared_ptr<Sprite> CheckerPicture() {
    return MakeSprite(8, 8, [](int x, int y) { return (x < 4) == (y >= 4) ? 0xf0d020ffu : 0x403020ffu; });
}

// 16 x 16: red grows to the right, green downward; a white pixel at the top left.
std::shared_ptr<Sprite> GradientPicture() {
    return MakeSprite(16, 16, [](int x, int y) {
        if (x < 2 && y < 2) return 0xffffffffu;
        return (uint32_t(x * 16) << 24) | (uint32_t(y * 16) << 16) | 0x80ffu;
    });
}

struct Golden : ::testing::Test {
    void SetUp() override { InitVideo(); }
    Scene scene;
};
}  // namespace

// Simple, sliced (large and narrower than its borders), tiled and a plain dim rect, at 2 pixels
// per canvas unit.
TEST_F(Golden, Images) {
    OffscreenCanvas canvas(240, 240);
    ASSERT_TRUE(canvas.ok());
    auto frame = FramePicture();
    AddImage(scene, nullptr, -25, 30, 60, 40, frame, {1, 1, 1, 1}, Image::Type::Sliced);
    AddImage(scene, nullptr, 40, 30, 10, 40, frame, {1, 1, 1, 1}, Image::Type::Sliced);
    AddImage(scene, nullptr, -25, -30, 50, 36, CheckerPicture(), {1, 1, 1, 1}, Image::Type::Tiled);
    AddImage(scene, nullptr, 35, -30, 30, 40, GradientPicture());
    AddImage(scene, nullptr, 35, -45, 44, 10, nullptr, {0, 0, 0, 0.6f});
    RenderScene(scene, canvas, 60, {0.85f, 0.85f, 0.85f, 1});
    EXPECT_TRUE(MatchesGolden("images", canvas.renderer()));
}

// A mask clips its children, a nested mask clips to both, a hidden mask graphic draws nothing
// itself, and what lies outside the masked object is not clipped.
TEST_F(Golden, MaskClipsChildren) {
    OffscreenCanvas canvas(240, 240);
    Image* panel = AddImage(scene, nullptr, 0, 0, 160, 120, nullptr, {0.3f, 0.3f, 0.35f, 1});
    panel->object()->Add<Mask>();
    SceneObject* p = panel->object();
    AddImage(scene, p, 60, 40, 80, 80, GradientPicture());                                    // cut at the top right
    AddImage(scene, p, 0, -70, 200, 40, CheckerPicture(), {1, 1, 1, 1}, Image::Type::Tiled);  // cut at the bottom
    Image* inner = AddImage(scene, p, -45, 10, 50, 50, nullptr, {1, 1, 1, 1});
    inner->object()->Add<Mask>()->drawsOwnPicture = false;
    AddImage(scene, inner->object(), 0, 0, 20, 120, nullptr, {0.9f, 0.2f, 0.2f, 1});  // a bar cut to 20 x 50
    AddImage(scene, nullptr, 0, 100, 220, 16, nullptr, {0.2f, 0.8f, 0.3f, 1});        // outside: whole
    RenderScene(scene, canvas, 120, {0.1f, 0.1f, 0.1f, 1});
    EXPECT_TRUE(MatchesGolden("mask", canvas.renderer()));
}

// Yellow text with a black outline, centred.
TEST_F(Golden, OutlinedText) {
    auto font = MakeFont("Rambla-Bold");
    SDLTEST_NEED_FONT(font);
    OffscreenCanvas canvas(240, 120);
    AddImage(scene, nullptr, 0, 0, 240, 120, nullptr, {0.15f, 0.2f, 0.5f, 1});
    SceneObject* o = Add(scene, nullptr, 0, 0, 220, 100);
    Text* t = o->Add<Text>();
    t->SetFont(font);
    t->SetText("BIG WIN!");
    t->SetFontSize(40);
    t->SetAlignment(Align::MiddleCenter);
    t->SetColor({1, 0.85f, 0.1f, 1});
    Outline* outline = o->Add<Outline>();
    outline->color = {0, 0, 0, 1};
    outline->offset = {2, -2};
    RenderScene(scene, canvas, 60);
    EXPECT_TRUE(MatchesGolden("text_outline", canvas.renderer()));
}

// Size and colour tags, nested; an unknown tag and a bad colour stay literal.
TEST_F(Golden, RichText) {
    auto font = MakeFont("Rambla-Bold");
    SDLTEST_NEED_FONT(font);
    OffscreenCanvas canvas(320, 140);
    AddImage(scene, nullptr, 0, 0, 320, 140, nullptr, {0.95f, 0.95f, 0.9f, 1});
    Text* t = Add(scene, nullptr, 0, 0, 300, 120)->Add<Text>();
    t->SetFont(font);
    t->SetFontSize(18);
    t->SetText(
        "Won <size=34>500</size> <color=#d02020>credits</color>\n"
        "<color=#2060e0>blue <size=12>small <color=#10a010>green</color></size> blue</color>\n"
        "<b>bold?</b> <color=nope>x</color>");
    RenderScene(scene, canvas, 70);
    EXPECT_TRUE(MatchesGolden("text_rich", canvas.renderer()));
}

// The same text fitted to three boxes (one line, wrapped, tiny), and a short word held to the
// largest size allowed.
TEST_F(Golden, BestFit) {
    auto font = MakeFont("Rambla-Bold");
    SDLTEST_NEED_FONT(font);
    OffscreenCanvas canvas(240, 240);
    struct Box {
        float x, y, w, h;
        std::shared_ptr<Font> font;
        const char* text;
        int max;
    } boxes[] = {{0, 85, 220, 50, font, "JACKPOT 1,000,000", 80},
                 {-50, 5, 120, 90, font, "JACKPOT 1,000,000", 80},
                 {70, 5, 80, 24, font, "JACKPOT 1,000,000", 80},
                 {0, -80, 220, 60, font, "WIN", 30}};
    for (const Box& b : boxes) {
        SceneObject* o = AddImage(scene, nullptr, b.x, b.y, b.w, b.h, nullptr, {0.25f, 0.25f, 0.3f, 1})->object();
        Text* t = Add(scene, o, 0, 0, b.w, b.h)->Add<Text>();
        t->SetFont(b.font);
        t->SetText(b.text);
        t->SetBestFit(true);
        t->SetBestFitMin(6);
        t->SetBestFitMax(b.max);
        t->SetAlignment(Align::MiddleCenter);
        t->SetColor({1, 1, 1, 1});
    }
    RenderScene(scene, canvas, 120);
    EXPECT_TRUE(MatchesGolden("text_bestfit", canvas.renderer()));
}

// Two sprite-swap buttons: the left one shows its normal picture, the right one is held down
// and shows its pressed picture.
TEST_F(Golden, ButtonSpriteSwap) {
    OffscreenCanvas canvas(240, 120);
    auto normal = MakeSprite(32, 16, [](int, int y) { return y < 8 ? 0x60e060ffu : 0x30a030ffu; });
    auto pressed = MakeSprite(32, 16, [](int, int y) { return y < 8 ? 0x205020ffu : 0x103010ffu; });
    Button* buttons[2];
    for (int i = 0; i < 2; ++i) {
        Image* img = AddImage(scene, nullptr, i ? 55 : -55, 0, 96, 48, normal);
        Button* b = img->object()->Add<Button>();
        b->transition = Button::Transition::SpriteSwap;
        b->pictures.pressed = pressed;
        b->face = img;
        buttons[i] = b;
    }
    buttons[1]->OnPress();
    RenderScene(scene, canvas, 60, {0.9f, 0.9f, 0.9f, 1});
    EXPECT_TRUE(MatchesGolden("button_swap", canvas.renderer()));
}
