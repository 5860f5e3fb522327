// Tests of XSpec: path editing, and create/exists/remove on a temporary tree.
#include "XSpec.h"

#include "TempFolder.h"
#include "XException.h"
#include "XFolderSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// Exercises XSpec path texts and the file operations built on them, with XFolderSearch listing
// folder entries as XSpecs. Path cases run from tables under SCOPED_TRACE so a failure names its
// input. Disk cases build files under a TempFolder and check the results with std::filesystem.
// raisedText runs an action and returns the text of the XException it throws, or a fixed marker
// when nothing is thrown, so refused inputs are checked by their message. The one test that
// changes the working directory sets it back before it returns.
std::string raisedText(void (*action)()) {
    try {
        action();
    } catch (const XException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST(XSpec, setTurnsBackslashesIntoSlashesAndFindsTheName) {
    struct Case {
        const char* text;
        const char* expected;
        const char* name;
    } cases[] = {
        {"\\data\\Student.hef", "/data/Student.hef", "Student.hef"},
        {"C:/Data/Student.hef", "C:/Data/Student.hef", "Student.hef"},
        {"/data/", "/data/", ""},
        {"Student.hef", "Student.hef", "Student.hef"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XSpec spec(c.text);
        EXPECT_STREQ(spec.text(), c.expected);
        EXPECT_STREQ(spec.name(), c.name);
        // isFile holds exactly when the name part is non-empty, so "/data/" and the empty text are
        // not files.
        EXPECT_EQ(spec.isFile(), *c.name != '\0');
    }
    // A null text gives an empty spec rather than failing.
    XSpec empty(nullptr);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(XSpec, refusesRelativeAndOverlongTexts) {
    // Texts starting with a dot are refused, and the message quotes the input as passed, backslash
    // included.
    EXPECT_EQ(raisedText([] { XSpec(".\\x"); }), "No support for relative paths: .\\x");
    EXPECT_EQ(raisedText([] { XSpec("../up"); }), "No support for relative paths: ../up");
    // A slash plus MaxLength - 1 letters is exactly MaxLength long and is still accepted; the
    // check below adds one letter more and must raise.
    const std::string longest = "/" + std::string(XSpec::MaxLength - 1, 'a');
    EXPECT_EQ(XSpec(longest.c_str()).length(), XSpec::MaxLength);
    EXPECT_NE(raisedText([] {
                  XSpec(("/" + std::string(XSpec::MaxLength, 'a')).c_str());
              }).find("exceeds maximum"),
              std::string::npos);
}

TEST(XSpec, nameAndFolderEditing) {
    XSpec spec("/data/");
    spec.setName("A.txt");
    EXPECT_STREQ(spec.text(), "/data/A.txt");
    spec.set("/data/B.txt");
    spec.setName("A.txt"); // replaced, not appended
    EXPECT_STREQ(spec.text(), "/data/A.txt");
    EXPECT_STREQ(spec.name(), "A.txt");
    spec.setName(nullptr);
    EXPECT_STREQ(spec.text(), "/data/");
    EXPECT_TRUE(spec.isFolder());
    spec.appendFolder("Sub");
    EXPECT_STREQ(spec.text(), "/data/Sub/");
    EXPECT_TRUE(spec.isFolder());
    spec.setName("x\\y.txt");
    EXPECT_STREQ(spec.text(), "/data/Sub/x/y.txt");
    EXPECT_STREQ(spec.name(), "y.txt");
    // A text with no slash keeps its whole text as the folder part, so "abc" with name "d" becomes
    // "abc/d" rather than "d".
    XSpec bare("abc");
    bare.setName("d");
    EXPECT_STREQ(bare.text(), "abc/d");
    // Appending an empty folder name to an empty spec yields the root "/".
    XSpec root;
    root.appendFolder("");
    EXPECT_STREQ(root.text(), "/");
}

TEST(XSpec, setNameThatDoesNotFitKeepsTheSpec) {
    // The folder part leaves less room than the 20-character name needs, so setName must raise and
    // leave the old text untouched.
    XSpec spec(("/" + std::string(250, 'a') + "/old.txt").c_str());
    const std::string before = spec.text();
    try {
        spec.setName(std::string(20, 'n').c_str());
        FAIL() << "nothing raised";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Appended length (20) would make path length exceed maximum 7.");
    }
    EXPECT_EQ(before, spec.text());
}

TEST(XSpec, upOneLevelAndFolderOf) {
    struct Case {
        const char* text;
        bool result;
        const char* after;
    } cases[] = {
        {"/data/Sub/", true, "/data/"}, {"/data/", true, "/"},           {"/", false, ""},
        {"C:\\", false, "C:"},          {"/data/a.txt", true, "/data/"}, {"", false, ""},
    };
    // Every case ends as a folder, even when upOneLevel returns false: "/" and the empty text
    // become "", and the drive root "C:\\" only loses its separator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XSpec spec(c.text);
        EXPECT_EQ(spec.upOneLevel(), c.result);
        EXPECT_STREQ(spec.text(), c.after);
        EXPECT_TRUE(spec.isFolder());
    }
    // folderOf gives the folder of a file and the parent of a folder; the root and a bare name
    // have none and give an empty spec.
    EXPECT_STREQ(XSpec("/data/Sub/f.txt").folderOf().text(), "/data/Sub/");
    EXPECT_STREQ(XSpec("/data/Sub/").folderOf().text(), "/data/");
    EXPECT_TRUE(XSpec("/").folderOf().isEmpty());
    EXPECT_TRUE(XSpec("f.txt").folderOf().isEmpty());
}

TEST(XSpec, existsNeverLooksAtTheWorkingDirectory) {
    TempFolder temp;
    TempFolder::writeFile(temp / "here.txt", "x");
    // The working directory now holds here.txt, so any lookup relative to it would wrongly find
    // the file.
    std::filesystem::current_path(temp.path());
    EXPECT_FALSE(XSpec().exists());
    EXPECT_FALSE(XSpec("here.txt").exists());
    EXPECT_FALSE(XSpec("C:/here.txt").exists());
    EXPECT_TRUE(XSpec((temp / "here.txt").c_str()).exists());
    EXPECT_TRUE(XSpec((temp / "HERE.TXT").c_str()).exists()); // letter case ignored
    EXPECT_TRUE(XSpec(temp.path().c_str()).exists());
    // Resetting to "/" keeps the process from staying inside the temporary folder once the test
    // ends.
    std::filesystem::current_path("/");
}

TEST(XSpec, createMakesMissingFoldersAndRefusesDrivePaths) {
    TempFolder temp;
    XSpec folder((temp / "a/b/c/").c_str());
    folder.create();
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a/b/c"));
    folder.create(); // existing: nothing happens

    XSpec file((temp / "a/b/c/new.txt").c_str());
    file.create();
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "a/b/c/new.txt"));

    // A folder that exists with other letter case is used, not doubled.
    XSpec((temp / "A/B/").c_str()).create();
    // create reused the existing lowercase folders, so no uppercase "A" folder appears.
    EXPECT_FALSE(std::filesystem::exists(temp / "A"));

    // A drive-letter path and a relative path both fail on their first component, which the
    // message names as the missing volume.
    EXPECT_EQ(raisedText([] { XSpec("C:/Data/").create(); }),
              "Error creating folder, volume does not exist: C:");
    EXPECT_EQ(raisedText([] { XSpec("data/x/").create(); }),
              "Error creating folder, volume does not exist: data");
}

TEST(XSpec, removeDeletesFoldersDepthFirstWithoutFollowingLinks) {
    TempFolder temp;
    TempFolder::writeFile(temp / "outside/keep.txt", "keep");
    TempFolder::writeFile(temp / "tree/a.txt", "a");
    TempFolder::writeFile(temp / "tree/.hidden", "h");
    TempFolder::writeFile(temp / "tree/noext", "n");
    TempFolder::writeFile(temp / "tree/sub/deeper/b.txt", "b");
    TempFolder::writeFile(temp / "tree/.cache/c.txt", "c");
    // A name Windows-1252 cannot spell comes back from the search with "?".
    TempFolder::writeFile(temp / "tree/na\u00efve-\u65e5\u672c.txt", "u");
    // The link points at a folder outside the tree; remove must delete the link itself and leave
    // keep.txt intact.
    std::filesystem::create_symlink(temp / "outside", temp / "tree/link");

    EXPECT_TRUE(XSpec((temp / "tree/").c_str()).remove());
    EXPECT_FALSE(std::filesystem::exists(temp / "tree"));
    EXPECT_EQ(TempFolder::readFile(temp / "outside/keep.txt"), "keep");

    TempFolder::writeFile(temp / "single.txt", "s");
    // Only the lowercase file exists, yet removal still matches it; removing the gone file a
    // second time returns false instead of raising.
    EXPECT_TRUE(XSpec((temp / "Single.TXT").c_str()).remove());
    EXPECT_FALSE(std::filesystem::exists(temp / "single.txt"));
    EXPECT_FALSE(XSpec((temp / "single.txt").c_str()).remove());

    // A file spec that names a folder removes the folder.
    TempFolder::writeFile(temp / "named/x.txt", "x");
    // With no trailing slash the spec reads as a file, yet the named folder and its content are
    // removed.
    EXPECT_TRUE(XSpec((temp / "named").c_str()).remove());
    EXPECT_FALSE(std::filesystem::exists(temp / "named"));
}

TEST(XSpec, removeFailureRaisesWithErrno) {
    // Nobody, not even root, may delete a file of /proc.
    try {
        XSpec("/proc/version").remove();
        ADD_FAILURE() << "nothing raised";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Could not delete spec: /proc/version");
        // Either errno value is accepted, and code() carries it alongside the message.
        EXPECT_TRUE(e.code() == EACCES || e.code() == EPERM) << e.code();
    }
}

TEST(XSpec, removeMatchingTakesOnlyMatchingFilesOfTheFolder) {
    TempFolder temp;
    for (const char* name : {"a.hdu", "B.HDU", "c.hdux", "d.txt", "sub/e.hdu"})
        TempFolder::writeFile(temp / name, "x");
    std::filesystem::create_directory(temp / "dir.hdu");
    // removeMatching is given only the folder and removes just the two top-level .hdu files, in
    // any letter case: c.hdux has another extension, sub/e.hdu lies in a subfolder and dir.hdu is
    // a folder.
    EXPECT_EQ(XSpec::removeMatching(XSpec(temp.path().c_str())), 2);
    EXPECT_FALSE(std::filesystem::exists(temp / "a.hdu"));
    EXPECT_FALSE(std::filesystem::exists(temp / "B.HDU"));
    for (const char* kept : {"c.hdux", "d.txt", "sub/e.hdu", "dir.hdu"})
        EXPECT_TRUE(std::filesystem::exists(temp / kept)) << kept;
}

TEST(XFolderSearch, namesAreWindows1252AndStillReachTheirFiles) {
    TempFolder temp;
    TempFolder::writeFile(temp / "caf\u00e9-\u65e5.txt", "x");
    XFolderSearch search(XSpec(temp.path().c_str()), "*.txt");
    XSpec entry;
    ASSERT_TRUE(search.first(entry));
    // The é maps to byte 0xE9 of Windows-1252, and the CJK character, which that code page lacks,
    // becomes "?"; exists must still find the file behind this lossy name.
    EXPECT_STREQ(entry.name(), "caf\xe9-?.txt");
    EXPECT_TRUE(entry.exists());
    // Only one .txt entry exists, so the search ends after the first.
    EXPECT_FALSE(search.next(entry));
}

TEST(XFolderSearch, patternsMatchLikeWindows) {
    TempFolder temp;
    for (const char* name : {"AATP1/x.txt", "aatp2.txt", "README", "notes.TXT", "x.hdu"})
        TempFolder::writeFile(temp / name, "x");
    struct Case {
        const char* pattern;
        int flags;
        std::set<std::string> expected; // names relative to the folder
    } cases[] = {
        {"*.*", 0, {"aatp2.txt", "README", "notes.TXT", "x.hdu"}},
        {"*.*",
         XFolderSearch::IncludeFolders,
         {"AATP1/", "aatp2.txt", "README", "notes.TXT", "x.hdu"}},
        {"AATP*", XFolderSearch::IncludeFolders, {"AATP1/", "aatp2.txt"}},
        {"*.txt", 0, {"aatp2.txt", "notes.TXT"}},
        {"?.HDU", 0, {"x.hdu"}},
        {"nothing*", 0, {}},
    };
    // Patterns ignore letter case, "*.*" matches README though it has no dot, and folders appear
    // only with IncludeFolders, written with a trailing slash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        XFolderSearch search(XSpec(temp.path().c_str()), c.pattern, c.flags);
        std::set<std::string> found;
        XSpec entry;
        for (bool more = search.first(entry); more; more = search.next(entry)) {
            const std::string text = entry.text();
            // Each entry is a full path starting with the temporary folder; only the rest is
            // compared.
            ASSERT_EQ(text.rfind(temp.path(), 0), 0u);
            found.insert(text.substr(temp.path().size()));
            EXPECT_EQ(entry.isFolder(), text.back() == '/');
        }
        EXPECT_EQ(found, c.expected);
    }
    XSpec entry;
    // A search in a drive-letter folder finds nothing rather than raising.
    EXPECT_FALSE(XFolderSearch(XSpec("C:/"), "*.*").first(entry));
}
