// The local notification service: its schedule file, deliveries, time zones.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell/SettingsFile.h"
#include "platform/Clock.h"
#include "platform/sim/LocalNotifications.h"

namespace {
// The process id in the name keeps two test runs at the same time apart. Within one run the same
// name gives the same directory, wiped first, so each test needs a name of its own.
std::string FreshDir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "velmora_notify_" + name + "_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so callers notice it only through what they then expect to find in the text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The result of FromCivil is dereferenced unchecked, so the arguments must be a date and time that
// exist. The time zone tests also use it to hold a local reading, which is then no UTC time at
// all.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *DateTime::FromCivil(y, mo, d, h, mi, s);
}
// The text is derived from the title and the icons are fixed, so a test can tell entries apart by
// title alone.
Notification Note(const std::string& title, DateTime fire) {
    return {title, "text of " + title, "icon_0", "icon_1", fire};
}

// Records the ids handed to the poster, in order, and answers true for each. The returned function
// holds a pointer to this object, so a Posted must stay where it is and outlive the service using
// it. That is why the tests declare it before the service.
struct Posted {
    std::vector<int32_t> ids;
    LocalNotifications::Poster poster() {
        return [this](const ScheduleEntry& e, const NotificationChannel*) {
            ids.push_back(e.id);
            return true;
        };
    }
};
}  // namespace

TEST(ScheduleFile, RoundTripKeepsTextsExactly) {
    Schedule s;
    s.channels.push_back({"default_channel", "Default Channel", "Generic notifications"});
    // Samples that would break a line of tab-separated fields if written raw: a tab would split a
    // field and a newline would end the entry. The backslash followed by a plain t turns into a
    // tab on reading unless the backslash itself was escaped on writing.
    const char* texts[] = {"We hope your Christmas🎁 be lucky with 🔆VELMORA! ", "tab\there", "line\nbreak\r",
                           "back\\slash \\t not a tab", ""};
    int32_t id = 1;
    for (const char* t : texts) {
        ScheduleEntry e;
        e.id = id++;
        e.channel = "default_channel";
        // The quarter second makes the fire time comparison below cover fractions too, not just
        // whole seconds.
        e.n = Note(t, Utc(2027, 1, 1, 12).AddSeconds(0.25));
        // Note puts "text of " in front, so the text is set again to carry the bare sample like
        // the title.
        e.n.text = t;
        s.entries.push_back(e);
    }
    // Status and posted flag are separate facts: entry 2 is delivered and posted, entry 3 is
    // delivered with its flag left alone. A format that derived one from the other would fail the
    // comparison below.
    s.entries[1].state = ScheduleEntry::State::Delivered;
    s.entries[1].posted = true;
    s.entries[2].state = ScheduleEntry::State::Delivered;
    // Starting at -1 shows that the parser sets the count itself, even when it skipped nothing.
    int skipped = -1;
    Schedule back = ParseSchedule(FormatSchedule(s), &skipped);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(back.entries.size(), s.entries.size());
    for (size_t i = 0; i < s.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].n.title, s.entries[i].n.title);
        EXPECT_EQ(back.entries[i].n.text, s.entries[i].n.text);
        EXPECT_EQ(back.entries[i].n.fireTime, s.entries[i].n.fireTime);
        EXPECT_EQ(back.entries[i].state, s.entries[i].state);
        EXPECT_EQ(back.entries[i].posted, s.entries[i].posted);
    }
    ASSERT_EQ(back.channels.size(), 1u);
    EXPECT_EQ(back.channels[0].description, "Generic notifications");
}

