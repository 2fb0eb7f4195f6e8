/*
 * Writes small level files, loads them with Level_laden and compares the global game state
 * (Objekte, shot list, rockets, weapon mode, level name and number) and the log text with what the
 * file should give. The first tests cover well-formed files, the middle ones files that are
 * missing, broken, out of range or too large. The last ones drive Level1_Taste and Level_wechseln,
 * which open their files by relative name, so those tests call In_Ordner_wechseln first. Because
 * the state is global, loops over cases that rely on starting values call
 * Spielzustand_zuruecksetzen before each load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "spielzustand.h"
#include "tests/support/time_limit.h"

namespace {

// Frames a creation block in the log. Each block has it at both ends, so two blocks in a row show
// it twice between them.
const char* const kTrenner = "-------------------------------\n";

// Position and speed come in as text, so a test controls their exact spelling ("1e1,0,-3", "inf").
// Datensatz(2, "-2.5,0,-10", 10, "0.05") gives "2\n-2.5,0,-10\n10\n0.05\n\n"; the blank line at
// the end is only white space to the loader.
std::string Datensatz(int kind, const std::string& pos, int health, const std::string& speed) {
    return std::to_string(kind) + "\n" + pos + "\n" + std::to_string(health) + "\n" + speed +
           "\n\n";
}

// Player, hunter and medipack in the usual one-item-a-line layout.
const std::string kDreiObjekte = "3,5,1\n0\n\n" + Datensatz(1, "0,0,5", 100, "0") +
                                 Datensatz(2, "-2.5,0,-10", 10, "0.05") +
                                 Datensatz(6, "1e1,0,-3", 150, "-0.05");

// Holds what kDreiObjekte must load as, so that other spellings of the same level can be checked
// against it. The header 3,5,1 stands for three records, 5 rockets and weapon mode 1. The floats
// are compared exactly, because the loader must give the same nearest float as the compiler does
// for the literal.
void Erwarte_drei_Objekte() {
    EXPECT_EQ(Objekte[0].kind, player);
    EXPECT_EQ(Objekte[0].pos.z, 5.0f);
    EXPECT_EQ(Objekte[0].health, 100);
    EXPECT_EQ(Objekte[1].kind, hunter);
    EXPECT_EQ(Objekte[1].pos.x, -2.5f);
    EXPECT_EQ(Objekte[1].pos.z, -10.0f);
    EXPECT_EQ(Objekte[1].speed, 0.05f);
    EXPECT_EQ(Objekte[1].tex_row, 1);
    EXPECT_EQ(Objekte[2].kind, medipack);
    EXPECT_EQ(Objekte[2].pos.x, 10.0f);
    EXPECT_EQ(Objekte[2].health, 150);
    EXPECT_EQ(Objekte[2].speed, -0.05f);
    EXPECT_EQ(Objekte[2].tex_row, 6);
    // The slots after the last record must be free, so a load that left older objects in the table
    // fails here too.
    for (int i = 3; i < kObjektAnzahl; ++i) EXPECT_EQ(Objekte[i].kind, kind_free) << i;
    EXPECT_EQ(raketen, 5);
    EXPECT_EQ(weapon_mode, 1);
}

using LevelTest = SpielTest;

TEST_F(LevelTest, LoadsHeaderAndRecordsAndLogsEachCreation) {
    // Makes slot 1 dirty before the load; the check for 0 below then shows that placing a record
    // resets the timer.
    Objekte[1].timer = 77;
    const std::string pfad = Datei("level1.txt", kDreiObjekte);
    ASSERT_EQ(Level_laden(pfad.c_str()), 1);

    Erwarte_drei_Objekte();
    EXPECT_EQ(Objekte[1].timer, 0);
    EXPECT_EQ(Objekte[1].vel.x, 0.0f);
    EXPECT_STREQ(level_name, pfad.c_str());
    EXPECT_EQ(level_nr, -1);  // loading leaves the level number alone

    // Builds one creation block: ort is the kind and the position, werte the health and three
    // velocity parts, all reals with six decimals. The velocity is 0 even for the hunter, whose
    // speed is 0.05.
    const auto block = [](const char* ort, const char* werte) {
        return std::string(kTrenner) + "Objekt erstellt\n" + ort + "\n" + werte + "\n" + kTrenner;
    };
    // Compares the whole log, so the blocks must come in file order, the closing line last, and
    // nothing may stand between them.
    EXPECT_EQ(Log(), block("1:0.000000,0.000000,5.000000", "100:0.000000,0.000000,0.000000") +
                         block("2:-2.500000,0.000000,-10.000000", "10:0.000000,0.000000,0.000000") +
                         block("6:10.000000,0.000000,-3.000000", "150:0.000000,0.000000,0.000000") +
                         "Level geladen\n");
}

TEST_F(LevelTest, WhiteSpaceAndNumberFormsLoadAlike) {
    // Spells the three objects of kDreiObjekte in other ways, for example -25e-1 for -2.5 and 5e-2
    // for 0.05. The second header value is -7 in the last layout and 0 in the others: it has to be
    // a whole number, but changes nothing that is checked here.
    const std::vector<std::string> layouts = {
        // everything on one line
        "3,5,1 0 1 0,0,5 100 0 2 -2.5,0,-10 10 0.05 6 1e1,0,-3 150 -0.05",
        // Windows line ends, tabs, blank lines, blanks after commas
        "3,5,1\r\n0\r\n\r\n1\r\n0,\t0,\r\n5\r\n100\r\n0\r\n\r\n\n\n2\r\n-2.5, 0, -10\r\n10\r\n"
        "0.05\r\n\r\n   6\t\n1e1,0,-3\n150\n-0.05",
        // signs, exponents, bare fractions
        "+3,+5,+1\n-7\n+1\n0.,0.0e0,+5\n+100\n0\n2\n-25e-1,.0,-1E+1\n10\n5e-2\n6\n10.0,0,-3\n150\n-"
        ".05\n",
    };
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        // Without the reset, objects and header values from the layout before could satisfy the
        // checks even if this one loaded nothing.
        Spielzustand_zuruecksetzen();
        ASSERT_EQ(Level_laden(Datei("l.txt", layout).c_str()), 1);
        Erwarte_drei_Objekte();
    }
}

TEST_F(LevelTest, CountZeroEmptiesTableAndShotsGoOnEveryLoad) {
    Laserschuss_erzeugen({0, 0, 0}, {0, 0, -0.1f}, 10, 0, 0);
    Laserschuss_erzeugen({0, 0, 0}, {0, 0, -0.1f}, 100, 0, 1);
    ASSERT_EQ(shot_count, 2);
    // One particle is made before the load, so the count of 1 afterwards shows that the load
    // clears shots but not particles.
    Partikel_erzeugen({0, 0, 0}, {0, 0, 0}, 10);

    ASSERT_EQ(Level_laden(Datei("leer.txt", "0,2,2\n0\n").c_str()), 1);
    for (const Objekt& o : Objekte) EXPECT_EQ(o.kind, kind_free);
    EXPECT_EQ(shot_list, nullptr);
    EXPECT_EQ(shot_count, 0);
    EXPECT_EQ(Aktive_Partikel(), 1);  // particles fly on
    // No records means no creation blocks: the closing line is all that is logged.
    EXPECT_EQ(Log(), "Level geladen\n");
}

TEST_F(LevelTest, BossRecordSetsBossSlot) {
    std::string text = "5,3,2\n0\n\n" + Datensatz(1, "0,0,5", 100, "0");
    for (int i = 0; i < 2; ++i) text += Datensatz(3, "0,0,-12", 10, "0.02");
    text += Datensatz(5, "-3,0,-14", 500, "0.03") + Datensatz(7, "4,0,-13", 10, "0.04");
    ASSERT_EQ(Level_laden(Datei("boss.txt", text).c_str()), 1);
    // Slots follow record order from 0: the player takes 0, the two records of kind 3 take 1 and
    // 2, so the boss lands in 3 and the gunner in 4.
    EXPECT_EQ(boss_slot, 3);
    EXPECT_EQ(Objekte[3].size_x, 6.0f);
    EXPECT_EQ(Objekte[4].kind, gunner);
}

// Every record the count announces is read; those that find the table full
// are dropped without a word, and garbage among them is reported.
TEST_F(LevelTest, RecordsBeyondTheFiftiethAreReadAndDropped) {
    // The count promises 60 records for a table that 50 fill.
    std::string text = "60,3,2\n0\n\n";
    for (int i = 0; i < 50; ++i)
        text += Datensatz(2, std::to_string(i % 20 - 10) + ",0,-12", 10, "0.02");
    const std::string voll = text;
    // The surplus records have another kind than the first 50, so one that overwrote a slot would
    // show up as something other than a hunter.
    for (int i = 0; i < 10; ++i) text += Datensatz(3, "0,0,-12", 10, "0.02");
    ASSERT_EQ(Level_laden(Datei("voll.txt", text).c_str()), 1);
    for (const Objekt& o : Objekte) EXPECT_EQ(o.kind, hunter);
    EXPECT_EQ(Log().find("unlesbar"), std::string::npos);

    Log_leeren();
    // The header still says 60, so after the 50 good records the loader looks for a 51st and meets
    // text where its kind should be. That is reported although the table is already full.
    const std::string pfad = Datei("voll.txt", voll + "kaputt");
    ASSERT_EQ(Level_laden(pfad.c_str()), 1);
    for (const Objekt& o : Objekte) EXPECT_EQ(o.kind, hunter);
    EXPECT_NE(Log().find("Level " + pfad + ": Objekt 51 unlesbar (Art) \n"), std::string::npos);
}

// A record of kind 0 takes no slot but still logs its creation block, so the
// record after the fiftieth takes the slot it left free.
TEST_F(LevelTest, KindZeroRecordLeavesItsSlotToARecordBeyondTheFiftieth) {
    std::string text = "51,3,2\n0\n\n" + Datensatz(1, "0,0,5", 100, "0");
    // Of 51 records the one at i == 20 has kind 0, which leaves 50 real objects. They fill the
    // table exactly, but only if the kind 0 record uses up no slot.
    for (int i = 1; i < 51; ++i)
        text += i == 20 ? Datensatz(0, "0,0,0", 1, "0") : Datensatz(2, "0,0,-12", 10, "0.02");
    ASSERT_EQ(Level_laden(Datei("null.txt", text).c_str()), 1);
    int belegt = 0;
    for (const Objekt& o : Objekte) belegt += o.kind != kind_free;
    EXPECT_EQ(belegt, 50);
    EXPECT_EQ(Objekte[0].kind, player);
    const std::string log = Log();
    size_t bloecke = 0;
    for (size_t at = log.find("Objekt erstellt\n"); at != std::string::npos;
         at = log.find("Objekt erstellt\n", at + 1))
        ++bloecke;
    // One block per record, including the one of kind 0: 51 blocks for 50 occupied slots.
    EXPECT_EQ(bloecke, 51u);
    EXPECT_EQ(log.find("unlesbar"), std::string::npos);
}

// Numbers of any length are read, as long as they are numbers and fit the
// file's bound.
TEST_F(LevelTest, LongNumbersAreRead) {
    const std::string nullen(5000, '0');
    // Each number is stretched by 5000 zeros without changing its value. The z position is the
    // hardest: 1 followed by 5000 zeros, times ten to the minus 5000, is 1, although the digits
    // alone would overflow a float or a double. The file comes to roughly 55,000 characters, well
    // below the reader's megabyte.
    const std::string text = "1,0" + nullen + "7,+" + nullen + "2\n" + nullen + "\n\n1\n" + "-" +
                             nullen + "2.5" + nullen + ",0." + nullen + "e+" + nullen + "1," + "1" +
                             nullen + "e-" + nullen + "5000" + "\n-" + nullen + "100\n" + "0.05" +
                             nullen + "\n";
    ASSERT_EQ(Level_laden(Datei("lang.txt", text).c_str()), 1);
    EXPECT_EQ(Log().find("unlesbar"), std::string::npos) << Log().substr(0, 300);
    EXPECT_EQ(raketen, 7);
    EXPECT_EQ(weapon_mode, 2);
    EXPECT_EQ(Objekte[0].kind, player);
    EXPECT_EQ(Objekte[0].pos.x, -2.5f);
    EXPECT_EQ(Objekte[0].pos.y, 0.0f);
    EXPECT_EQ(Objekte[0].pos.z, 1.0f);
    // A negative health is taken as it stands; the loader does not limit it to 0.
    EXPECT_EQ(Objekte[0].health, -100);
    EXPECT_EQ(Objekte[0].speed, 0.05f);
}

// A file that cannot be opened changes nothing in the game; the log and
// standard error name it and why.
TEST_F(LevelTest, UnopenableFileChangesNothing) {
    testing::internal::CaptureStderr();
    std::filesystem::create_directories(dir_ / "ordner.txt");
    const std::vector<std::string> namen = {(dir_ / "fehlt.txt").string(),
                                            (dir_ / "ordner.txt").string(), "/dev/zero"};
    // Gives the failed loads a shot they could wrongly clear; a successful load would bring
    // shot_count to 0.
    Laserschuss_erzeugen({0, 0, 0}, {0, 0, -0.1f}, 10, 0, 0);
    for (const std::string& name : namen) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Level_laden(name.c_str()), 0);
        EXPECT_EQ(Objekte[0].kind, player);
        EXPECT_EQ(Objekte[1].kind, hunter);
        EXPECT_EQ(shot_count, 1);
        EXPECT_STREQ(level_name, "NULL");
    }
    // A null name is refused as well, but adds no line to the log or to standard error, as the
    // exact comparisons below show.
    EXPECT_EQ(Level_laden(nullptr), 0);
    EXPECT_EQ(Log(), "Level " + namen[0] + ": Datei nicht lesbar (No such file or directory) \n" +
                         "Level " + namen[1] + ": Datei nicht lesbar (Is a directory) \n" +
                         "Level /dev/zero: Datei nicht lesbar (No such device or address) \n");
    // Taking the captured text also ends the capture begun at the top of the test.
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        namen[0] + ": cannot be read: No such file or directory; the level does not start\n" +
            namen[1] + ": cannot be read: Is a directory; the level does not start\n" +
            "/dev/zero: cannot be read: No such device or address; the level does not start\n");
}

// A pipe or a device under a level's name is a file that cannot be opened:
// refused at once, whether or not anyone writes into the pipe.
TEST_F(LevelTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    // Nobody writes into this pipe, so an ordinary blocking open for reading would wait for a
    // writer without end.
    const std::string fifo = (dir_ / "level1.txt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link has a harmless name but leads to a device, so the loader has to judge what the name
    // leads to and not the link itself.
    std::filesystem::create_symlink("/dev/zero", dir_ / "level2.txt");
    for (const std::string& name : {fifo, (dir_ / "level2.txt").string()}) {
        SCOPED_TRACE(name);
        // The body runs in a forked child, where a failed expectation would not reach the parent's
        // test result. It therefore folds both checks into its exit status: 0 when the load was
        // refused and logged, 1 otherwise.
        const auto outcome = testlimit::run_within(std::chrono::seconds(10), [&] {
            return Level_laden(name.c_str()) == 0 &&
                           Log().find(": Datei nicht lesbar (") != std::string::npos
                       ? 0
                       : 1;
        });
        // False here means the child was still running after ten seconds and was killed, or could
        // not be started or waited for.
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.status, 0);
    }
}

// A file that does not match the format: reading stops at the first item
// that cannot be read, one line names the file and the item, and what was
// read before stays placed.
TEST_F(LevelTest, BrokenFilesStopAtFirstUnreadableItem) {
    const std::string kopf = "3,5,1\n0\n\n";
    const std::string r1 = Datensatz(1, "0,0,5", 100, "0");
    const std::string r2 = Datensatz(2, "-2.5,0,-10", 10, "0.05");
    const std::string r3 = Datensatz(6, "1e1,0,-3", 150, "-0.05");
    struct Fall {
        const char* name;
        std::string inhalt;
        // How many slots are occupied afterwards, that is, the records read in full before the
        // broken one.
        int platziert;
        const char* meldung;  // after "Level <file>: "
        // Header values take effect one by one as they are read. A header that breaks before this
        // item leaves the 3 rockets of the reset state, and likewise weapon mode 2. With "3,5 1"
        // the rockets are already 5 while the mode is still 2.
        int raketen;
        int weapon_mode;
    };
    // The item named is the one where reading stops, which can come after the odd text. For "3
    // ,5,1" the count reads as 3, and the blank before the comma makes the rockets unreadable. For
    // eighty zeros and "5x" the health reads as 5, and the speed then meets the x. A count of -4
    // is refused only after the whole header is read, so 5 and 1 stay set. A count of 2147483647
    // is accepted, and the end of the file stops the reading at record 4.
    const std::vector<Fall> faelle = {
        {"leer", "", 0, "Kopfzeile unlesbar (Anzahl)", 3, 2},
        {"nur Leerraum", std::string(3000, ' ') + "\n\n", 0, "Kopfzeile unlesbar (Anzahl)", 3, 2},
        {"Buchstaben", "drei,5,1\n", 0, "Kopfzeile unlesbar (Anzahl)", 3, 2},
        {"Binaerdaten", std::string("\0\xff\x13\x80,\x01", 6), 0, "Kopfzeile unlesbar (Anzahl)", 3,
         2},
        {"Anzahl zu gross fuer int", "99999999999,5,1\n0\n" + r1, 0, "Kopfzeile unlesbar (Anzahl)",
         3, 2},
        {"Leerzeichen vor Komma", "3 ,5,1\n0\n" + r1, 0, "Kopfzeile unlesbar (Raketen)", 3, 2},
        {"fehlendes Komma", "3,5 1\n0\n" + r1, 0, "Kopfzeile unlesbar (Waffenmodus)", 5, 2},
        {"zweiter Wert fehlt", "3,5,1\n\n", 0, "Kopfzeile unlesbar (zweiter Wert)", 5, 1},
        {"negative Anzahl", "-4,5,1\n0\n" + r1, 0, "Objektanzahl -4 ungueltig", 5, 1},
        {"Komma fehlt in Position", kopf + r1 + Datensatz(2, "-2.5 0,-10", 10, "0"), 1,
         "Objekt 2 unlesbar (Position)", 5, 1},
        {"Leerzeichen vor Komma in Position", kopf + r1 + Datensatz(2, "-2.5 ,0,-10", 10, "0"), 1,
         "Objekt 2 unlesbar (Position)", 5, 1},
        {"Gesundheit Text", kopf + r1 + r2 + "6\n1,0,-3\nviel\n0\n", 2,
         "Objekt 3 unlesbar (Gesundheit)", 5, 1},
        {"lange Zahl mit Text", kopf + r1 + r2 + "6\n1,0,-3\n" + std::string(80, '0') + "5x\n0\n",
         2, "Objekt 3 unlesbar (Geschwindigkeit)", 5, 1},
        {"lange Zahl ohne Ziffern im Exponent",
         kopf + r1 + r2 + "6\n1" + std::string(90, '0') + "e,0,-3\n", 2,
         "Objekt 3 unlesbar (Position)", 5, 1},
        {"inf", kopf + r1 + r2 + Datensatz(6, "1,0,-3", 5, "inf"), 2,
         "Objekt 3 unlesbar (Geschwindigkeit)", 5, 1},
        {"Exponent ohne Ziffern", kopf + r1 + r2 + Datensatz(6, "1,0,-3", 5, "1e"), 2,
         "Objekt 3 unlesbar (Geschwindigkeit)", 5, 1},
        {"zu wenige Datensaetze", "5,5,1\n0\n\n" + r1 + r2 + r3, 3, "Objekt 4 unlesbar (Art)", 5,
         1},
        {"riesige Anzahl", "2147483647,5,1\n0\n\n" + r1 + r2 + r3, 3, "Objekt 4 unlesbar (Art)", 5,
         1},
        {"abgeschnitten", kopf + r1 + "2\n-2.5,", 1, "Objekt 2 unlesbar (Position)", 5, 1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Brings back 3 rockets and weapon mode 2, which the cases with an early header error
        // expect to find unchanged.
        Spielzustand_zuruecksetzen();
        Log_leeren();
        const std::string pfad = Datei("kaputt.txt", f.inhalt);
        // The result is 1 even for an empty or garbled file; 0 is kept for files that cannot be
        // opened.
        ASSERT_EQ(Level_laden(pfad.c_str()), 1);

        int belegt = 0;
        for (const Objekt& o : Objekte) belegt += o.kind != kind_free;
        EXPECT_EQ(belegt, f.platziert);
        if (f.platziert >= 1) {
            EXPECT_EQ(Objekte[0].kind, player);
        }
        EXPECT_EQ(raketen, f.raketen);
        EXPECT_EQ(weapon_mode, f.weapon_mode);
        // The level counts as loaded: holding the level-1 key does not reload it every frame.
        EXPECT_STREQ(level_name, pfad.c_str());

        const std::string zeile = "Level " + pfad + ": " + f.meldung + " \n";
        const std::string log = Log();
        const std::string schluss = zeile + "Level geladen\n";
        // Guards the subtraction below: with a log shorter than schluss the unsigned difference
        // would wrap round and substr would throw.
        ASSERT_GE(log.size(), schluss.size());
        EXPECT_EQ(log.substr(log.size() - schluss.size()), schluss);
        // First and last match are the same place when the word occurs once. In the case of the
        // negative count it does not occur, and both are npos.
        EXPECT_EQ(log.find("unlesbar"), log.rfind("unlesbar"));  // one line only
    }
}

// Well-formed reals beyond a float's range read as the C library reads them:
// too large is infinite, too small is 0. A record with an infinite position
// or speed is left out with a line that says why; the records after it load.
TEST_F(LevelTest, RealsBeyondFloatReadAsTheCLibraryReadsThem) {
    const std::string spieler = Datensatz(1, "0,0,5", 100, "0");
    // Follows the record under test, so its slot shows what happened: the medipack is in slot 1
    // when that record was left out and in slot 2 when it was placed.
    const std::string danach = Datensatz(6, "1,0,-3", 150, "-0.05");
    // One past half-way between FLT_MAX and 2^128 rounds up, to infinity.
    const std::string knapp_zu_gross = "340282356779733661637539395458142568448";
    struct Fall {
        const char* name;
        std::string pos;
        std::string speed;
        const char* verworfen;  // what the line names, or null when the record is placed
        // Looked at only when the record is placed. 1e-46 is less than half of the smallest float
        // above 0, so it reads as 0 and keeps its sign.
        float speed_gelesen;
    };
    const std::vector<Fall> faelle = {
        {"Geschwindigkeit 1e39", "-2,0,-10", "1e39", "Geschwindigkeit", 0},
        {"Geschwindigkeit -1e39", "-2,0,-10", "-1e39", "Geschwindigkeit", 0},
        {"Geschwindigkeit knapp ueber FLT_MAX", "-2,0,-10", knapp_zu_gross, "Geschwindigkeit", 0},
        {"Position 1e99", "1e99,0,-10", "0.05", "Position", 0},
        {"Position -1e39 in z", "-2,0,-1e39", "0.05", "Position", 0},
        {"Geschwindigkeit 1e-46", "-2,0,-10", "1e-46", nullptr, 0.0f},
        {"Geschwindigkeit -1e-46", "-2,0,-10", "-1e-46", nullptr, -0.0f},
        {"Geschwindigkeit FLT_MAX", "-2,0,-10", "340282346638528859811704183484516925440", nullptr,
         3.40282346638528859811704183484516925440e38f},
        {"Position 1e-46", "1e-46,0,-10", "0.05", nullptr, 0.05f},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Spielzustand_zuruecksetzen();
        Log_leeren();
        const std::string pfad =
            Datei("weit.txt", "3,5,1\n0\n\n" + spieler + Datensatz(2, f.pos, 10, f.speed) + danach);
        ASSERT_EQ(Level_laden(pfad.c_str()), 1);
        const std::string log = Log();
        EXPECT_EQ(log.find("unlesbar"), std::string::npos) << log;
        // "Level geladen\n" is 14 characters long.
        EXPECT_EQ(log.substr(log.size() - 14), "Level geladen\n");
        EXPECT_EQ(Objekte[0].kind, player);
        if (f.verworfen != nullptr) {
            EXPECT_NE(log.find("Level " + pfad + ": Objekt 2 verworfen (" + f.verworfen +
                               " unendlich) \n"),
                      std::string::npos)
                << log;
            EXPECT_EQ(Objekte[1].kind, medipack);  // the record after it took its place
            EXPECT_EQ(Objekte[2].kind, kind_free);
        } else {
            EXPECT_EQ(log.find("verworfen"), std::string::npos) << log;
            EXPECT_EQ(Objekte[1].kind, hunter);
            EXPECT_EQ(Objekte[2].kind, medipack);
            EXPECT_EQ(Objekte[1].speed, f.speed_gelesen);
            // -0.0f == 0.0f is true, so the comparison above cannot tell them apart; the sign
            // needs its own check.
            EXPECT_EQ(std::signbit(Objekte[1].speed), std::signbit(f.speed_gelesen));
            EXPECT_TRUE(std::isfinite(Objekte[1].pos.x));
        }
    }
}

// A file larger than the reader's megabyte says so where the cut ends the
// reading, whichever item the cut fell into; a file that ends early inside
// the megabyte still names its item.
TEST_F(LevelTest, OversizedFilesSayTheyWereCutOff) {
    std::string viele = "100000,3,2\n0\n\n";
    // A record here is 15 bytes, so 100,000 of them make about 1.5 million bytes and the cut falls
    // near record 69,900. Only the first has a kind other than 0, hence one occupied slot.
    for (int i = 0; i < 100000; ++i) viele += Datensatz(i == 0 ? 1 : 0, "0,0,5", 100, "0");
    const struct {
        const char* name;
        std::string inhalt;
        const char* zeile;
        int objekte;
    } faelle[] = {
        {"a megabyte of blanks",
         std::string((1 << 20) + 10, ' ') + "1,3,2\n0\n\n" + Datensatz(1, "0,0,5", 100, "0"),
         ": Datei groesser als 1 MB, der Rest wird nicht gelesen \n", 0},
        {"100,000 records", viele, ": Datei groesser als 1 MB, der Rest wird nicht gelesen \n", 1},
        {"records missing within the megabyte", "3,3,2\n0\n\n" + Datensatz(1, "0,0,5", 100, "0"),
         ": Objekt 2 unlesbar (Art) \n", 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Only the log is cleared between cases. The objects need no reset, because a load empties
        // the table before it places anything.
        Log_leeren();
        const std::string pfad = Datei("riesig.txt", f.inhalt);
        ASSERT_EQ(Level_laden(pfad.c_str()), 1);
        int belegt = 0;
        for (const Objekt& o : Objekte) belegt += o.kind != kind_free;
        EXPECT_EQ(belegt, f.objekte);
        EXPECT_NE(Log().find(f.zeile), std::string::npos) << Log().substr(Log().size() - 200);
        // The line about the size replaces the one about an unreadable item: the word may occur in
        // the log only when the expected line contains it.
        EXPECT_EQ(Log().find("unlesbar") == std::string::npos,
                  std::string(f.zeile).find("unlesbar") == std::string::npos);
    }
}

// A byte-order mark at the start, as Windows' Notepad writes one, is skipped;
// anywhere else it is a character the reader does not know.
TEST_F(LevelTest, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string pfad = Datei("level1.txt", "\xEF\xBB\xBF" + kDreiObjekte);
    ASSERT_EQ(Level_laden(pfad.c_str()), 1);
    Erwarte_drei_Objekte();
    EXPECT_EQ(Log().find("unlesbar"), std::string::npos);

    // The literal is split after \xBF because a hex escape takes in as many hex digits as follow;
    // joined, the 0 of the second header value would become part of it.
    const std::string spaet = Datei("level2.txt",
                                    "3,5,1\n\xEF\xBB\xBF"
                                    "0\n\n");
    ASSERT_EQ(Level_laden(spaet.c_str()), 1);
    EXPECT_NE(Log().find("Kopfzeile unlesbar (zweiter Wert)"), std::string::npos);
}

TEST_F(LevelTest, LevelOneKeyLoadsOnceAndRestartsFromLaterLevels) {
    In_Ordner_wechseln();
    Datei("level1.txt", kDreiObjekte);
    Datei("level2.txt", "1,9,2\n0\n\n" + Datensatz(1, "1,0,6", 100, "0"));

    Level1_Taste();  // key not held
    EXPECT_EQ(level_nr, -1);
    // A loaded hunter has tex_row 1, so 0 shows that the table was not touched.
    EXPECT_EQ(Objekte[1].tex_row, 0);  // still the start-up hunter

    key_flags[kTasteLevel1] = 1;
    Level1_Taste();
    EXPECT_EQ(level_nr, 1);
    EXPECT_STREQ(level_name, "level1.txt");
    Erwarte_drei_Objekte();

    // Works as a marker: a second load would put the hunter back into slot 1.
    Objekte[1].kind = kind_free;
    Level1_Taste();  // held: nothing more
    EXPECT_EQ(Objekte[1].kind, kind_free);

    ASSERT_EQ(Level_laden("level2.txt"), 1);
    // Level_laden does not set the number, so the test does it here to make level 2 the current
    // one. The key flag is still set, and the next call must load level 1 again.
    level_nr = 2;
    Log_leeren();
    Level1_Taste();
    EXPECT_EQ(level_nr, 1);
    Erwarte_drei_Objekte();
    // That line belongs to Level_wechseln; a restart by key does not write it.
    EXPECT_EQ(Log().find("lade Level"), std::string::npos);
}

TEST_F(LevelTest, LevelOneKeyWithoutFileStillSetsLevelOne) {
    In_Ordner_wechseln();
    key_flags[kTasteLevel1] = 1;
    // Held for three frames: the log names the missing file once.
    for (int frame = 0; frame < 3; ++frame) Level1_Taste();
    // The number changes although nothing was loaded, while the level name and the objects stay as
    // they were.
    EXPECT_EQ(level_nr, 1);
    EXPECT_STREQ(level_name, "NULL");
    EXPECT_EQ(Objekte[0].kind, player);
    EXPECT_EQ(Log(), "Level level1.txt: Datei nicht lesbar (No such file or directory) \n");
}

TEST_F(LevelTest, LevelSwitchWaitsForFreeBossSlot) {
    In_Ordner_wechseln();
    Datei("level2.txt",
          "2,4,2\n0\n\n" + Datensatz(1, "0,0,5", 100, "0") + Datensatz(5, "-3,0,-14", 300, "0.02"));

    // One state before the call: boss_kind is put into slot 4, and laedt says whether
    // Level_wechseln must load the next level. It does so only when a boss slot is set, that slot
    // is free again and the level is below 3.
    struct Fall {
        int level_nr;
        int boss_slot;
        int boss_kind;
        bool laedt;
    };
    // clang-format off
    const Fall faelle[] = {
        {1, -1, kind_free, false},  // no boss to wait for
        {1, 4, boss, false},        // boss alive
        {1, 4, explosion, false},   // boss exploding
        {3, 4, kind_free, false},   // last level
        {1, 4, kind_free, true},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.level_nr << " " << f.boss_slot << " " << f.boss_kind);
        Spielzustand_zuruecksetzen();
        Log_leeren();
        level_nr = f.level_nr;
        boss_slot = f.boss_slot;
        Objekte[4].kind = f.boss_kind;
        Level_wechseln();
        if (f.laedt) {
            EXPECT_EQ(level_nr, 2);
            EXPECT_STREQ(level_name, "level2.txt");
            EXPECT_EQ(boss_slot, 1);  // the new level's boss
            EXPECT_EQ(raketen, 4);
            // The 14 characters are the announcement, its line end and the first dash of the first
            // creation block, so the announcement must come before the load.
            EXPECT_EQ(Log().substr(0, 14), "lade Level 2\n-");
        } else {
            EXPECT_EQ(level_nr, f.level_nr);
            EXPECT_EQ(boss_slot, f.boss_slot);
            // While there is nothing to switch to, the call leaves no trace in the log.
            EXPECT_EQ(Log(), "");
        }
    }
}

TEST_F(LevelTest, LevelSwitchToMissingFileGivesUpWaiting) {
    In_Ordner_wechseln();
    level_nr = 2;
    // Slot 7 is free in the starting state, so this looks like a boss that is already gone and the
    // switch happens at once.
    boss_slot = 7;
    Level_wechseln();
    EXPECT_EQ(level_nr, 3);
    // With a file, the load would set the slot anew. Here it is set to -1, so later calls find no
    // boss to wait for and do not try the missing file again.
    EXPECT_EQ(boss_slot, -1);
    EXPECT_EQ(Objekte[0].kind, player);  // nothing loaded
    EXPECT_EQ(Log(),
              "lade Level 3\nLevel level3.txt: Datei nicht lesbar (No such file or directory) \n");
    Level_wechseln();
    EXPECT_EQ(level_nr, 3);
}

}  // namespace
