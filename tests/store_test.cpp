/*
 * Tests the stored settings from the bottom up: the crypto helpers, the SecurityPrefs layer over
 * them, and the SQLite store that keeps values on disk. The fixture installs a platform whose
 * preferences live in memory, so the static SecurityPrefs calls land in a store the test can read
 * and alter directly. The SQLite tests use real files in a temporary directory. They check that
 * writes are readable at once but reach the file only on a flush or on closing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Scripts/SecurityPrefs.h"
#include "TestPlatform.h"
#include "platform/Crypto.h"
#include "platform/sqlite/SqlitePreferenceStore.h"

namespace {
struct StoreFixture : ::testing::Test {
    MemoryPreferenceStore store;
    Platform p;
    // The platform installed before the test. TearDown puts it back so that no pointer to this
    // fixture's p stays in place.
    Platform* prev = nullptr;
    void SetUp() override {
        p.prefs = &store;
        prev = InstallPlatform(&p);
    }
    void TearDown() override { InstallPlatform(prev); }
    // Returns the stored text as it is, without the decoding and checks of the SecurityPrefs
    // getters.
    std::string Raw(const std::string& key) { return store.Get(SecurityPrefs::StoreKey(key)); }
};
}  // namespace

TEST(Crypto, KnownVectors) {
    EXPECT_EQ(crypto::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(crypto::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // RFC 6070, first vector.
    Bytes dk = crypto::Pbkdf2HmacSha1("password", Bytes{'s', 'a', 'l', 't'}, 1, 20);
    EXPECT_EQ(crypto::Base64Encode(dk), "DGDID5YfDnHzqbUkr2ASBi/gN6Y=");  // 0c60c80f961f0e71f3a9b524af6012062fe037a6
    // Strict Base64: padding, alphabet, no white space.
    EXPECT_TRUE(crypto::Base64Decode("YWJj").has_value());
    // Each text breaks the form in its own way: a missing character, padding in the wrong place or
    // too long, white space, or a character outside the alphabet.
    for (const char* bad : {"YWJ", "YW=j", "YWJj\n", "YW Jj", "Y===", "YWJj====", "*WJj"})
        EXPECT_FALSE(crypto::Base64Decode(bad).has_value()) << bad;
    EXPECT_EQ(crypto::Base64Decode("YQ==").value(), (Bytes{'a'}));
    // Malformed UTF-8 turns into replacement characters.
    EXPECT_EQ(crypto::Utf8Sanitize(Bytes{'a', 0xC3, 'b', 0xFF}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(crypto::Utf8Sanitize(Bytes{0xE2, 0x98, 0x85}), "\xE2\x98\x85");
}

TEST_F(StoreFixture, TypedRoundTripsAndDefaults) {
    SecurityPrefs::SetString("name", "héllo ★");
    EXPECT_EQ(SecurityPrefs::GetString("name", "x"), "héllo ★");
    SecurityPrefs::SetString("empty", "");
    // An empty string reads back as the default, although the next check shows that an entry was
    // written for it.
    EXPECT_EQ(SecurityPrefs::GetString("empty", "dflt"), "dflt");
    EXPECT_EQ(Raw("empty").size(), 64u);

    SecurityPrefs::SetLong("big", 5'000'000'000LL);
    // Five billion does not fit in 32 bits, so GetInt gives its default, while GetLong still reads
    // the same entry.
    EXPECT_EQ(SecurityPrefs::GetInt("big", -1), -1);
    EXPECT_EQ(SecurityPrefs::GetLong("big", -1), 5'000'000'000LL);
    SecurityPrefs::SetString("word", "seven");
    EXPECT_EQ(SecurityPrefs::GetInt("word", 7), 7);
    SecurityPrefs::SetInt("neg", -42);
    EXPECT_EQ(SecurityPrefs::GetInt("neg", 0), -42);
    SecurityPrefs::SetFloat("f", 1.25f);
    EXPECT_FLOAT_EQ(SecurityPrefs::GetFloat("f", 0), 1.25f);
    EXPECT_EQ(SecurityPrefs::GetInt("missing", 9), 9);
}

TEST(SecurityPrefsParse, IntegerTexts) {
    // Spaces around the number and a leading sign are allowed. Separators, inner spaces, hex and
    // values one past the range are not.
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"42", true, 42},
                 {"  -7 ", true, -7},
                 {"+3", true, 3},
                 {"2147483647", true, INT32_MAX},
                 {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0},
                 {"1,000", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"12a", false, 0},
                 {"1 2", false, 0},
                 {"0x10", false, 0}};
    for (auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(SecurityPrefs::ParseInt32(c.text, v), c.ok) << c.text;
        // The output is compared only after a success; nothing is expected of it when parsing
        // fails.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int64_t l = 0;
    // The lowest 64-bit value is accepted, and one more than the highest is refused instead of
    // wrapping round.
    EXPECT_TRUE(SecurityPrefs::ParseInt64("-9223372036854775808", l));
    EXPECT_EQ(l, INT64_MIN);
    EXPECT_FALSE(SecurityPrefs::ParseInt64("9223372036854775808", l));
}

TEST_F(StoreFixture, TamperedCopiedAndDeletedEntries) {
    SecurityPrefs::SetInt("Credit", 700);
    const std::string raw = Raw("Credit");
    // Same key and value always give the same store value.
    SecurityPrefs::SetInt("Credit", 700);
    EXPECT_EQ(Raw("Credit"), raw);
    // Any changed character reads as absent, and the entry stays as it was.
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string t = raw;
        // Swapping 'A' for 'B' and anything else for 'A' makes sure the character really changes.
        t[i] = t[i] == 'A' ? 'B' : 'A';
        store.Set(SecurityPrefs::StoreKey("Credit"), t);
        EXPECT_EQ(SecurityPrefs::GetInt("Credit", -1), -1) << "position " << i;
        EXPECT_EQ(Raw("Credit"), t);
    }
    // The digest does not cover the key: a copied value reads under the other key.
    store.Set(SecurityPrefs::StoreKey("Bet"), raw);
    EXPECT_EQ(SecurityPrefs::GetInt("Bet", 0), 700);
    SecurityPrefs::DeleteKey("Bet");
    EXPECT_EQ(SecurityPrefs::GetInt("Bet", 9), 9);
    // Written straight to the store, past SecurityPrefs. DeleteAll must remove this entry too, not
    // only its own keys.
    store.Set("foreign", "zzz");
    SecurityPrefs::DeleteAll();
    EXPECT_TRUE(store.Entries().empty());
}

TEST_F(StoreFixture, DerivationRunsOnce) {
    SecurityPrefs::MakeHash("x");
    SecurityPrefs::SetInt("a", 1);
    SecurityPrefs::GetInt("a", 0);
    SecurityPrefs::StoreKey("b");
    // Four different calls, one derivation: the derived result is kept and shared between them.
    EXPECT_EQ(SecurityPrefs::DerivationCount(), 1);
}

namespace {
// Gives a path with no database behind it. The process id keeps parallel runs apart, and the -wal
// and -shm files go too, since SQLite could otherwise pick up an old log. Within one process each
// test needs its own name.
std::string TempDb(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("velmora_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    return path.string();
}
}  // namespace

TEST(SqliteStore, PendingWritesAreReadAndCommittedTogether) {
    std::string path = TempDb("pending.db");
    {
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.problem().empty()) << s.problem();
        s.Set("a", "1");
        s.Set("b", "2");
        EXPECT_EQ(s.Get("a"), "1");  // before the commit
        s.Delete("b");
        // A pending delete also hides the value at once; an empty string stands for a missing key.
        EXPECT_EQ(s.Get("b"), "");
        s.Flush();
        s.Set("c", "3");
        SqlitePreferenceStore other(path);  // a second reader sees only committed frames
        EXPECT_EQ(other.Get("a"), "1");
        EXPECT_EQ(other.Get("c"), "");
    }
    SqlitePreferenceStore again(path);  // closing commits what was pending
    EXPECT_EQ(again.Get("c"), "3");
    again.DeleteAll();
    // Read before the flush, so the pending DeleteAll must already hide the committed value.
    EXPECT_EQ(again.Get("a"), "");
    again.Flush();
    EXPECT_TRUE(again.Entries().empty());
}

// A first launch makes no file until there is something to commit; reads meanwhile are empty.
TEST(SqliteStore, AFirstLaunchMakesTheFileAtItsFirstCommit) {
    const std::string path = TempDb("first.db");
    {
        SqlitePreferenceStore s(path);
        // The store counts as open and free of problems even though no file exists yet.
        EXPECT_TRUE(s.open());
        EXPECT_TRUE(s.problem().empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(s.Get("Credit"), "");
        s.Flush();  // nothing to commit
        EXPECT_FALSE(std::filesystem::exists(path));
        s.Set("Credit", "700");
        EXPECT_EQ(s.Get("Credit"), "700");
        s.Flush();
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(s.HasPending());
    }
    SqlitePreferenceStore again(path);
    EXPECT_EQ(again.Get("Credit"), "700");
}

TEST(SqliteStore, UnopenableFileKeepsWorkingInMemory) {
    // The directory does not exist, so SQLite cannot create the file there. The store reports a
    // problem but must keep the value through a flush.
    SqlitePreferenceStore s("/nonexistent-dir/x/prefs.db");
    EXPECT_FALSE(s.problem().empty());
    s.Set("k", "v");
    s.Flush();
    EXPECT_EQ(s.Get("k"), "v");
}

TEST(SqliteStore, KilledProcessKeepsLastCommittedFrame) {
    std::string path = TempDb("kill.db");
    // The child uses the pipe to tell the parent that frame 50 has been committed.
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        SqlitePreferenceStore s(path);
        // The loop has no end, so the child never returns into the test runner; only the kill
        // stops it.
        for (int frame = 1;; ++frame) {
            // Five keys per frame, all carrying the frame number.
            for (const char* k : {"Credit", "WinAll", "Bet", "SpinCount", "Reel"}) s.Set(k, std::to_string(frame));
            s.Flush();
            // Sent after the flush, so the byte proves that frame 50 is in the file. The odd cast
            // quiets the warning about an unused result.
            if (frame == 50) (void)!write(pipefd[1], "x", 1);
            // Next frame's writes, not yet committed when the kill comes.
            s.Set("Credit", "torn");
        }
    }
    // With its own write end closed, the parent's read returns 0 instead of hanging if the child
    // dies early.
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    // SIGKILL cannot be caught, so the child's store is never closed and its pending write never
    // committed.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, and its file locks with it, before the database is
    // opened again.
    waitpid(child, &status, 0);
    close(pipefd[0]);
    SqlitePreferenceStore s(path);
    ASSERT_TRUE(s.problem().empty());
    std::string first = s.Get("Credit");
    EXPECT_NE(first, "torn");
    int frame = std::stoi(first);
    // The child may have committed more frames before the kill, so 50 is only the least it can be.
    EXPECT_GE(frame, 50);
    // The keys of a frame are committed together, so all five must carry the same number: if
    // Credit says 57, the others must say 57 too.
    for (const char* k : {"WinAll", "Bet", "SpinCount", "Reel"}) EXPECT_EQ(s.Get(k), first) << k;
}