TEST(ScheduleFile, LinesThatDoNotReadAreLeftOut) {
    const std::string head = "velmora-notifications 1\n";
    // The reference entry. Its tab-separated fields are the kind, id, status, posted flag, UTC
    // fire time, channel, two icons and two texts. Each bad line below departs from this shape in
    // one way or is no entry at all.
    const std::string good = "notification\t7\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX\n";
    // The first member names the defect and is printed on failure. Some limits behind the rows:
    // 99999999999 does not fit the 32-bit id, month 13 does not exist, and f0 9f 94 is a four-byte
    // UTF-8 character lacking its last byte. The binary row passes its length because a plain C
    // string would end at the first zero byte.
    struct Case {
        const char* why;
        std::string line;
    } cases[] = {
        {"id not a number", "notification\tx7\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX"},
        {"id out of range", "notification\t99999999999\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX"},
        {"repeated id", good.substr(0, good.size() - 1)},
        {"unknown status", "notification\t8\tshown\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX"},
        {"posted flag", "notification\t8\tpending\t2\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX"},
        {"bad time", "notification\t8\tpending\t0\t2027-13-01T12:00:00Z\tc\ti0\ti1\tT\tX"},
        {"missing field", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT"},
        {"extra field", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX\tY"},
        {"bad escape", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\\q\tX"},
        {"dangling escape", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\tX\\"},
        {"not UTF-8", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\t\xff\xfe\tX"},
        {"cut emoji", "notification\t8\tpending\t0\t2027-01-01T12:00:00Z\tc\ti0\ti1\tT\t\xf0\x9f\x94"},
        {"unknown kind", "reminder\t8"},
        {"channel importance", "channel\tc\tname\tloud\tdesc"},
        {"binary", std::string("\0\0\x01", 3)},
    };
    // Each bad line follows a good one, so a pass needs two things: the bad line is counted
    // exactly once, and entry 7 before it survives. For the repeated id this means one entry 7
    // remains, not two.
    for (auto& c : cases) {
        int skipped = 0;
        Schedule s = ParseSchedule(head + good + c.line + "\n", &skipped);
        EXPECT_EQ(skipped, 1) << c.why;
        ASSERT_EQ(s.entries.size(), 1u) << c.why;
        EXPECT_EQ(s.entries[0].id, 7) << c.why;
    }
    int skipped = 0;
    // Without the expected first line nothing after it is trusted either: the foreign heading and
    // the well-formed entry are both counted, which makes 2.
    EXPECT_TRUE(ParseSchedule("some other file\n" + good, &skipped).entries.empty());
    EXPECT_EQ(skipped, 2);
    EXPECT_TRUE(ParseSchedule("", &skipped).entries.empty());
    EXPECT_EQ(skipped, 0);
    // The last line may lack its newline.
    EXPECT_EQ(ParseSchedule(head + good.substr(0, good.size() - 1), &skipped).entries.size(), 1u);
}

// Takes id 5 through its whole life: unknown, sent, sent again, updated, cancelled. The clock
// stands at 1 March 09:00, ahead of each fire time, so nothing may be posted on the way.
TEST(LocalNotifications, SendUpdateStatusCancel) {
    std::string dir = FreshDir("ops");
    ManualClock clock(Utc(2027, 3, 1, 9));
    Posted posted;
    LocalNotifications svc(dir, &clock, posted.poster());
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(5), NotificationStatus::Unknown);
    svc.SendNotification(Note("a", Utc(2027, 3, 2)), "default_channel", 5);
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(5), NotificationStatus::Scheduled);
    svc.SendNotification(Note("b", Utc(2027, 3, 3)), "default_channel", 5);  // replaces, never piles up
    svc.UpdateScheduledNotification(5, Note("c", Utc(2027, 3, 4)), "default_channel");
    // Two sends and an update under one id must leave a single entry with the values of the last
    // call. The id is the key, not the title or the time.
    Schedule s = svc.Read();
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].n.title, "c");
    EXPECT_EQ(s.entries[0].n.fireTime, Utc(2027, 3, 4));
    svc.CancelNotification(5);
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(5), NotificationStatus::Unknown);
    svc.CancelNotification(5);  // nothing to cancel: nothing happens
    EXPECT_TRUE(posted.ids.empty());
    EXPECT_EQ(svc.CreatePermissionRequest()->GetStatus(), NotificationPermissionRequest::Status::Authorized);
}

