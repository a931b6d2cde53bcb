// Pictures decoded and re-encoded away from the frame loop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
    for (const std::string& bytes : {std::string("not a picture"), Asset("bt_blue").substr(0, 200)}) {
        picture::Job job(bytes, "", picture::Recode::Png);
        ASSERT_TRUE(WaitDone(job));
        EXPECT_FALSE(job.sprite());
        EXPECT_FALSE(job.why().empty());
        EXPECT_TRUE(job.encoded().empty());
    }
    {
        // Dropped before anyone looked: its thread is waited for and it counts no more.
        picture::Job job(Asset("bt_blue"), "", picture::Recode::Jpeg);
    }
    EXPECT_EQ(picture::Job::Running(), 0);
}
