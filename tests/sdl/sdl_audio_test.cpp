// Sound through SDL_mixer on the dummy audio driver.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SdlTestSupport.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/sdl/SdlAudio.h"

namespace {
// A mono 16-bit WAV of a tone.
std::string WriteTone(const std::string& name, float seconds) {
    // The process id keeps test processes running side by side from writing or deleting each
    // other's file.
    std::string file = ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".wav";
    // One 16-bit sample per frame: 3 seconds give n = 66150 and bytes = 132300.
    const uint32_t rate = 22050, n = static_cast<uint32_t>(rate * seconds), bytes = n * 2;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Both helpers write the host's own byte order, which is what RIFF wants on a little-endian
    // machine.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    // The RIFF size counts all that follows it: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data header, then the samples.
    std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    std::fwrite("data", 1, 4, f), u32(bytes);
    for (uint32_t i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
    std::fclose(f);
    return file;
}

struct AudioTest : ::testing::Test {
    void SetUp() override {
        // The last argument 0 leaves a driver already set in the environment in place.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform.system = &system;
        // The platform that was installed is kept so that TearDown can put it back before this one
        // is destroyed.
        previous = InstallPlatform(&platform);
        clip.path = "Sounds/tone";
        clip.file = WriteTone("velmora_tone", 3);
    }
    void TearDown() override {
        InstallPlatform(previous);
        std::remove(clip.file.c_str());
    }
    // Declared before the platform that points to it, so it is destroyed after it.
    System system;
    Platform platform;
    Platform* previous = nullptr;
    Sound clip;
};
}  // namespace

TEST_F(AudioTest, PlaysStopsAndKnowsItsVoices) {
    SdlAudio audio;
    if (!audio.available()) GTEST_SKIP() << "no audio driver";
    int a = audio.Play(clip, 0.5f, false);
    ASSERT_GE(a, 0);
    EXPECT_TRUE(audio.IsPlaying(a));
    int b = audio.Play(clip, 1, true);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio.decodedCount(), 1u);  // decoded once
    audio.Stop(a);
    EXPECT_FALSE(audio.IsPlaying(a));
    EXPECT_TRUE(audio.IsPlaying(b));
    // The stopped voice's channel plays something new: the old id still names nothing.
    int c = audio.Play(clip, 1, false);
    ASSERT_GE(c, 0);
    EXPECT_NE(c, a);
    EXPECT_FALSE(audio.IsPlaying(a));
    // Stopping a stale id must do nothing, even if its old channel now carries c.
    audio.Stop(a);
    EXPECT_TRUE(audio.IsPlaying(c));
    audio.SetVolume(c, 0.25f);
    audio.PauseAll(true);
    EXPECT_TRUE(audio.IsPlaying(b));  // paused, not finished
    audio.PauseAll(false);
    audio.Stop(b);
    audio.Stop(c);
    EXPECT_FALSE(audio.IsPlaying(b));
    EXPECT_FALSE(audio.IsPlaying(-1));
}

TEST_F(AudioTest, AClipThatCannotBeDecodedPlaysNothing) {
    SdlAudio audio;
    if (!audio.available()) GTEST_SKIP() << "no audio driver";
    Sound bad{"Sounds/missing", "/nonexistent/missing.wav", 7};
    EXPECT_EQ(audio.Play(bad, 1, false), -1);
    // The second try fails the same way but must not log again, hence the single warning counted
    // below.
    EXPECT_EQ(audio.Play(bad, 1, false), -1);
    int warnings = 0;
    for (const auto& l : system.log) warnings += l.find("missing.wav") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(AudioTest, WithoutADeviceEverythingIsQuiet) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    // SetUp has already set the variable, so this call has to overwrite it.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // The inner scope destroys the audio object before the driver setting is restored.
        SdlAudio audio;
        EXPECT_FALSE(audio.available());
        EXPECT_EQ(audio.Play(clip, 1, true), -1);
        audio.Stop(0);
        audio.SetVolume(0, 1);
        audio.PauseAll(true);
        EXPECT_FALSE(audio.IsPlaying(0));
    }
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioTest, TheDeviceOpensWhenFirstWantedNotWhenMade) {
    SdlAudio audio;
    // In a shared process this also needs every earlier SdlAudio to have shut the subsystem down
    // when destroyed.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // the first frame does not wait for it
    audio.PauseAll(true);                        // remembered for when it opens
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const int voice = audio.Play(clip, 1, false);
    // Asked only after Play, so this query cannot be what opened the device.
    if (!audio.available()) GTEST_SKIP() << "no audio driver";
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ASSERT_GE(voice, 0);
    EXPECT_TRUE(audio.IsPlaying(voice));  // paused, not finished
}