TEST(LocalNotifications, DueEntriesAreDeliveredAndPostedOnce) {
    std::string dir = FreshDir("due");
    ManualClock clock(Utc(2027, 3, 1, 9));
    Posted posted;
    {
        // The inner block ends this service before the next one opens the same directory, as a
        // restart would. The clock and the record of posts live outside it, so they carry over.
        LocalNotifications svc(dir, &clock, posted.poster());
        svc.SendNotification(Note("soon", Utc(2027, 3, 1, 10)), "default_channel", 1);
        svc.SendNotification(Note("later", Utc(2027, 3, 5)), "default_channel", 2);
        svc.Pump();
        EXPECT_TRUE(posted.ids.empty());
        clock.ShiftWall(3600);  // exactly the fire time
        // The clock moved from 09:00 to exactly 10:00, so an entry is due at its fire time and not
        // only after it. The second pump must find it already delivered and add no second post.
        svc.Pump();
        svc.Pump();
        EXPECT_EQ(posted.ids, std::vector<int32_t>{1});
        EXPECT_EQ(svc.CheckScheduledNotificationStatus(1), NotificationStatus::Delivered);
        EXPECT_EQ(svc.CheckScheduledNotificationStatus(2), NotificationStatus::Scheduled);
    }
    // A restart knows what was delivered and posts nothing again (six hours after the second's
    // fire time, well within a day of it).
    clock.ShiftWall(86400 * 3 + 20 * 3600);
    // The wall clock is now 06:00 on 5 March: 10:00 on the 1st plus 3 days and 20 hours. This
    // service knows entry 1 only from the schedule file.
    LocalNotifications again(dir, &clock, posted.poster());
    EXPECT_EQ(again.CheckScheduledNotificationStatus(1), NotificationStatus::Delivered);
    // The status check itself delivers what fell due meanwhile.
    EXPECT_EQ(again.CheckScheduledNotificationStatus(2), NotificationStatus::Delivered);
    // Both services report to the same record, so a restart that forgot the first delivery would
    // show up here as another 1.
    EXPECT_EQ(posted.ids, (std::vector<int32_t>{1, 2}));
    again.Pump();
    EXPECT_EQ(posted.ids, (std::vector<int32_t>{1, 2}));
}

// After an absence (nothing ran: no game, no --notify-due), what fell due more than a day ago is
// recorded delivered without being posted; the rest is posted as usual, in one go.
TEST(LocalNotifications, LongOverdueIsRecordedWithoutPosting) {
    std::string dir = FreshDir("stale");
    const DateTime back = Utc(2027, 3, 1, 9);
    // Rows 3 and 4 pin the limit: 86400 seconds overdue is still posted, 86401 is not.
    struct Case {
        int32_t id;
        double overdue;  // seconds past its fire time when the service next runs
        bool posted;
    } cases[] = {
        {1, 60, true},     {2, 23 * 3600, true},   {3, 86400, true},
        {4, 86401, false}, {5, 30 * 86400, false}, {6, 365 * 86400.0, false},
    };
    {
        // The entries are handed over 400 days before the return, when even the one that will be
        // 365 days overdue is still ahead. Handing them over at the return would test something
        // else, since an entry that arrives past its time is not posted at all.
        ManualClock clock(back.AddSeconds(-400 * 86400.0));
        LocalNotifications svc(dir, &clock, [](const ScheduleEntry&, const NotificationChannel*) { return true; });
        for (const Case& c : cases)
            svc.SendNotification(Note("n", back.AddSeconds(-c.overdue)), "default_channel", c.id);
        // Due a minute after the return, so it must stay pending while the others are settled.
        svc.SendNotification(Note("ahead", back.AddSeconds(60)), "default_channel", 9);
    }
    ManualClock clock(back);
    Posted posted;
    LocalNotifications svc(dir, &clock, posted.poster());
    // The count is of posts, not of entries settled: six entries become delivered here, but only
    // the three at most a day overdue are posted.
    EXPECT_EQ(svc.DeliverDue(back), 3);
    EXPECT_EQ(posted.ids, (std::vector<int32_t>{1, 2, 3}));
    const Schedule s = svc.Read();
    for (const Case& c : cases) {
        ASSERT_TRUE(s.Find(c.id));
        EXPECT_EQ(s.Find(c.id)->state, ScheduleEntry::State::Delivered) << c.id;
        // Status alone cannot tell a posted entry from one that was too old. The posted flag keeps
        // that difference in the schedule.
        EXPECT_EQ(s.Find(c.id)->posted, c.posted) << c.id;
    }
    EXPECT_EQ(s.Find(9)->state, ScheduleEntry::State::Pending);
    EXPECT_EQ(svc.DeliverDue(back), 0);  // recorded once: nothing again
    std::filesystem::remove_all(dir);
}

