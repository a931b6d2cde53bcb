// The main view's meters as the software renderer draws them: the lit value stands exactly over
// the dim row of eights, at its size and inside the LCD box, for every value a meter shows.
#include "GameFixture.h"
#include "Scripts/Number.h"
#include "SdlTestSupport.h"

using namespace sdltest;

namespace {
constexpr int kW = 640, kH = 120;  // one meter row at the reference scale (1 pixel a unit)

struct Meters : GameFixture {
    SceneObject* background = nullptr;
    Text *credit = nullptr, *win = nullptr, *bet = nullptr;
    std::vector<SceneObject*> ghosts, values, boxes;

    void SetUp() override {
        InitVideo();
        Launch({640, 1136, 0, 0, 640, 1136, 326});
        background = tp->scene.Find("Background");
        ASSERT_NE(background, nullptr);
        // Only the meters, with their row at the centre of a small canvas.
        for (SceneObject* o = background; o; o = o->parent()) {
            const auto& siblings = o->parent() ? o->parent()->children() : tp->scene.roots();
            for (auto& s : siblings)
                if (s.get() != o) s->SetShown(false);
            if (Graphic* g = o->Get<Graphic>()) g->SetColor(Color(0, 0, 0, 0));
        }
        for (auto& c : background->children()) {
            const std::string& n = c->name();
            c->SetShown(n == "Credits" || n == "Winnings" || n == "Bet Line");
        }
        Vec3 row = tp->scene.Find("Credits")->WorldPosition();
        Vec3 p = background->localPosition();
        background->SetLocalPosition(Vec3(p.x, p.y - row.y, p.z));
        credit = tp->scene.Find("Credit Number")->Get<Text>();
        win = tp->scene.Find("Win Number")->Get<Text>();
        bet = tp->scene.Find("Bet Number")->Get<Text>();
        for (const char* n : {"Credit Shadow", "Win Shadow", "Bet Shadow"}) ghosts.push_back(tp->scene.Find(n));
        for (const char* n : {"Credit Number", "Win Number", "Bet Number"}) values.push_back(tp->scene.Find(n));
        for (const char* n : {"Credits", "Winnings", "Bet Line"}) boxes.push_back(tp->scene.Find(n));
        if (game->credit_main) game->credit_main->enabled = false;  // no count-up: the text is set here
    }
    void Show(int64_t c, int64_t w, int b) {
        credit->SetText(Game::FormatN0(c));
        win->SetText(Game::FormatN0(w));
        bet->SetText(std::to_string(b));
    }
    std::vector<uint32_t> Render(OffscreenCanvas& canvas) {
        RenderScene(tp->scene, canvas, kH / 2.0f, {0, 0, 0, 1});
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        canvas.renderer().ReadPixels(px, w, h);
        return px;
    }
    static bool Lit(uint32_t rgba) {
        const auto* b = reinterpret_cast<const uint8_t*>(&rgba);
        return b[0] > 120 && b[1] < 90 && b[2] < 90;  // the red of a lit segment
    }
    static bool Any(uint32_t rgba) {
        const auto* b = reinterpret_cast<const uint8_t*>(&rgba);
        return b[0] + b[1] + b[2] > 30;
    }
};
}  // namespace

// Lit pixels only where the row of eights has segments (two pixels of slack for the outline and
// smoothing), and only inside the boxes' LCD windows, for every value from 0 to the largest shown.
TEST_F(Meters, LitDigitsStandOverTheEightsInsideTheBoxes) {
    OffscreenCanvas canvas(kW, kH);
    ASSERT_TRUE(canvas.ok());
    for (auto* v : values) v->SetShown(false);
    const std::vector<uint32_t> ghost = Render(canvas);
    std::vector<uint8_t> near(ghost.size(), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (Any(ghost[y * kW + x]))
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (y + dy >= 0 && y + dy < kH && x + dx >= 0 && x + dx < kW) near[(y + dy) * kW + x + dx] = 1;
    for (auto* v : values) v->SetShown(true);
    for (auto* g : ghosts) g->SetShown(false);
    for (auto* b : boxes) b->Get<Graphic>()->SetColor(Color(1, 1, 1, 0));
    // The LCD windows: the boxes less their 5-unit rims.
    std::vector<SDL_Rect> windows;
    for (auto* b : boxes) {
        Vec3 c = b->WorldPosition();
        Vec2 s = b->size();
        windows.push_back({static_cast<int>(c.x - s.x / 2 + 5 + kW / 2), static_cast<int>(kH / 2 - (c.y + s.y / 2) + 5),
                           static_cast<int>(s.x - 10), static_cast<int>(s.y - 10)});
    }

    std::vector<int64_t> credits = {0,     7,      10,      99,       100,       999,      1000,
                                    12345, 700000, 1000000, 88888888, 123456789, 999999999};
    for (int64_t k = 1; k <= 999999999; k = k * 10 + 1) credits.push_back(k);
    std::vector<int64_t> wins = {0, 5, 10, 50, 99, 100, 250, 999, 1000, 1111, 2000, 5000, 9999};
    for (size_t i = 0; i < std::max(credits.size(), wins.size()); ++i) {
        const int64_t c = credits[i % credits.size()], w = wins[i % wins.size()];
        const int b = static_cast<int>(i % 9) + 1;
        Show(c, w, b);
        const std::vector<uint32_t> px = Render(canvas);
        int lit = 0, astray = 0, outside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (!Lit(px[y * kW + x])) continue;
                ++lit;
                if (!near[y * kW + x]) ++astray;
                SDL_Point p{x, y};
                bool in = false;
                for (const SDL_Rect& r : windows) in = in || SDL_PointInRect(&p, &r);
                if (!in) ++outside;
            }
        EXPECT_GT(lit, 0) << c;
        EXPECT_EQ(astray, 0) << "credit " << c << ", win " << w << ", bet " << b << ": lit pixels off the eights";
        EXPECT_EQ(outside, 0) << "credit " << c << ", win " << w << ", bet " << b << ": lit pixels outside the boxes";
    }
}

// The row as a player sees it, for a few values, one above the other.
TEST_F(Meters, Golden) {
    const std::vector<std::tuple<int64_t, int64_t, int>> shown = {
        {0, 0, 1}, {7, 5, 5}, {700, 1250, 9}, {12345, 9999, 3}, {999999999, 40, 9}};
    OffscreenCanvas sheet(kW, kH * static_cast<int>(shown.size()));
    OffscreenCanvas canvas(kW, kH);
    ASSERT_TRUE(sheet.ok() && canvas.ok());
    for (size_t i = 0; i < shown.size(); ++i) {
        Show(std::get<0>(shown[i]), std::get<1>(shown[i]), std::get<2>(shown[i]));
        RenderScene(tp->scene, canvas, kH / 2.0f, {0.1f, 0.15f, 0.35f, 1});
        SDL_Rect at{0, kH * static_cast<int>(i), kW, kH};
        SDL_SetSurfaceBlendMode(canvas.surface(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(canvas.surface(), nullptr, sheet.surface(), &at);
    }
    EXPECT_TRUE(MatchesGolden("meters", sheet.renderer()));
}
