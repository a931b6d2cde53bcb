// Pictures decoded and re-encoded away from the frame loop.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <SDL.h>
#include <unistd.h>

#include "TestPlatform.h"
#include "platform/Files.h"
#include "platform/Picture.h"

namespace {
std::string Asset(const std::string& name) {
    std::string bytes;
    files::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/assets/Images/" + name + ".png", bytes, 1 << 24);
    return bytes;
}
// A picture made in code: each pixel's RGBA from `at`, as PNG or JPEG bytes.
template <class At>
std::string Made(int w, int h, bool png, At at) {
    auto s = std::make_shared<Sprite>();
    s->width = w;
    s->height = h;
    s->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> c = at(x, y);
            std::memcpy(static_cast<uint8_t*>(s->surface->pixels) + y * s->surface->pitch + x * 4, c.data(), 4);
        }
    std::string out;
    EXPECT_TRUE(png ? picture::EncodePng(*s, out) : picture::EncodeJpeg(*s, 90, out));
    return out;
}
std::array<uint8_t, 4> Pixel(const Sprite& s, int x, int y) {
    std::array<uint8_t, 4> c{};
    std::memcpy(c.data(), static_cast<const uint8_t*>(s.surface->pixels) + y * s.surface->pitch + x * 4, 4);
    return c;
}
bool WaitDone(const picture::Job& job) {
    for (int i = 0; i < 5000 && !job.done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return job.done();
}
}  // namespace

TEST(PictureJob, OnAThreadTheResultsMatchADecodeInPlace) {
    TestPlatform tp;
    tp.p.pictureThreads = true;
    const std::string png = Asset("bt_blue");
    std::string why;
    auto direct = picture::Decode(png, why);
    ASSERT_TRUE(direct) << why;
    struct Case {
        picture::Recode recode;
        picture::Format format;
    } cases[] = {{picture::Recode::None, picture::Format::Unknown},
                 {picture::Recode::Png, picture::Format::Png},
                 {picture::Recode::Jpeg, picture::Format::Jpeg}};
    for (const Case& c : cases) {
        picture::Job job(png, "cache/x.png", c.recode);
        EXPECT_GE(picture::Job::Running(), 1);
        ASSERT_TRUE(WaitDone(job));
        EXPECT_EQ(picture::Job::Running(), 0);  // picked up once done() was seen
        ASSERT_TRUE(job.sprite()) << job.why();
        EXPECT_EQ(job.sprite()->width, direct->width);
        EXPECT_EQ(job.sprite()->height, direct->height);
        EXPECT_EQ(job.sprite()->path, "cache/x.png");
        int w = 0, h = 0;
        EXPECT_EQ(picture::Peek(job.encoded(), w, h), c.format);
        if (c.format != picture::Format::Unknown) {
            EXPECT_EQ(w, direct->width);
        }
    }
}