TEST(LocalNotifications, HandedOverLateIsDeliveredWithoutPosting) {
    std::string dir = FreshDir("late");
    ManualClock clock(Utc(2027, 12, 25, 21));
    Posted posted;
    LocalNotifications svc(dir, &clock, posted.poster());
    // Six hours late when it is handed over. An entry accepted in time would still be posted after
    // such a delay, as the day of grace in the previous test shows; one that arrives already past
    // its time is only recorded.
    svc.SendNotification(Note("greeting", Utc(2027, 12, 25, 15)), "default_channel", 1007);
    svc.Pump();
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(1007), NotificationStatus::Delivered);
    EXPECT_TRUE(posted.ids.empty());
    EXPECT_FALSE(svc.Read().entries[0].posted);
}

TEST(LocalNotifications, TwoProcessesNeverUndoEachOther) {
    // The game and a --notify-due run share the file: each change starts from the other's.
    std::string dir = FreshDir("two");
    ManualClock clock(Utc(2027, 3, 1, 9));
    // Separate records show which of the two services did the posting.
    Posted a, b;
    LocalNotifications game(dir, &clock, a.poster());
    LocalNotifications timer(dir, &clock, b.poster());
    game.SendNotification(Note("one", Utc(2027, 3, 1, 10)), "default_channel", 1);
    // The two services share only the directory, so entry 1 has to be flushed before the other one
    // can find it.
    game.Flush();  // the end of the game's frame
    clock.ShiftWall(7200);
    // It is now 11:00, an hour past the fire time, so the other service posts entry 1 and records
    // that.
    EXPECT_EQ(timer.DeliverDue(clock.UtcNow()), 1);
    // The critical step: the game last saw entry 1 as pending. If this send wrote back that old
    // view, the delivery would be undone and the pump on the next line would post entry 1 a second
    // time.
    game.SendNotification(Note("two", Utc(2027, 3, 9)), "default_channel", 2);
    game.Pump();
    EXPECT_TRUE(a.ids.empty());  // already posted by the other one
    Schedule s = timer.Read();
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].state, ScheduleEntry::State::Delivered);
    EXPECT_EQ(s.entries[1].state, ScheduleEntry::State::Pending);
}

TEST(LocalNotifications, UnreadableFileIsKeptAsideAndTheRestUsed) {
    std::string dir = FreshDir("bad");
    {
        std::ofstream out(dir + "/notifications.txt", std::ios::binary);
        out << "velmora-notifications 1\n"
               "notification\t201\tpending\t0\t2027-03-04T10:00:00Z\tdefault_channel\ticon_0\ticon_1\tT\tX\n"
               "notification\t202\tpend";  // cut short by hand
    }
    ManualClock clock(Utc(2027, 3, 1, 9));
    Posted posted;
    LocalNotifications svc(dir, &clock, posted.poster());
    // Damage is reported but does not stop the service: the intact entry 201 is still scheduled
    // and the cut one is simply unknown.
    EXPECT_FALSE(svc.error().empty());
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(201), NotificationStatus::Scheduled);
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(202), NotificationStatus::Unknown);
    // The copy set aside must hold the cut line as it was, so nothing written by hand is lost when
    // the schedule itself is cleaned up.
    EXPECT_NE(ReadFile(dir + "/notifications.txt.bad").find("\t202\tpend"), std::string::npos);
    int skipped = -1;
    // The main file must now read without a skipped line, otherwise the same damage would be met
    // again at the next start.
    EXPECT_EQ(ParseSchedule(ReadFile(dir + "/notifications.txt"), &skipped).entries.size(), 1u);
    EXPECT_EQ(skipped, 0);
}

TEST(LocalNotifications, UnwritableDirectoryStillAnswers) {
    // Root writes anywhere: a directory that does not exist stands in for an unwritable one.
    std::string dir = FreshDir("ro") + "/gone";
    ManualClock clock(Utc(2027, 3, 1, 9));
    Posted posted;
    LocalNotifications svc(dir, &clock, posted.poster());
    svc.SendNotification(Note("a", Utc(2027, 3, 1, 10)), "default_channel", 1);
    // The failure to write shows in error(), while the entry goes on in memory: its status is
    // still answered and it is posted when its time comes.
    EXPECT_FALSE(svc.error().empty());
    EXPECT_EQ(svc.CheckScheduledNotificationStatus(1), NotificationStatus::Scheduled);
    clock.ShiftWall(3600);
    svc.Pump();
    EXPECT_EQ(posted.ids, std::vector<int32_t>{1});
}

// A child process rewrites the schedule without pause until it is killed at an arbitrary moment.
// Whatever the moment, the file must hold one complete set of 21 readable entries, which an
// overwrite in place could not promise.
TEST(LocalNotifications, KilledProcessNeverLeavesAnUnreadableSchedule) {
    std::string dir = FreshDir("kill");
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    // The child never leaves its loop, so it cannot run on into the rest of the tests. It has no
    // poster and needs none: its entries fire in April and its clock stands at 1 March.
    if (child == 0) {
        close(pipefd[0]);
        ManualClock clock(Utc(2027, 3, 1, 9));
        LocalNotifications svc(dir, &clock, {});
        for (int round = 1;; ++round) {
            // The whole set of a pause, every entry carrying the round.
            for (int32_t id = 1; id <= 21; ++id)
                svc.SendNotification(Note("round " + std::to_string(round) + " 🔆", Utc(2027, 4, 1)), "default_channel",
                                     id);
            svc.Flush();  // what a frame of the game does
            // One byte, sent once, tells the parent that 20 full rounds have been flushed, so a
            // complete file exists before the kill.
            if (round == 20) (void)!write(pipefd[1], "x", 1);
        }
    }
    // With the parent's own write end closed, the read below returns 0 if the child dies early,
    // instead of waiting forever.
    close(pipefd[1]);
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    // Lets the child go on for about 20 ms, so that the kill falls somewhere inside its endless
    // rewriting rather than right after the signal byte.
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child and makes sure it has ended before the file is read.
    waitpid(child, &status, 0);
    close(pipefd[0]);
    int skipped = -1;
    Schedule s = ParseSchedule(ReadFile(dir + "/notifications.txt"), &skipped);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(s.entries.size(), 21u);
    // Only the fixed start of the title is compared, because the round reached at the kill differs
    // from run to run.
    for (auto& e : s.entries) EXPECT_EQ(e.n.title.substr(0, 6), "round ");
}