// The cache file is written by the job itself, its folder made; a place that cannot hold it
// leaves the picture shown and says why.
TEST(PictureJob, WritesTheCacheFileOnItsThread) {
    TestPlatform tp;
    tp.p.pictureThreads = true;
    const std::string dir = ::testing::TempDir() + "velmora_picture_job_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(files::EnsureDir(dir));
    ASSERT_TRUE(files::WriteFileReplace(dir + "/file", "x"));
    struct Case {
        std::string file;
        bool cached;
    } cases[] = {{dir + "/new/x.png", true}, {dir + "/file/x.png", false}};
    for (const Case& c : cases) {
        picture::Job job(Asset("bt_blue"), "", picture::Recode::Png, 75, c.file);
        ASSERT_TRUE(WaitDone(job));
        ASSERT_TRUE(job.sprite()) << job.why();
        EXPECT_EQ(job.cached(), c.cached) << c.file << ": " << job.cacheWhy();
        std::string written;
        EXPECT_EQ(files::ReadFile(c.file, written, 1 << 24), c.cached) << c.file;
        if (c.cached) {
            EXPECT_EQ(written, job.encoded());
        } else {
            EXPECT_FALSE(job.cacheWhy().empty());
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(PictureJob, RefusedPicturesAndJobsEndedEarly) {
    TestPlatform tp;
    tp.p.pictureThreads = true;
    std::string damaged = Asset("bt_blue");
    damaged[damaged.size() / 2] ^= 0x55;  // a broken check sum in the middle of its pixels
    for (const std::string& bytes : {std::string("not a picture"), Asset("bt_blue").substr(0, 200), damaged}) {
        for (picture::Fit fit : {picture::Fit{}, picture::Fit{8, 8}}) {
            picture::Job job(bytes, "", picture::Recode::Png, 75, "", fit);
            ASSERT_TRUE(WaitDone(job));
            EXPECT_FALSE(job.sprite());
            EXPECT_FALSE(job.why().empty());
            EXPECT_TRUE(job.encoded().empty());
        }
    }
    {
        // Dropped before anyone looked: its thread is waited for and it counts no more.
        picture::Job job(Asset("bt_blue"), "", picture::Recode::Jpeg);
    }
    EXPECT_EQ(picture::Job::Running(), 0);
}

TEST(PictureFit, ABiggerPictureIsDecodedToTheLargestOfItsShapeThatFits) {
    struct Case {
        int w, h;
        picture::Fit fit;
        int ow, oh;
    } cases[] = {
        {4096, 4096, {581, 800}, 581, 581},                                    // square into a tall box: its width
        {4096, 2048, {581, 800}, 581, 291}, {400, 300, {581, 800}, 400, 300},  // smaller than the box: as it is
        {581, 900, {581, 800}, 516, 800},                                      // too tall only
        {4096, 1, {581, 800}, 581, 1},                                         // never below a pixel
        {4096, 4096, {}, 4096, 4096},                                          // no box
    };
    for (const Case& c : cases) {
        int ow = 0, oh = 0;
        picture::FitSize(c.w, c.h, c.fit, ow, oh);
        EXPECT_EQ(ow, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(oh, c.oh) << c.w << "x" << c.h;
    }
}

// Averaged down as it is read: each pixel the mean of the block it covers, colours weighted by
// alpha, so a transparent pixel's colour does not bleed into its neighbours.
TEST(PictureFit, EachPixelIsTheMeanOfTheAreaItCovers) {
    const auto blocks = [](int x, int y) -> std::array<uint8_t, 4> {
        const int bx = x / 8, by = y / 8;
        if (bx == 1 && by == 1)
            return x % 2 ? std::array<uint8_t, 4>{0, 0, 255, 255} : std::array<uint8_t, 4>{255, 0, 0, 0};
        return {uint8_t(bx * 30), uint8_t(by * 40), uint8_t(x % 2 ? 100 : 200), 255};
    };
    std::string why;
    auto s = picture::Decode(Made(64, 48, true, blocks), why, "", {8, 6});
    ASSERT_TRUE(s) << why;
    ASSERT_EQ(s->width, 8);
    ASSERT_EQ(s->height, 6);
    EXPECT_EQ(Pixel(*s, 3, 2), (std::array<uint8_t, 4>{90, 80, 150, 255}));
    EXPECT_EQ(Pixel(*s, 7, 5), (std::array<uint8_t, 4>{210, 200, 150, 255}));
    EXPECT_EQ(Pixel(*s, 1, 1), (std::array<uint8_t, 4>{0, 0, 255, 128}));  // no red from the clear half
    // Not a whole number of pixels to one: the edges' pixels shared between their two.
    auto third = picture::Decode(Made(9, 3, true,
                                      [](int x, int) -> std::array<uint8_t, 4> {
                                          return {uint8_t(x == 4 ? 255 : 0), 0, 0, 255};
                                      }),
                                 why, "", {2, 1});
    ASSERT_TRUE(third) << why;
    ASSERT_EQ(third->width, 2);
    EXPECT_EQ(Pixel(*third, 0, 0)[0], 28);  // half of the middle pixel over 4.5
    EXPECT_EQ(Pixel(*third, 1, 0)[0], 28);
}

// The cache file is the picture re-encoded at its own size, as it is when it is shown whole:
// the same bytes whether or not it is shown smaller.
TEST(PictureFit, TheReencodedFileKeepsThePicturesOwnSize) {
    TestPlatform tp;
    tp.p.pictureThreads = true;
    const auto noise = [](int x, int y) -> std::array<uint8_t, 4> {
        return {uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t(y * 3), uint8_t(x % 5 ? 255 : 90)};
    };
    for (bool png : {true, false}) {
        const std::string bytes = Made(300, 200, png, noise);
        std::string why;
        auto whole = picture::Decode(bytes, why);
        ASSERT_TRUE(whole) << why;
        for (picture::Recode recode : {picture::Recode::Png, picture::Recode::Jpeg}) {
            SCOPED_TRACE(std::string(png ? "PNG" : "JPEG") + (recode == picture::Recode::Png ? " to PNG" : " to JPEG"));
            std::string before;
            ASSERT_TRUE(recode == picture::Recode::Png ? picture::EncodePng(*whole, before)
                                                       : picture::EncodeJpeg(*whole, 75, before));
            picture::Job job(bytes, "", recode, 75, "", {60, 100});
            ASSERT_TRUE(WaitDone(job));
            ASSERT_TRUE(job.sprite()) << job.why();
            EXPECT_EQ(job.sprite()->width, 60);
            EXPECT_EQ(job.sprite()->height, 40);
            EXPECT_TRUE(job.encoded() == before) << "the re-encoded file differs";
        }
    }
}