TEST(TimeZone, NamesAreDatabaseNamesOnly) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"Europe/Berlin", true},
                 {"America/New_York", true},
                 {"UTC", true},
                 {"Asia/Kolkata", true},
                 {"", false},
                 {"/etc/passwd", false},
                 {"../../etc/passwd", false},
                 {"Europe/../../../etc/passwd", false},
                 {"Europe/Nowhere", false},
                 {"Europe//Berlin", false},
                 {"Europe/Berlin;rm", false},
                 {"-x", false}};
    for (auto& c : cases) {
        std::string why;
        EXPECT_EQ(TimeZone::Named(c.name, &why) != nullptr, c.ok) << c.name;
        // The reason must be filled on refusal and left untouched on success, so it also works as
        // a check of its own.
        EXPECT_EQ(why.empty(), c.ok) << c.name;
    }
}

// A zone database holding something other than zone files: refused at once with what it is,
// never waited on (a FIFO without a writer would hold the start forever).
TEST(TimeZone, DatabaseEntriesThatAreNotZoneFilesAreRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = ::testing::TempDir() + "velmora_tzdir_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir / "Test" / "Folder");
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would hang the test
    // here rather than fail it.
    ASSERT_EQ(mkfifo((dir / "Test" / "Fifo").c_str(), 0644), 0);
    std::ofstream(dir / "Test" / "Text") << "not a zone";
    // Needs the system's zone database at this path. The copy is the one genuine zone file in the
    // directory, and the link beside it shows that a symbolic link to such a file is accepted.
    fs::copy_file("/usr/share/zoneinfo/Europe/Berlin", dir / "Test" / "Zone");
    fs::create_symlink("Zone", dir / "Test" / "Link");
    const char* was = std::getenv("TZDIR");
    // Copied before setenv runs, since the pointer from getenv need not stay valid once the
    // variable changes.
    const std::string saved = was ? was : "";
    setenv("TZDIR", dir.c_str(), 1);
    struct Case {
        const char* name;
        bool ok;
        const char* said;
    } cases[] = {{"Test/Fifo", false, "is a FIFO"},
                 {"Test/Folder", false, "is a directory"},
                 {"Test/Text", false, "unknown time zone 'Test/Text'"},
                 {"Test/Zone", true, ""},
                 {"Test/Link", true, ""}};
    for (auto& c : cases) {
        std::string why;
        // Expectations rather than assertions in this loop: an early return would leave TZDIR
        // pointing at the test directory for the tests that follow.
        EXPECT_EQ(TimeZone::Named(c.name, &why) != nullptr, c.ok) << c.name;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": " << why;
    }
    // A variable that was not set is removed again, not set to nothing, which is a different
    // state.
    if (was) setenv("TZDIR", saved.c_str(), 1);
    else unsetenv("TZDIR");
    fs::remove_all(dir);
}

TEST(TimeZone, LocalReadingsAroundDaylightSavingChanges) {
    auto berlin = TimeZone::Named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    // Offsets are seconds to add to UTC: one hour in winter, two in summer.
    EXPECT_EQ(berlin->OffsetAt(Utc(2027, 1, 10, 12)), 3600);
    EXPECT_EQ(berlin->OffsetAt(Utc(2027, 7, 10, 12)), 7200);
    // Ordinary readings.
    EXPECT_EQ(berlin->ToUtc(Utc(2027, 7, 4, 12)), Utc(2027, 7, 4, 10));
    EXPECT_EQ(berlin->ToUtc(Utc(2027, 12, 25, 15)), Utc(2027, 12, 25, 14));
    // 2027-03-28 02:30 does not exist there: read with the winter offset, it is 03:30 summer time.
    EXPECT_EQ(berlin->ToUtc(Utc(2027, 3, 28, 2, 30)), Utc(2027, 3, 28, 1, 30));
    // 2027-10-31 02:30 happens twice: the earlier one.
    EXPECT_EQ(berlin->ToUtc(Utc(2027, 10, 31, 2, 30)), Utc(2027, 10, 31, 0, 30));
    EXPECT_EQ(LocalIso8601(Utc(2027, 7, 4, 10), *berlin), "2027-07-04T12:00:00+02:00");
    // The fraction is dropped, not rounded: 11:00:00.9 UTC gives 12:00:00 and not 12:00:01.
    EXPECT_EQ(LocalIso8601(Utc(2027, 1, 1, 11).AddSeconds(0.9), *berlin), "2027-01-01T12:00:00+01:00");
    auto kolkata = TimeZone::Named("Asia/Kolkata");
    ASSERT_TRUE(kolkata);
    // Offsets need not be whole hours: 06:30 plus 5:30 gives 12:00.
    EXPECT_EQ(LocalIso8601(Utc(2027, 1, 1, 6, 30), *kolkata), "2027-01-01T12:00:00+05:30");
    auto ny = TimeZone::Named("America/New_York");
    ASSERT_TRUE(ny);
    EXPECT_EQ(LocalIso8601(Utc(2027, 1, 1, 17), *ny), "2027-01-01T12:00:00-05:00");
    // A named zone leaves the process's own zone as it was.
    ManualClock clock(Utc(2027, 7, 1, 12), berlin);
    // The clock was given Berlin's zone, so noon UTC in July reads 14:00, whatever zone the
    // process runs in.
    EXPECT_EQ(clock.LocalNow(), Utc(2027, 7, 1, 14));
    EXPECT_EQ(SystemClock().Zone().OffsetAt(Utc(2027, 7, 1, 12)), TimeZone::Process()->OffsetAt(Utc(2027, 7, 1, 12)));
}

TEST(ScheduleListing, JsonCarriesTheKeysWithLocalTimes) {
    Schedule s;
    // The status is left at its default, which the listing must show as pending.
    ScheduleEntry e;
    e.id = 1007;
    e.channel = "default_channel";
    e.n = {"Merry Christmas🎄!!", "We hope your Christmas🎁 be lucky with 🔆VELMORA! ", "icon_0", "icon_1",
           Utc(2027, 12, 25, 14)};
    s.entries.push_back(e);
    auto berlin = TimeZone::Named("Europe/Berlin");
    EXPECT_EQ(ListSchedule(s, *berlin, true),
              "[\n  {\"id\": 1007, \"status\": \"pending\", \"fireTime\": \"2027-12-25T15:00:00+01:00\", "
              "\"title\": \"Merry Christmas🎄!!\", \"text\": \"We hope your Christmas🎁 be lucky with 🔆VELMORA! \", "
              "\"channel\": \"default_channel\", \"smallIcon\": \"icon_0\", \"largeIcon\": \"icon_1\"}\n]\n");
    EXPECT_EQ(ListSchedule(Schedule{}, *berlin, true), "[]\n");
}

TEST(NotificationOptions, ToolsAreForTheCommandLineOnly) {
    // A settings file that turned every start into a listing would keep the game from starting.
    std::string dir = FreshDir("conf");
    for (const char* line : {"notifications", "notify-due = true", "json"}) {
        // The temporary stream truncates the file and closes it at the end of this statement, so
        // the read below sees just this one line.
        std::ofstream(dir + "/velmora.conf") << line << "\n";
        std::vector<settings_file::Entry> entries;
        std::string error;
        EXPECT_FALSE(settings_file::Read(dir + "/velmora.conf", entries, error)) << line;
        EXPECT_NE(error.find("is not a setting"), std::string::npos) << error;
    }
    // The counterpart: a real setting in the same file is accepted, so the refusals above come
    // from the names and not from the file.
    std::ofstream(dir + "/velmora.conf") << "tz = Europe/Berlin\n";
    std::vector<settings_file::Entry> entries;
    std::string error;
    EXPECT_TRUE(settings_file::Read(dir + "/velmora.conf", entries, error)) << error;
}
